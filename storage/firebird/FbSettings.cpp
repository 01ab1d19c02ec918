// The settings storage of the Firebird backend: global values in plain statements, scoped values
// through the schema's setting procedures, which decide which stored scope applies.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/datasets/FbServiceDataSets.h"

namespace orbenta {

namespace {

// The scope parts as parameters: an empty part does not qualify the value and passes as null.
void SetScopeParams(fb::TFbQuery& Query, const TSettingsScope& Scope)
{
    // Values are bound by name, so each statement that uses this helper must contain exactly these
    // four placeholder names, whatever their order in its text.
    SetStoredTextOrNull(Query, "LocationID", FbStoredScopePart(Scope.LocationID));
    SetStoredTextOrNull(Query, "ComputerName", FbStoredScopePart(Scope.ComputerName));
    SetStoredTextOrNull(Query, "ClientName", FbStoredScopePart(Scope.ClientName));
    SetStoredTextOrNull(Query, "UserName", FbStoredScopePart(Scope.UserName));
}

// The procedure is selectable: its output is the one row of the select.
constexpr const char* kGetSettingSql = "select \"SETTINGSVALUE\" from \"P_GETSETTING\"(:SettingsName,:GroupID,"
                                       ":DefScopeMask,:LocationID,:ComputerName,:ClientName,:UserName)";

// The value column of an open procedure result; null (nothing stored) reads as empty.
std::string ProcedureValue(fb::TFbQuery& Query)
{
    // Eof is tested first, so the column is looked at only when there is a row. No row and a null
    // value give the same empty text.
    return Query.Eof() || Query.IsNull(0) ? std::string() : Query.AsString(0);
}

}  // namespace

// The second statement is the very constant that GetSetting runs, so a change to that select
// reaches both places.
std::vector<std::string> TOb3FirebirdBaseConnection::StartUpStatements() const
{
    return {TOb3FirebirdUtils::VersionQuery(), kGetSettingSql};
}

// Looks the value up for the scope that SettingsScope() gives and leaves the choice among stored
// scopes to P_GETSETTING, which also gets the default mask. The result is true even when nothing
// is stored; the caller then sees an empty Value and cannot tell it from a stored empty text.
bool TOb3FirebirdBaseConnection::GetSetting(const std::string& Name, int32_t GroupID, std::string& Value,
                                            int32_t DefaultScopeMask)
{
    // Emptied before the database is asked, so a failure does not leave the text of an earlier
    // call in Value.
    Value.clear();
    return InLevel("GetSetting", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(kGetSettingSql);
        query->SetString("SettingsName", Name);
        query->SetInteger("GroupID", GroupID);
        query->SetInteger("DefScopeMask", DefaultScopeMask);
        SetScopeParams(*query, SettingsScope());
        query->Open();
        Value = ProcedureValue(*query);
        return true;
    }, TDbAccess::ReadOnly);
}

// Differs from GetSetting in two ways: the scope comes from the caller instead of the connection,
// and no default mask is passed. Here too, true with an empty Value can mean that nothing is
// stored.
bool TOb3FirebirdBaseConnection::GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope,
                                                   std::string& Value, int32_t GroupID)
{
    Value.clear();
    return InLevel("GetSettingOfScope", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select \"SETTINGSVALUE\" from \"P_GETSCOPESETTING\"(:SettingsName,:GroupID,"
                      ":LocationID,:ComputerName,:ClientName,:UserName)");
        query->SetString("SettingsName", Name);
        query->SetInteger("GroupID", GroupID);
        SetScopeParams(*query, Scope);
        query->Open();
        Value = ProcedureValue(*query);
        return true;
    }, TDbAccess::ReadOnly);
}

// The writing counterpart of GetSetting: same connection scope and same mask, so that the
// procedure has the same inputs for its choice of scope as on reading.
void TOb3FirebirdBaseConnection::SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value,
                                            int32_t DefaultScopeMask)
{
    InLevel("SetSetting", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The procedure takes its inputs by position, so the order in this list must follow its
        // declaration; only the binding below goes by name. There are no rows to fetch, hence
        // Execute and not Open.
        query->SetSQL("EXECUTE PROCEDURE \"P_SETSETTING\" :SettingsName,:SettingsValue,:GroupID,:DefScopeMask,"
                      ":LocationID,:ComputerName,:ClientName,:UserName");
        query->SetString("SettingsName", Name);
        query->SetString("SettingsValue", Value);
        query->SetInteger("GroupID", GroupID);
        query->SetInteger("DefScopeMask", DefaultScopeMask);
        SetScopeParams(*query, SettingsScope());
        query->Execute();
    });
}

// Writes for the scope the caller names, without a default mask. It pairs with GetSettingOfScope
// and DeleteSettingOfScope, which pass the four scope parts in the same way, empty ones as null.
void TOb3FirebirdBaseConnection::SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope,
                                                   const std::string& Value, int32_t GroupID)
{
    InLevel("SetSettingOfScope", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("EXECUTE PROCEDURE \"P_SETSCOPESETTING\" :Name,:Value,:GroupID,:LocationID,:ComputerName,"
                      ":ClientName,:UserName");
        query->SetString("Name", Name);
        query->SetString("Value", Value);
        query->SetInteger("GroupID", GroupID);
        SetScopeParams(*query, Scope);
        query->Execute();
    });
}

// Only name, group and scope go to the procedure. Nothing is reported back, so a caller does not
// learn whether a value was stored there.
void TOb3FirebirdBaseConnection::DeleteSettingOfScope(const std::string& Name, int32_t GroupID,
                                                      const TSettingsScope& Scope)
{
    InLevel("DeleteSettingOfScope", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("EXECUTE PROCEDURE \"P_DELETESCOPESETTING\" :Name,:GroupID,:LocationID,:ComputerName,"
                      ":ClientName,:UserName");
        query->SetString("Name", Name);
        query->SetInteger("GroupID", GroupID);
        SetScopeParams(*query, Scope);
        query->Execute();
    });
}

// A global value is the SETTING row whose group and scope are both null. Unlike GetSetting, this
// returns false when there is no such row, so a missing value and a stored empty one can be told
// apart.
bool TOb3FirebirdBaseConnection::GetGlobalSetting(const std::string& Name, std::string& Value)
{
    Value.clear();
    return InLevel("GetGlobalSetting", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The nulls need "is null": a comparison with = is never true for null in SQL, and the row
        // would not be found.
        query->SetSQL("select \"SETTINGSVALUE\" from \"SETTING\" where \"SETTINGSNAME\"=:Name and "
                      "\"SETTINGSGROUPID\" is null and \"SCOPEID\" is null");
        query->SetString("Name", Name);
        query->Open();
        // Leaves the lambda with Value still empty from the clearing above.
        if (query->Eof()) return false;
        Value = query->AsString(0);
        return true;
    }, TDbAccess::ReadOnly);
}

void TOb3FirebirdBaseConnection::SetGlobalSetting(const std::string& Name, const std::string& Value)
{
    InLevel("SetGlobalSetting", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Matching treats null as equal to null in Firebird, so the two null columns do find the
        // existing global row. Setting the same name twice therefore updates one row and does not
        // add a second.
        query->SetSQL("Update or insert into \"SETTING\" (\"SETTINGSNAME\",\"SETTINGSVALUE\",\"SETTINGSGROUPID\","
                      "\"SCOPEID\")    Values(:Name,:Value,Null,Null) "
                      "Matching(\"SETTINGSNAME\",\"SETTINGSGROUPID\",\"SCOPEID\")");
        query->SetString("Name", Name);
        query->SetString("Value", Value);
        query->Execute();
    });
}

// Values of the same name that belong to a group or a scope do not meet the two null tests and
// stay.
void TOb3FirebirdBaseConnection::DeleteGlobalSetting(const std::string& Name)
{
    InLevel("DeleteGlobalSetting", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("Delete from \"SETTING\" where \"SETTINGSNAME\"=:Name and \"SETTINGSGROUPID\" is null and "
                      "\"SCOPEID\" is null");
        query->SetString("Name", Name);
        query->Execute();
    });
}

// Hands out an open dataset instead of filling a record. The level and the query both go to
// OpenDataSet, because the caller reads the rows only after this method has returned; that is why
// InLevel with its closed body is not used here.
void TOb3FirebirdBaseConnection::GetSettingInAllScopes(const std::string& Name, int32_t GroupID,
                                                       IntfPtr<IObDbDataSet>& Values)
{
    // Emptied first, so that an error further down leaves the caller with null and not with the
    // dataset of an earlier call.
    Values = nullptr;
    TDbTransactionLevel level(*this, "GetSettingInAllScopes");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    // The left join keeps a value stored without a scope; its scope columns are then null. An
    // inner join would drop that row.
    query->SetSQL("select S.\"SETTINGSVALUE\",SS.* from \"SETTING\" as S Left join \"SETTINGSSCOPE\" as SS on "
                  "SS.\"SCOPEID\"=S.\"SCOPEID\" where S.\"SETTINGSNAME\"=:Name and S.\"SETTINGSGROUPID\"=:GroupID");
    query->SetString("Name", Name);
    query->SetInteger("GroupID", GroupID);
    // The last argument goes with the select: true here, where SETTINGSVALUE stands before the
    // scope columns, and false in GetSettingsScopes, whose rows have scope columns only.
    Values = OpenDataSet<TOb3DbFbSettingsScopes>(level, std::move(query), true);
}

// Removes the value of one name and group whatever its scope, including the row without one. A
// global value of that name has a null group, which the comparison with = never meets, so it
// stays.
void TOb3FirebirdBaseConnection::DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID)
{
    InLevel("DeleteSettingInAllScopes", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("Delete from \"SETTING\" where \"SETTINGSNAME\"=:Name and \"SETTINGSGROUPID\"=:GroupID");
        query->SetString("Name", Name);
        query->SetInteger("GroupID", GroupID);
        query->Execute();
    });
}

namespace {

// One column of the scope search: its name, the parameter of an equal-to comparison, how it is
// compared and the value.
struct TScopeCondition {
    const char* Column;
    const char* Param;
    // 1 asks for null, 2 for not null, 3 for the given value; with any other number the column
    // does not limit the search.
    uint8_t Mode;
    // A reference, not a copy: the string given by the caller must outlive the condition.
    const std::string& Value;

    // Must stay in step with Sql(): it is true exactly when the text contains the placeholder.
    // Otherwise a parameter would be left unbound or a value bound to a name the statement does
    // not have.
    bool Binds() const { return Mode == 3 && !Value.empty(); }
    // The condition; empty for mode 0 (and for modes this search does not know).
    std::string Sql() const
    {
        const std::string column = std::string("\"") + Column + "\"";
        // For COMPUTERNAME, mode 3 with "PC1" gives "COMPUTERNAME"=:ComputerName, while mode 3
        // with an empty value gives "COMPUTERNAME" is NULL, because an empty scope part is stored
        // as null.
        switch (Mode) {
            case 1: return column + " is NULL";
            case 2: return column + " is not NULL";
            case 3: return Value.empty() ? column + " is NULL" : column + "=:" + Param;
            default: return {};
        }
    }
};

}  // namespace

// Builds the where clause from four pairs of mode and value. The user pair comes before the client
// pair here, the reverse of SetScopeParams; since the pairs have the same types, a mix-up in a
// call would compile.
void TOb3FirebirdBaseConnection::GetSettingsScopes(uint8_t LocationMode, const std::string& LocationID,
                                                   uint8_t ComputerMode, const std::string& ComputerName,
                                                   uint8_t UserMode, const std::string& UserName, uint8_t ClientMode,
                                                   const std::string& ClientName, IntfPtr<IObDbDataSet>& Scopes)
{
    Scopes = nullptr;
    const TScopeCondition conditions[] = {{"LOCATIONID", "LocationID", LocationMode, LocationID},
                                          {"COMPUTERNAME", "ComputerName", ComputerMode, ComputerName},
                                          {"USERNAME", "UserName", UserMode, UserName},
                                          {"CLIENTNAME", "ClientName", ClientMode, ClientName}};
    // Modes 1, 3 with "PC1", 0 and 2 for location, computer, user and client give: where
    // "LOCATIONID" is NULL AND "COMPUTERNAME"=:ComputerName AND "CLIENTNAME" is not NULL. With all
    // modes 0 the clause stays empty and every scope is selected.
    std::string where;
    for (const TScopeCondition& condition : conditions) {
        const std::string sql = condition.Sql();
        // An unused condition must be skipped before the joining, or the clause would get an AND
        // with nothing behind it.
        if (sql.empty()) continue;
        where += (where.empty() ? " where " : " AND ") + sql;
    }
    TDbTransactionLevel level(*this, "GetSettingsScopes");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select * from \"SETTINGSSCOPE\"" + where);
    // The values take the same conversion as in SetScopeParams, so that the search compares with
    // the form in which scope parts are passed for storing.
    for (const TScopeCondition& condition : conditions)
        if (condition.Binds()) query->SetString(condition.Param, FbStoredScopePart(condition.Value));
    Scopes = OpenDataSet<TOb3DbFbSettingsScopes>(level, std::move(query), false);
}

void TOb3FirebirdBaseConnection::GetAllSettings(IntfPtr<IObDbDataSet>& NameGroups)
{
    NameGroups = nullptr;
    TDbTransactionLevel level(*this, "GetAllSettings");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    // A setting stored in several scopes has several rows; distinct gives its pair of group and
    // name once.
    query->SetSQL("SELECT distinct \"SETTINGSGROUPID\",\"SETTINGSNAME\"  FROM \"SETTING\"");
    NameGroups = OpenDataSet<TOb3DbFbSettingsNameGroups>(level, std::move(query));
}

void TOb3FirebirdBaseConnection::GetSettingsGroups(IntfPtr<IObDbDataSet>& Groups)
{
    Groups = nullptr;
    TDbTransactionLevel level(*this, "GetSettingsGroups");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("SELECT \"SETTINGSGROUPID\",\"DEFAULTSCOPE\"  FROM \"SETTINGSGROUP\"");
    Groups = OpenDataSet<TOb3DbFbSettingGroups>(level, std::move(query));
}

// Returns false and leaves Group untouched when the group has no row, so the caller can keep its
// own default.
bool TOb3FirebirdBaseConnection::LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group)
{
    return InLevel("LoadSettingsGroup", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("SELECT \"SETTINGSGROUPID\",\"DEFAULTSCOPE\"  FROM SETTINGSGROUP where "
                      "\"SETTINGSGROUPID\"=:GroupID");
        query->SetInteger("GroupID", GroupID);
        query->Open();
        // Has to be asked before the query is moved into the dataset; afterwards the local pointer
        // is empty.
        if (query->Eof()) return false;
        // Read within this level: the dataset does not take it over.
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3DbFbSettingGroups>(*this, std::move(query));
        rows->ReadCurrent(Group);
        return true;
    });
}

// Inserts the group or changes its scope mask, whichever fits. The ID is the caller's own number
// and not generated, so nothing has to be read back.
void TOb3FirebirdBaseConnection::SetSettingsGroup(TDbSettingsGroup& Group)
{
    InLevel("SetSettingsGroup", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("Update or insert into \"SETTINGSGROUP\"(\"SETTINGSGROUPID\",\"DEFAULTSCOPE\")    "
                      "Values(:GroupID,:DefaultScope) Matching(\"SETTINGSGROUPID\")");
        query->SetInteger("GroupID", Group.GroupID);
        query->SetInteger("DefaultScope", Group.ScopeMask);
        query->Execute();
    });
}

void TOb3FirebirdBaseConnection::DeleteSettingsGroup(int32_t GroupID)
{
    InLevel("DeleteSettingsGroup", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The statement names the group row only; it does not itself remove the settings stored
        // under this group number.
        query->SetSQL("Delete from \"SETTINGSGROUP\" where \"SETTINGSGROUPID\"=:GroupID");
        query->SetInteger("GroupID", GroupID);
        query->Execute();
    });
}

}  // namespace orbenta
