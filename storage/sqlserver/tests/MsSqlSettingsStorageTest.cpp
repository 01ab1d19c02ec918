// The settings storage of the SQL Server backend against the fake server: the statement, its
// parameters (with their types) and the transaction of every call, what the rows read back as,
// and that a failure rolls back and passes on. Values are Unicode parameters, so a text outside
// any 8-bit code page reaches the server whole.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {


// Fixture whose connection already carries a settings scope, so calls that take no scope argument
// can be checked for the user and computer they add by themselves.
class MsSqlSettingsStorageTest : public MsSqlBackendTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run before Open. LocationID and ClientName stay empty on purpose:
        // the expected traces show them as null next to 'WS1' and 'anna'.
        MsSqlBackendTest::SetUp();
        db = &Open();
        TSettingsScope scope;
        scope.UserName = "anna";
        scope.ComputerName = "WS1";
        db->SetSettingsScope(scope);
    }
    // The lines of the one call, wrapped in its transaction.
    static std::vector<std::string> InLevel(const std::string& Line)
    {
        // Tests compare this list with the whole trace, so an extra statement, a missing commit or
        // a connection not put back to autocommit fails them as well as a wrong line.
        return {"begin", Line, "commit", "autocommit"};
    }
    // Address of the connection that Open returns by reference; the fixture does not delete it.
    TOb3MsSqlDacBaseConnection* db = nullptr;
};

TEST_F(MsSqlSettingsStorageTest, EveryCallSendsItsStatementInItsTransaction)
{
    // Only two of the four fields are set, so each empty one must arrive as null: the procedures
    // get 'L1', null, 'thin', null, in the order location, computer, client, user.
    TSettingsScope other;
    other.LocationID = "L1";
    other.ClientName = "thin";
    std::string value;
    IntfPtr<IObDbDataSet> rows;
    // LoadSettingsGroup and SetSettingsGroup share this group. The load finds no row and leaves
    // the mask at 9, which is why the later SetSettingsGroup case still expects I'9'.
    TDbSettingsGroup group{12, 9};
    struct Case {
        const char* What;
        std::function<void()> Call;
        std::string Line;
    };
    // SetGlobalSetting uses this condition twice, in its exists check and in its update. With the
    // insert that makes five parameters: name, value, name, name, value.
    const std::string global = "Name=? and SettingsGroupID is null and ScopeID is null";
    // An expected line is the kind of call, the SQL and the parameters in order, where I'7' is an
    // integer, N'2' a Unicode text and 'Zoom' a plain one. The list calls set rows to nullptr
    // inside the lambda because an open dataset keeps the transaction open; without that, commit
    // and autocommit would be absent when the trace is compared.
    for (const Case& c : std::vector<Case>{
             {"GetGlobalSetting", [&] { db->GetGlobalSetting("ObDataVersion", value); },
              "query select Value from Settings where " + global + " ['ObDataVersion']"},
             {"GetSetting", [&] { db->GetSetting("Zoom", 7, value, 24); },
              "query EXEC GetSetting ?,?,?,?,?,?,? ['Zoom', I'7', I'24', null, 'WS1', null, 'anna']"},
             {"GetSettingOfScope", [&] { db->GetSettingOfScope("Zoom", other, value, 7); },
              "query EXEC GetScopeSetting ?,?,?,?,?,? ['Zoom', I'7', 'L1', null, 'thin', null]"},
             {"SetGlobalSetting", [&] { db->SetGlobalSetting("ObDataVersion", WideText); },
              "execute if exists(Select top 1 1 from Settings where " + global +
                  ")  update Settings set Value=? where " + global +
                  ";else  insert into Settings(Name,Value) values(?,?); ['ObDataVersion', N'" + WideText +
                  "', 'ObDataVersion', 'ObDataVersion', N'" + WideText + "']"},
             {"SetSetting", [&] { db->SetSetting("Zoom", 7, WideText, 24); },
              "execute EXEC SetSetting ?,?,?,?,?,?,?,? ['Zoom', N'" + WideText + "', I'7', I'24', null, 'WS1', null, 'anna']"},
             {"SetSettingOfScope", [&] { db->SetSettingOfScope("Zoom", other, "2", 7); },
              "execute EXEC SetScopeSetting ?,?,?,?,?,?,? ['Zoom', N'2', I'7', 'L1', null, 'thin', null]"},
             {"DeleteGlobalSetting", [&] { db->DeleteGlobalSetting("Old"); },
              "execute Delete from Settings where " + global + " ['Old']"},
             {"DeleteSettingOfScope", [&] { db->DeleteSettingOfScope("Zoom", 7, other); },
              "execute EXEC DeleteScopeSetting ?,?,?,?,?,? ['Zoom', I'7', 'L1', null, 'thin', null]"},
             {"DeleteSettingInAllScopes", [&] { db->DeleteSettingInAllScopes("Zoom", 7); },
              "execute Delete from Settings where Name=? and SettingsGroupID=? ['Zoom', I'7']"},
             {"GetSettingInAllScopes", [&] { db->GetSettingInAllScopes("Zoom", 7, rows); rows = nullptr; },
              "query select s.Value,ss.* from Settings as s Left join SettingsScopes as ss on ss.ScopeID=s.ScopeID "
              "where s.Name=? and s.SettingsGroupID=? ['Zoom', I'7']"},
             {"GetAllSettings", [&] { db->GetAllSettings(rows); rows = nullptr; },
              "query SELECT distinct SettingsGroupID,Name  FROM Settings"},
             {"GetSettingsGroups", [&] { db->GetSettingsGroups(rows); rows = nullptr; },
              "query SELECT SettingsGroupID,DefaultScope  FROM SettingsGroups"},
             {"LoadSettingsGroup", [&] { db->LoadSettingsGroup(12, group); },
              "query SELECT SettingsGroupID,DefaultScope  FROM SettingsGroups where SettingsGroupID=? [I'12']"},
             {"SetSettingsGroup", [&] { db->SetSettingsGroup(group); },
              "execute If exists(Select top 1 1 from SettingsGroups  where SettingsGroupID=?)   Update SettingsGroups "
              "set DefaultScope=? where SettingsGroupID=?; else    Insert into SettingsGroups(SettingsGroupID,"
              "DefaultScope)    Values(?,?); [I'12', I'9', I'12', I'12', I'9']"},
             {"DeleteSettingsGroup", [&] { db->DeleteSettingsGroup(12); },
              "execute Delete from SettingsGroups where SettingsGroupID=? [I'12']"},
         }) {
        SCOPED_TRACE(c.What);
        // Answers are picked by a piece of the SQL. These two have columns but no rows, since a
        // list call throws when its result lacks a column it needs, as the last test shows for
        // GetAllSettings.
        server.Answers = {{"SettingsScopes", Result({"Value", "ScopeID", "ComputerName", "UserName", "LocationID", "ClientName"}, {})},
                          {"distinct", Result({"SettingsGroupID", "Name"}, {})}};
        // Drops what the cases before this one recorded, so the trace holds this call alone.
        server.ClearCalls();
        // The log keeps growing over the cases. Its size before the call is the index of the first
        // line the call writes, and that line must announce the transaction.
        const size_t logged = DatabaseLog().size();
        c.Call();
        EXPECT_EQ(InLevel(c.Line), server.Trace());
        EXPECT_FALSE(db->InTransaction());
        const std::vector<std::string> log = DatabaseLog();
        // Guards the index below; as an ASSERT it ends the whole test, so the remaining cases do
        // not run.
        ASSERT_GT(log.size(), logged);
        EXPECT_EQ(0u, log[logged].rfind("Starting transaction ", 0)) << log[logged];
    }
}

// The exact texts matter, including their differences: settings give group then name, as in
// "7:Zoom", while DeleteSettingsGroup puts its number in parentheses. Neither scope nor mask
// appears in them.
TEST_F(MsSqlSettingsStorageTest, ChangesOfOneSettingNameTheirTransactionAfterGroupAndName)
{
    TDbSettingsGroup group{3, 1};
    TSettingsScope scope;
    db->SetSetting("Zoom", 7, "1", 1);
    db->SetSettingOfScope("Zoom", scope, "1", 7);
    db->DeleteSettingOfScope("Zoom", 7, scope);
    db->SetSettingsGroup(group);
    db->DeleteSettingsGroup(3);
    std::vector<std::string> started;
    // The prefix "Starting transaction " is 21 characters long, so substr(21) leaves just the
    // transaction's name.
    for (const std::string& line : DatabaseLog())
        if (line.rfind("Starting transaction ", 0) == 0) started.push_back(line.substr(21));
    // Compares only the last five names, so transactions logged earlier do not matter.
    EXPECT_EQ((std::vector<std::string>{"SetSetting: 7:Zoom", "SetSettingOfScope: 7:Zoom",
                                        "DeleteSettingOfScope: 7:Zoom", "SetSettingsGroup: 3",
                                        "DeleteSettingsGroup(3)"}),
              std::vector<std::string>(started.end() - 5, started.end()));
}

// The result tells whether a row came back, not whether it held text: a null value gives true and
// an empty string, no row gives false and an empty string.
TEST_F(MsSqlSettingsStorageTest, ReadsAnswerWhetherARowCameBack)
{
    // A non-empty start value proves that a read without a row clears the output instead of
    // leaving it alone.
    std::string value = "stale";
    EXPECT_FALSE(db->GetGlobalSetting("Missing", value));
    EXPECT_EQ("", value);
    server.Answers = {{"select Value from Settings", Result({"Value"}, {{WideText}})},
                      {"EXEC GetSetting", Result({"Value"}, {{std::nullopt}})}};
    EXPECT_TRUE(db->GetGlobalSetting("Name", value));
    EXPECT_EQ(WideText, value);
    value = "stale";
    EXPECT_TRUE(db->GetSetting("Zoom", 7, value, 1));
    EXPECT_EQ("", value);
    value = "stale";
    // Neither answer set above matches, because this call runs EXEC GetScopeSetting and not EXEC
    // GetSetting, so no row comes back.
    EXPECT_FALSE(db->GetSettingOfScope("Zoom", TSettingsScope{}, value, 7));
    EXPECT_EQ("", value);

    // Unlike the text reads, a group that is not found keeps the caller's mask: 77 survives the
    // failed load and is replaced by 24 only once a row exists.
    TDbSettingsGroup group{5, 77};
    EXPECT_FALSE(db->LoadSettingsGroup(5, group));
    EXPECT_EQ(77, group.ScopeMask);
    server.Answers = {{"FROM SettingsGroups", Result({"SettingsGroupID", "DefaultScope"}, {{"5", "24"}})}};
    EXPECT_TRUE(db->LoadSettingsGroup(5, group));
    EXPECT_EQ(24, group.ScopeMask);
}

// Mode 0 adds no condition, 1 asks for NULL, 2 for not NULL and 3 for equality with the given
// text. Mode 3 with an empty text turns into "is NULL", as the second case shows for the location.
// Only an equality adds a parameter, so modes 1, 2, 3, 3 send just "anna" and "thin".
TEST_F(MsSqlSettingsStorageTest, ScopeConditionsFollowTheirModes)
{
    struct Case {
        uint8_t Location, Computer, User, Client;
        std::string Sql;
        std::vector<odbc::TOdbcValue> Params;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, 0, 0, "select * from SettingsScopes", {}},
             {3, 0, 0, 0, "select * from SettingsScopes where  LocationID is NULL", {}},
             {1, 2, 3, 3, "select * from SettingsScopes where  LocationID is NULL AND  ComputerName is not NULL AND  "
                          "UserName=? AND  ClientName=?",
              {"anna", "thin"}},
             {0, 3, 0, 0, "select * from SettingsScopes where  ComputerName=?", {"WS1"}},
         }) {
        SCOPED_TRACE(c.Sql);
        // The fake server returns this row whatever the condition says, so the checks on it cover
        // how columns are read, not filtering.
        server.Answers = {{"SettingsScopes", Result({"ScopeID", "ComputerName", "UserName", "LocationID", "ClientName"},
                                                  {{"4", "WS1", std::nullopt, std::nullopt, std::string("thin")}})}};
        server.ClearCalls();
        IntfPtr<IObDbDataSet> scopes;
        // The texts are the same in every case and only the modes vary; "WS1" must therefore stay
        // out of the parameters when the computer's mode is 0 or 2.
        db->GetSettingsScopes(c.Location, "", c.Computer, "WS1", c.User, "anna", c.Client, "thin", scopes);
        // The dataset holds the level until it is released.
        EXPECT_TRUE(db->InTransaction());
        const std::vector<TDbSettingsScope> read = Rows<TDbSettingsScope>(scopes);
        scopes = nullptr;
        EXPECT_FALSE(db->InTransaction());
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(4, read[0].ScopeID);
        EXPECT_EQ("WS1", read[0].ComputerName);
        EXPECT_EQ("", read[0].UserName);
        EXPECT_EQ("thin", read[0].ClientName);
        // Call 0 is the begin of the transaction, so the query is call 1.
        const odbc::TRecordedOdbcCall& query = server.Session.Calls.at(1);
        EXPECT_EQ(c.Sql, query.Sql);
        EXPECT_EQ(c.Params, query.Params);
    }
}

TEST_F(MsSqlSettingsStorageTest, SettingListsReadTheirRows)
{
    // The second SettingsScopes row stands for a setting without a scope, where the left join
    // gives nulls: its value is still listed and its ScopeID reads as 0.
    server.Answers = {
        {"SettingsScopes", Result({"Value", "ScopeID", "ComputerName", "UserName", "LocationID", "ClientName"},
                                {{WideText, "3", "WS1", "anna", std::nullopt, std::nullopt},
                                 {std::string("1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}})},
        {"distinct", Result({"SettingsGroupID", "Name"}, {{std::nullopt, "ObDataVersion"}, {"7", "Zoom"}})},
        {"FROM SettingsGroups", Result({"SettingsGroupID", "DefaultScope"}, {{"7", "16"}})},
    };
    IntfPtr<IObDbDataSet> rows;
    db->GetSettingInAllScopes("Zoom", 7, rows);
    const std::vector<TDbSettingsScopeValue> values = Rows<TDbSettingsScopeValue>(rows);
    ASSERT_EQ(2u, values.size());
    EXPECT_EQ(WideText, values[0].Value);
    EXPECT_EQ(3, values[0].ScopeID);
    EXPECT_EQ("anna", values[0].UserName);
    EXPECT_EQ("1", values[1].Value);
    EXPECT_EQ(0, values[1].ScopeID);

    // rows still holds the previous list when it is passed in again. Only the last list is
    // released by hand, and after that no transaction may remain open.
    db->GetAllSettings(rows);
    const std::vector<TDbSettingsNameGroup> names = Rows<TDbSettingsNameGroup>(rows);
    ASSERT_EQ(2u, names.size());
    // A null group is reported through its own flag, which separates a global setting from one
    // that belongs to a group.
    EXPECT_TRUE(names[0].GroupIDIsNull);
    EXPECT_EQ("ObDataVersion", names[0].Name);
    EXPECT_FALSE(names[1].GroupIDIsNull);
    EXPECT_EQ(7, names[1].GroupID);

    db->GetSettingsGroups(rows);
    const std::vector<TDbSettingsGroup> groups = Rows<TDbSettingsGroup>(rows);
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(16, groups[0].ScopeMask);
    rows = nullptr;
    EXPECT_FALSE(db->InTransaction());
}

TEST_F(MsSqlSettingsStorageTest, AFailureRollsBackAndPassesOn)
{
    // The hook throws only for statements containing one of these two texts, so begin, rollback
    // and autocommit still go through and show up in the trace.
    server.Session.Fail = [](const odbc::TRecordedOdbcCall& Call) {
        if (Call.Sql.find("SetSetting") != std::string::npos || Call.Sql.find("SettingsScopes") != std::string::npos)
            throw odbc::EOdbcError("Could not find stored procedure 'SetSetting'.", "42000");
    };
    // The caller gets the driver's own exception type. The failed statement stays in the trace,
    // followed by rollback where a success has commit, and autocommit is restored either way.
    EXPECT_THROW(db->SetSetting("Zoom", 7, "1", 1), odbc::EOdbcError);
    EXPECT_EQ((std::vector<std::string>{"begin", "execute EXEC SetSetting ?,?,?,?,?,?,?,? ['Zoom', N'1', I'7', I'1', null, "
                                        "'WS1', null, 'anna']",
                                        "rollback", "autocommit"}),
              server.Trace());
    EXPECT_FALSE(db->InTransaction());

    // A list whose statement fails hands out nothing and leaves no level open.
    IntfPtr<IObDbDataSet> rows;
    EXPECT_THROW(db->GetSettingInAllScopes("Zoom", 7, rows), odbc::EOdbcError);
    EXPECT_FALSE(rows);
    EXPECT_FALSE(db->InTransaction());
    // So does one whose result lacks a column the dataset needs.
    server.Session.Fail = nullptr;
    // Here the statement itself succeeds but its result has no Name column, so the error is an
    // EObDbException and not an EOdbcError.
    server.Answers = {{"FROM Settings", Result({"SettingsGroupID"}, {})}};
    EXPECT_THROW(db->GetAllSettings(rows), EObDbException);
    EXPECT_FALSE(rows);
    EXPECT_FALSE(db->InTransaction());
}

}  // namespace
}  // namespace orbenta::mssqltest
