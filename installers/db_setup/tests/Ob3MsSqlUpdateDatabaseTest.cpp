// The SQL Server upgrade on a fake server whose version row the scripts' own writes move: the
// version a structure shows, where the version is read and stamped in each settings layout, the
// chain from every older version to the current one (each script in its own transaction, each
// reaching the version the next step starts from), the column that databases of the 1.1 step
// lack, and the runs that must stop.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/db_setup/DbUpgradeRun.h"
#include "installers/db_setup/MsSqlInstallerScripts.h"
#include "installers/db_setup/MsSqlScriptBatches.h"
#include "installers/db_setup/Ob3MsSqlUpdateDatabase.h"
#include "storage/sqlserver/Ob3MsSqlUtils.h"
#include "installers/db_setup/tests/MsSqlFakeServer.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using dbsetuptest::TFakeMsSqlServer;
using Kind = odbc::TRecordedOdbcCall::Kind;

// Runs one upgrade and returns the protocol as a list of lines, so a test can compare the whole
// output at once. The result of the run comes back through Done, whatever value it held before.
std::vector<std::string> RunUpgrade(TOb3MsSqlUpdateDatabase& Update, bool& Done)
{
    TStringList lines;
    TScriptOutputStrings protocol(lines);
    Done = Update.Run(protocol);
    return testing_support::Items(lines);
}

// The settings layout a database of Version has, as the catalogue shows it.
void PutSettingsLayout(TFakeMsSqlServer& Server, const std::string& Version)
{
    // The versions are compared as numbers against two bounds. "2.1" lies between 1.1 and 5.0 and
    // gets ModuleScopeID, "5.0" and "6.0" get ScopeID, and "1.0" gets neither column because it
    // lies below both bounds.
    int32_t number = 0;
    int32_t earlier = 0;
    int32_t current = 0;
    DbVersionNumber(Version, number);
    DbVersionNumber("1.1", earlier);
    DbVersionNumber("5.0", current);
    // Both columns go before one is added. The function is called again on the same server as the
    // version moves, and a column left from the earlier layout would make the database show two
    // layouts.
    Server.Columns.erase("Settings.ModuleScopeID:int");
    Server.Columns.erase("Settings.ScopeID:int");
    if (number >= current)
        Server.Columns.insert("Settings.ScopeID:int");
    else if (number >= earlier)
        Server.Columns.insert("Settings.ModuleScopeID:int");
}

// Several rows meet more than one rule, which fixes the order of the rules. ScopeID wins over
// LogData (5.0, not 4.0), and LocationName beside UserName gives 1.3 where UserName without it
// gives 2.0. The type counts too: with UserID present, a varchar Value means 2.1 and an nvarchar
// Value 2.2.
TEST(Ob3MsSqlUtilsTest, AStructureShowsItsVersionByTheFirstRuleThatApplies)
{
    struct Case {
        std::set<std::string> Columns;
        std::string Version;
    };
    for (const Case& c : std::vector<Case>{
             {{"Settings.ScopeID:int", "LogData.LogID:bigint"}, "5.0"},
             {{"LogData.LogID:bigint", "Settings.ModuleScopeID:int"}, "4.0"},
             {{"LogData.LogID:bigint"}, "4.0"},
             {{"ImageInfo.ImageID:varchar"}, "1.0"},
             {{"MxAssignments.LocationName:varchar"}, "1.0"},
             {{"Settings.Value:varchar", "MxAssignments.LocationName:varchar", "MxAssignments.UserName:varchar"}, "1.3"},
             {{"Settings.Value:varchar", "MxAssignments.UserName:varchar"}, "2.0"},
             {{"Settings.Value:varchar", "MxAssignments.UserID:varchar"}, "2.1"},
             {{"Settings.Value:nvarchar", "MxAssignments.UserID:varchar"}, "2.2"},
             {{"Settings.Value:varchar", "SettingsGroupsOverrides.ScopeIDOverride:int"}, "1.2"},
             {{"Settings.Value:varchar", "SettingsGroupsOverrides.ScopeID:int"}, "1.1"},
             {{"Settings.Value:varchar"}, "1.1"},
         }) {
        TFakeMsSqlServer server;
        server.Columns = c.Columns;
        EXPECT_EQ(TOb3MsSqlUtils(server.Session).GuessDbVersion(), c.Version)
            << ::testing::PrintToString(c.Columns);
        // Names reach the catalogue as parameters only.
        for (const std::string& sql : server.Session.Statements()) {
            // The closing quote in the searched text matters: it finds the table name written as a
            // quoted literal, while the bare name may still stand in a statement.
            EXPECT_EQ(sql.find("Settings'"), std::string::npos) << sql;
            EXPECT_EQ(sql.find("MxAssignments"), std::string::npos) << sql;
        }
    }
}

// A stored version is returned as it is and nothing is written. A missing or empty one is worked
// out from the structure and stamped, but only when stamping is asked for; otherwise the result is
// empty. Without a settings table the result is still "1.0", with no write, since there is nowhere
// to stamp it.
TEST(Ob3MsSqlUtilsTest, TheVersionIsReadAndStampedInTheLayoutTheDatabaseHas)
{
    struct Case {
        const char* What;
        std::set<std::string> Columns;
        std::optional<std::string> Row;
        bool Stamp;
        std::string Version;
        std::string Write;  // the start of the statement that stamps, empty: none
    };
    // The empty row and the missing row differ in the write: an existing row is updated, a missing
    // one inserted. The inserted columns follow the layout, so the earlier layout also gets its
    // two zero keys.
    for (const Case& c : std::vector<Case>{
             {"current layout", {"Settings.ScopeID:int"}, "6.0", true, "6.0", ""},
             {"current layout without row", {"Settings.ScopeID:int"}, std::nullopt, true, "5.0",
              "INSERT INTO Settings (Name, Value) VALUES ('CurrentVersion', ?)"},
             {"current layout with empty row", {"Settings.ScopeID:int"}, "", true, "5.0", "UPDATE Settings SET Value = ?"},
             {"earlier layout", {"Settings.ModuleScopeID:int"}, "2.1", true, "2.1", ""},
             {"earlier layout without row", {"Settings.ModuleScopeID:int", "LogData.LogID:bigint"}, std::nullopt, true,
              "4.0", "INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) VALUES (0, 0, 'CurrentVersion', ?)"},
             {"no settings table", {"ImageInfo.ImageID:varchar"}, std::nullopt, true, "1.0", ""},
             {"without stamping", {"Settings.ModuleScopeID:int"}, std::nullopt, false, "", ""},
             {"no settings table without stamping", {}, std::nullopt, false, "", ""},
         }) {
        SCOPED_TRACE(c.What);
        TFakeMsSqlServer server;
        server.Columns = c.Columns;
        server.Version = c.Row;
        EXPECT_EQ(TOb3MsSqlUtils(server.Session).GetDbVersion(c.Stamp), c.Version);
        // Only Execute calls count as writes; the reads that find the layout and the version are
        // recorded as other kinds and must not disturb the count.
        std::vector<odbc::TRecordedOdbcCall> writes;
        for (const odbc::TRecordedOdbcCall& call : server.Session.Calls)
            if (call.What == Kind::Execute) writes.push_back(call);
        if (c.Write.empty()) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_EQ(writes.size(), 1u);
            // rfind from position 0 tests that the statement starts with the expected text, so
            // whatever follows that start is left open.
            EXPECT_EQ(writes[0].Sql.rfind(c.Write, 0), 0u) << writes[0].Sql;
            // The stamped value travels as the single parameter and equals the version returned,
            // so the row and the caller agree.
            EXPECT_EQ(writes[0].Params, (std::vector<odbc::TOdbcValue>{c.Version}));
        }
        // The earlier layout is read by its module and section.
        const std::vector<std::string> statements = server.Session.Statements();
        for (const std::string& sql : statements)
            if (sql.rfind("SELECT Value FROM Settings", 0) == 0) {
                EXPECT_NE(sql.find(c.Columns.count("Settings.ScopeID:int") ? "ScopeID IS NULL" : "ModuleScopeID = 0"),
                          std::string::npos);
            }
    }
}

// Each test gets a fresh fixture and therefore a fresh server, but the cases looped over inside
// one test share it. Those loops must clear the recorded calls themselves, or StepsRun would find
// scripts sent for an earlier case.
class Ob3MsSqlUpdateDatabaseTest : public ::testing::Test {
protected:
    // A database of Version: its settings layout and version row ("1.0" has neither).
    void DatabaseOf(const std::string& Version)
    {
        server.Columns = {"ImageInfo.ImageID:varchar", "ImageInfo.DeletedTime:datetime"};
        // "1.0" leaves the version row untouched instead of removing it, so a caller that reuses
        // the server for "1.0" has to reset the row first.
        if (Version != "1.0") server.Version = Version;
        PutSettingsLayout(server, Version);
        // The layout follows the version row during the run. Without this the columns would stay
        // those of the starting version, and after the step to 5.0 the version would still be
        // looked up in the earlier layout.
        server.OnVersion = [this](const std::string& Reached) { PutSettingsLayout(server, Reached); };
    }
    // The steps whose scripts were sent, by the first batch of each, in order.
    std::vector<std::string> StepsRun() const
    {
        // The result follows the order of the list of step starts, not the order of sending. A
        // step counts only when all its batches stand next to each other in the recorded
        // statements, so a script broken off before its last batch is left out.
        std::vector<std::string> steps;
        const std::vector<std::string> statements = server.Session.Statements();
        for (const std::string& start : MsSqlUpgradeStepStarts()) {
            const std::string name = DbUpgradeScriptName("MSSQLUPGRADEDB_", start);
            // The comparison uses the built-in script, even when a test gave the updater a
            // replacement. A replaced script is therefore not reported as a step.
            const std::vector<std::string> batches = SplitSqlBatches(*MsSqlInstallerScript(name));
            // A script's batches follow each other.
            for (size_t at = 0; at + batches.size() <= statements.size(); ++at)
                if (std::equal(batches.begin(), batches.end(), statements.begin() + static_cast<long>(at))) {
                    steps.push_back(start);
                    break;
                }
        }
        return steps;
    }

    TFakeMsSqlServer server;
};

// Steps are named by the version they start from. "1.0" goes straight to 1.2, so its chain skips
// the 1.1 step, and a database already at 6.0 runs no step but still reports both versions and
// succeeds.
TEST_F(Ob3MsSqlUpdateDatabaseTest, EveryOlderVersionIsBroughtToTheCurrentOne)
{
    struct Case {
        std::string Found;
        std::vector<std::string> Steps;
    };
    for (const Case& c : std::vector<Case>{
             {"1.0", {"1.0", "1.2", "1.3", "2.0", "2.1", "2.2", "3.0", "4.0", "5.0", "5.1"}},
             {"1.1", {"1.1", "1.2", "1.3", "2.0", "2.1", "2.2", "3.0", "4.0", "5.0", "5.1"}},
             {"2.1", {"2.1", "2.2", "3.0", "4.0", "5.0", "5.1"}},
             {"4.0", {"4.0", "5.0", "5.1"}},
             {"5.1", {"5.1"}},
             {"6.0", {}},
         }) {
        SCOPED_TRACE(c.Found);
        server.Session.Calls.clear();
        // The previous case left the row at 6.0, and DatabaseOf does not clear it for "1.0".
        server.Version.reset();
        DatabaseOf(c.Found);
        TOb3MsSqlUpdateDatabase update(server.Session);
        bool done = false;
        EXPECT_EQ(RunUpgrade(update, done), (std::vector<std::string>{"OLDVER=" + c.Found, "NEWVER=6.0"}));
        EXPECT_TRUE(done);
        EXPECT_EQ(StepsRun(), c.Steps);
        EXPECT_EQ(server.Version, "6.0");
        // Each script is held in a transaction of its own and committed at its end.
        int opened = 0;
        int committed = 0;
        for (const odbc::TRecordedOdbcCall& call : server.Session.Calls) {
            // A comparison adds 1 or 0, so these are counts of calls. From "1.0" both must reach
            // 10, one for each step; from "6.0" both stay 0.
            opened += call.What == Kind::AutoCommitOff;
            committed += call.What == Kind::Commit;
            EXPECT_NE(call.What, Kind::Rollback);
            // This text marks the batch that opens a script. It must go out with autocommit
            // already off, so that the script's work is held until the commit that follows it.
            if (call.What == Kind::Execute && call.Sql.find("SET XACT_ABORT ON\nBEGIN TRANSACTION") != std::string::npos) {
                EXPECT_FALSE(call.AutoCommit);
            }
        }
        EXPECT_EQ(opened, static_cast<int>(c.Steps.size()));
        EXPECT_EQ(committed, static_cast<int>(c.Steps.size()));
    }
}

TEST_F(Ob3MsSqlUpdateDatabaseTest, ADatabaseWithoutVersionIsStampedAsItsStructureShowsFirst)
{
    // The layout of 2.1 stays while its row is taken away. The two added columns, UserID and a
    // varchar Value, are what the structure rules read as 2.1.
    DatabaseOf("2.1");
    server.Version.reset();
    server.Columns.insert("MxAssignments.UserID:varchar");
    server.Columns.insert("Settings.Value:varchar");
    TOb3MsSqlUpdateDatabase update(server.Session);
    bool done = false;
    EXPECT_EQ(RunUpgrade(update, done), (std::vector<std::string>{"OLDVER=2.1", "NEWVER=6.0"}));
    // The first Execute of the whole run must be the stamp. A script sent before it would be found
    // here instead, and its parameters would not match.
    const odbc::TRecordedOdbcCall& stamp = *std::find_if(server.Session.Calls.begin(), server.Session.Calls.end(),
                                                        [](const auto& Call) { return Call.What == Kind::Execute; });
    EXPECT_EQ(stamp.Params, (std::vector<odbc::TOdbcValue>{"2.1"}));
}

// The version found at the start decides, not those passed on the way: a run from 1.1 goes through
// 1.2, 2.2 and 3.0 and still sends no ALTER.
TEST_F(Ob3MsSqlUpdateDatabaseTest, DatabasesOfTheOneOneStepGetTheDeletionTimeBeforeTheSteps)
{
    for (const auto& [version, added] : std::vector<std::pair<std::string, bool>>{
             {"1.1", false}, {"1.2", true}, {"2.2", true}, {"3.0", true}, {"4.0", false}}) {
        SCOPED_TRACE(version);
        server.Session.Calls.clear();
        DatabaseOf(version);
        // DatabaseOf puts this column in, so it can only be removed after that call.
        server.Columns.erase("ImageInfo.DeletedTime:datetime");
        TOb3MsSqlUpdateDatabase update(server.Session);
        bool done = false;
        RunUpgrade(update, done);
        EXPECT_TRUE(done);
        const std::vector<std::string> statements = server.Session.Statements();
        const auto alter = std::find(statements.begin(), statements.end(), "ALTER TABLE ImageInfo ADD DeletedTime datetime NULL");
        EXPECT_EQ(alter != statements.end(), added);
        if (added) {
            // A distance of 1 means the ALTER is the statement directly before the first script's
            // opening batch, so the column is there before any step runs.
            EXPECT_EQ(std::find_if(statements.begin(), statements.end(),
                                   [](const std::string& s) { return s.find("SET XACT_ABORT ON\nBEGIN TRANSACTION") != std::string::npos; }) -
                          alter,
                      1);
        }
    }
    // A database that has the column keeps it as it is.
    server.Session.Calls.clear();
    DatabaseOf("1.2");
    TOb3MsSqlUpdateDatabase update(server.Session);
    bool done = false;
    RunUpgrade(update, done);
    for (const std::string& sql : server.Session.Statements()) EXPECT_NE(sql, "ALTER TABLE ImageInfo ADD DeletedTime datetime NULL");
}

// The first three cases stop at the version itself, before any step. The others stop on the way,
// and the steps listed are those that had gone through by then. A failed run reports only its
// error line, without OLDVER or NEWVER.
TEST_F(Ob3MsSqlUpdateDatabaseTest, RunsThatMustStopSayWhyAndLeaveTheStepsDoneBefore)
{
    struct Case {
        const char* What;
        std::string Found;
        std::function<void(TFakeMsSqlServer&, TOb3MsSqlUpdateDatabase&)> Arrange;
        bool Done;
        std::vector<std::string> Lines;
        std::vector<std::string> Steps;
    };
    for (const Case& c : std::vector<Case>{
             {"too high", "7.0", nullptr, false, {"Database version number (7.0) is higher then known (6.0) "}, {}},
             {"no number", "six", nullptr, false, {"Database version number is not valid: six"}, {}},
             {"no minor", "6", nullptr, false, {"Database version number is not valid: 6"}, {}},
             {"a failing step", "2.2",
              [](TFakeMsSqlServer& s, TOb3MsSqlUpdateDatabase&) {
                  // The error is raised only for the batch that creates LogData, which belongs to
                  // the step from 3.0. The step from 2.2 has completed by then and is the only one
                  // expected.
                  s.Session.Fail = [](const odbc::TRecordedOdbcCall& Call) {
                      if (Call.Sql.find("CREATE TABLE LogData") != std::string::npos)
                          throw odbc::EOdbcError("There is already an object named 'LogData'", "42S01");
                  };
              },
              false,
              {"Error running update script for version 3.0: There is already an object named 'LogData'"},
              {"2.2"}},
             {"a missing script", "3.0",
              [](TFakeMsSqlServer&, TOb3MsSqlUpdateDatabase& u) {
                  u.Scripts = [](std::string_view Name) -> std::optional<std::string> {
                      if (Name == "MSSQLUPGRADEDB_4_0") return std::nullopt;
                      return MsSqlInstallerScript(Name);
                  };
              },
              false,
              {"Upgrade database script is missing in resources: MSSQLUPGRADEDB_4_0"},
              {"3.0"}},
             {"a step that leaves the version", "2.0",
              [](TFakeMsSqlServer&, TOb3MsSqlUpdateDatabase& u) {
                  u.Scripts = [](std::string_view Name) -> std::optional<std::string> {
                      // This script never writes the version row, so the version stays at 2.1. The
                      // run must end there and report 2.1 as reached, rather than send the same
                      // step again and again.
                      if (Name == "MSSQLUPGRADEDB_2_1") return std::string("SELECT 1\nGO\n");
                      return MsSqlInstallerScript(Name);
                  };
              },
              true,
              {"OLDVER=2.0", "NEWVER=2.1"},
              {"2.0"}},
         }) {
        SCOPED_TRACE(c.What);
        server.Session.Calls.clear();
        // A failure set by an earlier case would otherwise carry over into the next ones.
        server.Session.Fail = nullptr;
        DatabaseOf("2.0");
        // The row is overwritten after the layout was made for 2.0, because texts such as "six"
        // name no layout. The valid starting versions used here, 2.0 to 3.0, share the layout of
        // 2.0.
        server.Version = c.Found;
        TOb3MsSqlUpdateDatabase update(server.Session);
        // Runs after the updater exists, since some cases replace its source of scripts.
        if (c.Arrange) c.Arrange(server, update);
        // Starts as the opposite of the expected result, so a value that was never set cannot
        // pass.
        bool done = !c.Done;
        EXPECT_EQ(RunUpgrade(update, done), c.Lines);
        EXPECT_EQ(done, c.Done);
        EXPECT_EQ(StepsRun(), c.Steps);
    }
}

}  // namespace
}  // namespace orbenta
