// The settings storage of the SQL Server backend: global values in plain statements, scoped
// values through the schema's setting procedures, which decide which stored scope applies. Names
// and scope parts are 8-bit text parameters (the columns are), values Unicode ones both ways.
#include <string>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/Format.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"

namespace orbenta {

namespace {

// The scope parts as parameters: an empty part does not qualify the value and passes as null.
void AddScopeParams(TMsSqlParams& Params, const TSettingsScope& Scope)
{
    // The names must be spelled as the placeholders in the EXEC statements of the callers, since
    // parameters are matched by name. A new scope part needs an entry here and a placeholder in
    // each of those statements.
    Params.emplace_back("LocationID", MsSqlTextOrNull(Scope.LocationID));
    Params.emplace_back("ComputerName", MsSqlTextOrNull(Scope.ComputerName));
    Params.emplace_back("ClientName", MsSqlTextOrNull(Scope.ClientName));
    Params.emplace_back("UserName", MsSqlTextOrNull(Scope.UserName));
}

// The value of the first row; found whether a row came back.
bool FirstValue(const odbc::TOdbcRows& Rows, std::string& Value)
{
    // A null value and a missing row both give an empty text; only the returned flag tells them
    // apart. A row with a null Value gives "" and true, no row gives "" and false.
    Value = Rows.FirstValue("Value").value_or(std::string());
    return !Rows.Rows.empty();
}

// "<Heading><group>:<name>", the level of a change of one setting.
std::string SettingLevelName(const char* Heading, int32_t GroupID, const std::string& Name)
{
    // With the heading "SetSetting: ", group 5 and name Theme this gives "SetSetting: 5:Theme".
    return Format("%s%d:%s", Heading, GroupID, Name);
}

// A global value is the row with neither group nor scope. Reading, writing and deleting share this
// condition so that all three address the same row; "is null" is needed because a comparison with
// = does not match nulls.
constexpr const char* GlobalCondition = "Name=:Name and SettingsGroupID is null and ScopeID is null";

}  // namespace

bool TOb3MsSqlDacBaseConnection::GetGlobalSetting(const std::string& Name, std::string& Value)
{
    // Emptied before the query, so an old text in the caller's variable cannot pass for a result
    // if the query fails.
    Value.clear();
    return InLevel("GetGlobalSetting", [&] {
        return FirstValue(Query(std::string("select Value from Settings where ") + GlobalCondition, {{"Name", Name}}),
                          Value);
    });
}

bool TOb3MsSqlDacBaseConnection::GetSetting(const std::string& Name, int32_t GroupID, std::string& Value,
                                            int32_t DefaultScopeMask)
{
    Value.clear();
    return InLevel("GetSetting", [&] {
        TMsSqlParams params{{"Name", Name}, {"GroupID", MsSqlInteger(GroupID)},
                            {"DefScopeMask", MsSqlInteger(DefaultScopeMask)}};
        // The scope is the connection's own, taken from SettingsScope(). GetSettingOfScope is the
        // counterpart for a scope the caller names.
        AddScopeParams(params, SettingsScope());
        // The procedure picks the row that applies; this side takes only the first row it returns
        // and reports false if there is none.
        return FirstValue(
            Query("EXEC GetSetting :Name,:GroupID,:DefScopeMask,:LocationID,:ComputerName,:ClientName,:UserName", params),
            Value);
    });
}

bool TOb3MsSqlDacBaseConnection::GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope,
                                                   std::string& Value, int32_t GroupID)
{
    Value.clear();
    return InLevel("GetSettingOfScope", [&] {
        TMsSqlParams params{{"Name", Name}, {"GroupID", MsSqlInteger(GroupID)}};
        // No default mask is passed here: the scope parts given by the caller are the whole
        // selection, with empty parts sent as null.
        AddScopeParams(params, Scope);
        return FirstValue(
            Query("EXEC GetScopeSetting :Name,:GroupID,:LocationID,:ComputerName,:ClientName,:UserName", params), Value);
    });
}

void TOb3MsSqlDacBaseConnection::GetSettingInAllScopes(const std::string& Name, int32_t GroupID,
                                                       IntfPtr<IObDbDataSet>& Values)
{
    Values = nullptr;
    TDbTransactionLevel level(*this, "GetSettingInAllScopes");
    // The left join keeps values stored without a scope; their scope columns come back null.
    // Global values of the same name are not included, because their group is null and so equals
    // no GroupID.
    odbc::TOdbcRows rows = Query("select s.Value,ss.* from Settings as s Left join SettingsScopes as ss on "
                                 "ss.ScopeID=s.ScopeID where s.Name=:Name and s.SettingsGroupID=:GroupID",
                                 {{"Name", Name}, {"GroupID", MsSqlInteger(GroupID)}});
    // The rows are moved into the data set, so they must not be used after this line.
    Values = HandOverDataSet<TOb3MsSqlDacSettingsScopeValueDataSet>(level, std::move(rows));
}

void TOb3MsSqlDacBaseConnection::SetGlobalSetting(const std::string& Name, const std::string& Value)
{
    InLevel("SetGlobalSetting", [&] {
        // One batch, so that no other workstation's row can come between the test and the write.
        Execute(std::string("if exists(Select top 1 1 from Settings where ") + GlobalCondition + ")  update Settings " +
                    "set Value=:Value where " + GlobalCondition +
                    ";else  insert into Settings(Name,Value) values(:Name,:Value);",
                {{"Name", Name}, {"Value", MsSqlUnicode(Value)}});
    });
}

void TOb3MsSqlDacBaseConnection::SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value,
                                            int32_t DefaultScopeMask)
{
    // The level name carries group and setting name, so it differs from one changed setting to the
    // next.
    InLevel(SettingLevelName("SetSetting: ", GroupID, Name), [&] {
        // DefScopeMask goes to the procedure together with all scope parts; nothing on this side
        // decides which scope the value is stored under.
        TMsSqlParams params{{"Name", Name}, {"Value", MsSqlUnicode(Value)}, {"GroupID", MsSqlInteger(GroupID)},
                            {"DefScopeMask", MsSqlInteger(DefaultScopeMask)}};
        AddScopeParams(params, SettingsScope());
        Execute("EXEC SetSetting :Name,:Value,:GroupID,:DefScopeMask,:LocationID,:ComputerName,:ClientName,:UserName",
                params);
    });
}

void TOb3MsSqlDacBaseConnection::SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope,
                                                   const std::string& Value, int32_t GroupID)
{
    InLevel(SettingLevelName("SetSettingOfScope: ", GroupID, Name), [&] {
        TMsSqlParams params{{"Name", Name}, {"Value", MsSqlUnicode(Value)}, {"GroupID", MsSqlInteger(GroupID)}};
        // The caller's scope is used as given, without mixing in parts of the connection's own
        // scope.
        AddScopeParams(params, Scope);
        Execute("EXEC SetScopeSetting :Name,:Value,:GroupID,:LocationID,:ComputerName,:ClientName,:UserName", params);
    });
}

void TOb3MsSqlDacBaseConnection::DeleteGlobalSetting(const std::string& Name)
{
    InLevel("DeleteGlobalSetting", [&] {
        // The shared condition protects grouped and scoped settings of the same name: only the
        // global row is deleted.
        Execute(std::string("Delete from Settings where ") + GlobalCondition, {{"Name", Name}});
    });
}

void TOb3MsSqlDacBaseConnection::DeleteSettingOfScope(const std::string& Name, int32_t GroupID,
                                                      const TSettingsScope& Scope)
{
    InLevel(SettingLevelName("DeleteSettingOfScope: ", GroupID, Name), [&] {
        TMsSqlParams params{{"Name", Name}, {"GroupID", MsSqlInteger(GroupID)}};
        // Empty parts pass as null here too, so a value is deleted with the same scope parameters
        // it was set with by SetSettingOfScope.
        AddScopeParams(params, Scope);
        Execute("EXEC DeleteScopeSetting :Name,:GroupID,:LocationID,:ComputerName,:ClientName,:UserName", params);
    });
}

void TOb3MsSqlDacBaseConnection::DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID)
{
    InLevel("DeleteSettingInAllScopes", [&] {
        // With no condition on ScopeID this removes the value in each scope and the one without a
        // scope. A global setting of the same name stays, as its group is null.
        Execute("Delete from Settings where Name=:Name and SettingsGroupID=:GroupID",
                {{"Name", Name}, {"GroupID", MsSqlInteger(GroupID)}});
    });
}

void TOb3MsSqlDacBaseConnection::GetSettingsScopes(uint8_t LocationMode, const std::string& LocationID,
                                                   uint8_t ComputerMode, const std::string& ComputerName,
                                                   uint8_t UserMode, const std::string& UserName, uint8_t ClientMode,
                                                   const std::string& ClientName, IntfPtr<IObDbDataSet>& Scopes)
{
    Scopes = nullptr;
    // One scope column with its filter. Value is a reference to the caller's text, so a part must
    // not outlive the call.
    struct TPart {
        const char* Column;
        // 1 asks for null, 2 for any value that is not null, 3 for exactly Value. Any other number
        // leaves the column unfiltered.
        uint8_t Mode;
        const std::string& Value;
    };
    std::string conditions;
    TMsSqlParams params;
    for (const TPart& part : {TPart{"LocationID", LocationMode, LocationID}, TPart{"ComputerName", ComputerMode, ComputerName},
                              TPart{"UserName", UserMode, UserName}, TPart{"ClientName", ClientMode, ClientName}}) {
        std::string condition;
        // An exact match with an empty text is turned into the null test, because an empty scope
        // part is stored as null and "=" would not find it.
        if (part.Mode == 1 || (part.Mode == 3 && part.Value.empty())) {
            condition = Format(" %s is NULL", part.Column);
        } else if (part.Mode == 2) {
            condition = Format(" %s is not NULL", part.Column);
        } else if (part.Mode == 3) {
            // The column name serves as parameter name too: for LocationID this gives "
            // LocationID=:LocationID". The column names are constants from the table above, and
            // the caller's text travels only as a parameter.
            condition = Format(" %s=:%s", part.Column, part.Column);
            params.emplace_back(part.Column, part.Value);
        }
        // Skipping an unfiltered column keeps a dangling AND out of the statement.
        if (condition.empty()) continue;
        // With location mode 1, user mode 2 and the others 0 the result is " LocationID is NULL
        // AND  UserName is not NULL".
        conditions += (conditions.empty() ? "" : " AND ") + condition;
    }
    TDbTransactionLevel level(*this, "GetSettingsScopes");
    std::string sql = "select * from SettingsScopes";
    // If no column is filtered, the where is left out too and all scopes are returned.
    if (!conditions.empty()) sql += " where " + conditions;
    Scopes = HandOverDataSet<TOb3MsSqlDacSettingsScopesDataSet>(level, Query(sql, params));
}

void TOb3MsSqlDacBaseConnection::GetAllSettings(IntfPtr<IObDbDataSet>& NameGroups)
{
    NameGroups = nullptr;
    TDbTransactionLevel level(*this, "GetAllSettings");
    // A setting stored in several scopes has several rows; distinct reduces them to one per pair
    // of group and name. Global settings appear with a null group.
    NameGroups = HandOverDataSet<TOb3MsSqlDacSettingsNameGroupsDataSet>(
        level, Query("SELECT distinct SettingsGroupID,Name  FROM Settings"));
}

void TOb3MsSqlDacBaseConnection::GetSettingsGroups(IntfPtr<IObDbDataSet>& Groups)
{
    Groups = nullptr;
    TDbTransactionLevel level(*this, "GetSettingsGroups");
    Groups = HandOverDataSet<TOb3MsSqlDacSettingGroupsDataSet>(
        level, Query("SELECT SettingsGroupID,DefaultScope  FROM SettingsGroups"));
}

bool TOb3MsSqlDacBaseConnection::LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group)
{
    return InLevel("LoadSettingsGroup", [&] {
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3MsSqlDacSettingGroupsDataSet>(
            *this, false,
            Query("SELECT SettingsGroupID,DefaultScope  FROM SettingsGroups where SettingsGroupID=:GroupID",
                  {{"GroupID", MsSqlInteger(GroupID)}}));
        // An unknown group is an ordinary result here: false, with Group left as it was.
        if (rows->Eof()) return false;
        rows->ReadCurrent(Group);
        return true;
    });
}

void TOb3MsSqlDacBaseConnection::SetSettingsGroup(TDbSettingsGroup& Group)
{
    InLevel(Format("SetSettingsGroup: %d", Group.GroupID), [&] {
        // Updates the group's row or creates it with the given ID. GroupID is chosen by the caller
        // and not by the server, so no ID is read back.
        Execute("If exists(Select top 1 1 from SettingsGroups  where SettingsGroupID=:GroupID)   Update SettingsGroups "
                "set DefaultScope=:DefaultScope where SettingsGroupID=:GroupID; else    Insert into "
                "SettingsGroups(SettingsGroupID,DefaultScope)    Values(:GroupID,:DefaultScope);",
                {{"GroupID", MsSqlInteger(Group.GroupID)}, {"DefaultScope", MsSqlInteger(Group.ScopeMask)}});
    });
}

void TOb3MsSqlDacBaseConnection::DeleteSettingsGroup(int32_t GroupID)
{
    InLevel(Format("DeleteSettingsGroup(%d)", GroupID), [&] {
        // Only the group's own row goes, and with it its default scope; this statement does not
        // touch rows in Settings that carry the group's ID.
        Execute("Delete from SettingsGroups where SettingsGroupID=:GroupID", {{"GroupID", MsSqlInteger(GroupID)}});
    });
}

}  // namespace orbenta
