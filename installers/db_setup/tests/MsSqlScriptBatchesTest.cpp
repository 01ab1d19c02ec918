// SQL Server scripts split into batches at their "GO" lines only: a "GO" inside a string, a
// quoted name or a comment stays text of its batch. The script runner sends the batches in order,
// stops at the first that fails and holds a script without auto-commit in one transaction. Every
// script the installer carries splits into batches with its shared parts put in.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/db_setup/MsSqlInstallerScripts.h"
#include "installers/db_setup/MsSqlScriptBatches.h"
#include "storage/odbc/testing/RecordingOdbcSession.h"

namespace orbenta {
namespace {

using odbc::TRecordedOdbcCall;
using Kind = odbc::TRecordedOdbcCall::Kind;

// The batch without its leading comment lines and blank lines.
std::string StatementsOf(const std::string& Batch)
{
    size_t at = 0;
    while (at < Batch.size()) {
        const size_t start = Batch.find_first_not_of(" \t\n", at);
        if (start == std::string::npos) return {};
        if (Batch.compare(start, 2, "--") != 0) return Batch.substr(start);
        at = Batch.find('\n', start);
        if (at == std::string::npos) return {};
    }
    return {};
}

TEST(MsSqlScriptBatchesTest, GoLinesSeparateBatchesAndNothingElseDoes)
{
    struct Case {
        const char* Script;
        std::vector<std::string> Batches;
    };
    for (const Case& c : std::vector<Case>{
             {"a\nGO\nb", {"a", "b"}},
             {"a\r\n  go \t\r\nb\r\n", {"a", "b"}},
             {"a\r\r\nGO\r\nb\r", {"a", "b"}},
             {"a\nGo -- the end of the first\nb\nGO", {"a", "b"}},
             {"a\nGO\n\n  \nGO\nGO\n", {"a"}},
             {"select 1 go", {"select 1 go"}},
             {"GOTO done\nGO", {"GOTO done"}},
             {"GO 5\nx", {"GO 5\nx"}},
             {"select 'x\nGO\ny'\nGO\nb", {"select 'x\nGO\ny'", "b"}},
             {"select 'it''s\nGO\nstill'\nGO\nb", {"select 'it''s\nGO\nstill'", "b"}},
             {"select [a]]\nGO\nb]\nGO\nc", {"select [a]]\nGO\nb]", "c"}},
             {"select \"a\nGO\n\"\nGO", {"select \"a\nGO\n\""}},
             {"/* one\nGO\n*/ a\nGO\nb", {"/* one\nGO\n*/ a", "b"}},
             {"/* outer /* inner */\nGO\n*/ a\nGO\nb", {"/* outer /* inner */\nGO\n*/ a", "b"}},
             {"-- don't stop here\nGO\nb", {"-- don't stop here", "b"}},
             {"print 'a' -- 'half\nGO\nb", {"print 'a' -- 'half", "b"}},
             {"print '--'\nGO\nb", {"print '--'", "b"}},
             {"print '/*'\nGO\nb", {"print '/*'", "b"}},
             {"", {}},
         }) {
        SCOPED_TRACE(c.Script);
        EXPECT_EQ(SplitSqlBatches(c.Script), c.Batches);
    }
}

TEST(MsSqlScriptBatchesTest, AScriptWithoutAutoCommitIsOneTransactionThatAFailingBatchEnds)
{
    odbc::TRecordingOdbcSession session;
    RunMsSqlScript(session, "one\nGO\ntwo", false);
    std::vector<Kind> kinds;
    for (const TRecordedOdbcCall& call : session.Calls) kinds.push_back(call.What);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::AutoCommitOff, Kind::Execute, Kind::Execute, Kind::Commit, Kind::AutoCommitOn}));
    EXPECT_EQ(session.Statements(), (std::vector<std::string>{"one", "two"}));

    odbc::TRecordingOdbcSession failing;
    failing.Fail = [](const TRecordedOdbcCall& Call) {
        if (Call.Sql == "two") throw odbc::EOdbcError("Invalid object name 'x'", "42S02");
    };
    EXPECT_THROW(RunMsSqlScript(failing, "one\nGO\ntwo\nGO\nthree", false), odbc::EOdbcError);
    kinds.clear();
    for (const TRecordedOdbcCall& call : failing.Calls) kinds.push_back(call.What);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::AutoCommitOff, Kind::Execute, Kind::Execute, Kind::Rollback, Kind::AutoCommitOn}));
    EXPECT_TRUE(failing.AutoCommit);

    odbc::TRecordingOdbcSession automatic;
    automatic.Fail = failing.Fail;
    EXPECT_THROW(RunMsSqlScript(automatic, "one\nGO\ntwo\nGO\nthree", true), odbc::EOdbcError);
    EXPECT_EQ(automatic.Statements(), (std::vector<std::string>{"one", "two"}));
    for (const TRecordedOdbcCall& call : automatic.Calls) EXPECT_TRUE(call.AutoCommit);
}

TEST(MsSqlScriptBatchesTest, EveryCarriedScriptSplitsIntoBatchesWithItsSharedPartsPutIn)
{
    std::vector<std::string> names = {"MSSQLCREATEDB_6_0"};
    for (const std::string& start : MsSqlUpgradeStepStarts())
        names.push_back("MSSQLUPGRADEDB_" + start.substr(0, start.find('.')) + "_" + start.substr(start.find('.') + 1));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::optional<std::string> script = MsSqlInstallerScript(name);
        ASSERT_TRUE(script);
        EXPECT_EQ(script->find("@@include"), std::string::npos);
        const std::vector<std::string> batches = SplitSqlBatches(*script);
        ASSERT_GE(batches.size(), 2u);
        // The server takes a procedure, view or trigger only as the first statement of its batch.
        for (const std::string& batch : batches)
            for (const char* object : {"CREATE PROCEDURE", "CREATE VIEW", "CREATE TRIGGER"})
                if (batch.find(object) != std::string::npos) {
                    EXPECT_EQ(StatementsOf(batch).rfind(object, 0), 0u) << batch;
                }
    }
    EXPECT_FALSE(MsSqlInstallerScript("MSSQLUPGRADEDB_6_0"));
}

}  // namespace
}  // namespace orbenta
