// Creating a SQL Server database, judged on the statements that reach a recording ODBC session:
// the create statement (data files, maximum sizes, log), the creation script behind "use", the
// version check, and what a failure leaves: an existing database is refused and never dropped, a
// database this creation made is dropped again. Names go as parameters or quoted. The express
// test reads the server's edition.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "installers/db_setup/DbMsSqlParams.h"
#include "installers/db_setup/MsSqlInstallerScripts.h"
#include "installers/db_setup/MsSqlScriptBatches.h"
#include "installers/db_setup/tests/MsSqlFakeServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using dbsetuptest::TFakeMsSqlServer;

// Joins the parameters under test to a fake server: sessions opened through OpenSession come from
// `server`, and the parameters they were asked for with are kept in `connections`. The tests then
// judge the recorded calls. gtest builds a new fixture object for each test, so no recorded call
// passes from one test to the next.
class DbMsSqlParamsTest : public ::testing::Test {
protected:
    // The messages below are compared as whole English strings, so the texts must be active before
    // a test body runs. The language manager is global, which is why TearDown switches it off
    // again.
    void SetUp() override { testing_support::ActivateEnglishGlobTexts(); }
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // The callbacks hold `this`, so the returned parameters must not outlive the fixture. Each
    // call also sets server.OnVersion anew: a test that wants another version answer has to
    // install it after calling Params(), or it is overwritten.
    TDbMsSqlParams Params()
    {
        TDbMsSqlParams params(*GlobalLangManager);
        params.Server = "db\\main";
        params.DatabaseFolder = "D:\\Data";
        params.OpenSession = [this](const odbc::TOdbcConnectParams& Connect) {
            connections.push_back(Connect);
            return server.Open();
        };
        // After the creation script the new database answers as one of the current version.
        server.OnVersion = [this](const std::string&) { server.Columns.insert("Settings.ScopeID:int"); };
        return params;
    }
    // The search is case-sensitive, so Part must be spelled as the statement spells it: "create
    // database" in lower case, but "DROP DATABASE" in capitals. This matters most where a test
    // expects false, because a wrong spelling would pass unnoticed.
    bool Sent(const std::string& Part) const
    {
        // Kept in one local so that begin() and end() belong to the same vector even if
        // Statements() builds a new one per call.
        const std::vector<std::string> statements = server.Session.Statements();
        return std::any_of(statements.begin(), statements.end(),
                           [&](const std::string& s) { return s.find(Part) != std::string::npos; });
    }

    TFakeMsSqlServer server;
    // One entry for each session asked for, in order; it is filled before the fake server opens
    // the session.
    std::vector<odbc::TOdbcConnectParams> connections;
};

TEST_F(DbMsSqlParamsTest, TheCreateStatementNamesEveryDataFileWithItsSizes)
{
    TDbMsSqlParams params = Params();
    params.DatabaseName = "Praxis";
    // With several files the number, counted from 1, goes into both names: Praxis_2_data lies in
    // Praxis2.mdf. With a single file there is no number, as the OrbentaDB case below shows.
    params.NumberOfDataFiles = 3;
    params.DataFileSize = 2;
    params.DataFileGrowth = 1;
    params.DataFileMaximum = 20;
    // The log mixes its units: size and growth are in megabytes, the maximum in gigabytes. So 200,
    // 50 and 4 become 200MB, 50MB and 4GB, while the three data file values above are gigabytes
    // throughout.
    params.LogSize = 200;
    params.LogGrowth = 50;
    params.LogMaximum = 4;
    EXPECT_EQ(MsSqlCreateDatabaseLines(params),
              (std::vector<std::string>{
                  "create database [Praxis]",
                  " on primary",
                  " (name = 'Praxis_1_data', filename = 'D:\\Data\\Praxis1.mdf', size = 2GB, maxsize = 20GB, filegrowth = 1GB),",
                  " (name = 'Praxis_2_data', filename = 'D:\\Data\\Praxis2.mdf', size = 2GB, maxsize = 20GB, filegrowth = 1GB),",
                  " (name = 'Praxis_3_data', filename = 'D:\\Data\\Praxis3.mdf', size = 2GB, maxsize = 20GB, filegrowth = 1GB)",
                  " log on (name = 'Praxis_log', filename = 'D:\\Data\\Praxis.ldf', size = 200MB, maxsize = 4GB, filegrowth = 50MB)",
              }));

    struct Case {
        std::string Name, Folder;
        // -1 leaves out the maxsize clause of the data file; for the log both 0 and -1 do.
        int Maximum, LogMaximum;
        std::vector<std::string> Lines;
    };
    // Each kind of quoting doubles its own end character and leaves the other alone: O'Neil]
    // becomes [O'Neil]]...] as a name and 'O''Neil]...' as a text. The folder decides the
    // separator: a trailing backslash is not doubled, and a folder with forward slashes is
    // continued with one.
    for (const Case& c : std::vector<Case>{
             // No maximum: no maxsize clause; the defaults otherwise.
             {"OrbentaDB", "D:\\Data\\", -1, 0,
              {"create database [OrbentaDB]", " on primary",
               " (name = 'OrbentaDB_data', filename = 'D:\\Data\\OrbentaDB.mdf', size = 1GB, filegrowth = 1GB)",
               " log on (name = 'OrbentaDB_log', filename = 'D:\\Data\\OrbentaDB.ldf', size = 100MB, filegrowth = 10MB)"}},
             // A folder of a server on Linux; quotes and brackets cannot end a name or a text.
             {"O'Neil]; drop database x --", "/var/opt/mssql/data", 5, -1,
              {"create database [O'Neil]]; drop database x --]", " on primary",
               " (name = 'O''Neil]; drop database x --_data', filename = '/var/opt/mssql/data/O''Neil]; drop database x "
               "--.mdf', size = 1GB, maxsize = 5GB, filegrowth = 1GB)",
               " log on (name = 'O''Neil]; drop database x --_log', filename = '/var/opt/mssql/data/O''Neil]; drop "
               "database x --.ldf', size = 100MB, filegrowth = 10MB)"}},
         }) {
        SCOPED_TRACE(c.Name);
        TDbMsSqlParams one = Params();
        one.DatabaseName = c.Name;
        one.DatabaseFolder = c.Folder;
        one.DataFileMaximum = c.Maximum;
        one.LogMaximum = c.LogMaximum;
        EXPECT_EQ(MsSqlCreateDatabaseLines(one), c.Lines);
    }
}

TEST_F(DbMsSqlParamsTest, CreationRunsTheCreateStatementThenTheScriptInTheNewDatabaseAndChecksTheVersion)
{
    TDbMsSqlParams params = Params();
    // Windows authentication is the default, as the express test below shows, so it has to be
    // switched off before the login and password count.
    params.WindowsAuthentication = false;
    params.LoginId = "installer";
    // The semicolon and the closing brace have a meaning in an ODBC connection string. At this
    // level the password must still arrive unchanged, without any escaping.
    params.Password = "se;cret}";
    params.CreateDatabase();

    // A single session does the whole creation. That is needed because "use" holds for the session
    // it was sent on: a second session would run the script elsewhere.
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].Server, "db\\main");
    // The new database does not exist yet when the session is opened, so the connection can't name
    // it.
    EXPECT_TRUE(connections[0].Database.empty());
    EXPECT_EQ(connections[0].User, "installer");
    EXPECT_EQ(connections[0].Password, "se;cret}");
    EXPECT_FALSE(connections[0].TrustedConnection);
    EXPECT_EQ(connections[0].Extra, "ClientCharset=UTF-8;TDS_Version=7.3;");

    const std::vector<odbc::TRecordedOdbcCall>& calls = server.Session.Calls;
    ASSERT_FALSE(calls.empty());
    // The first call looks for an existing database of that name.
    EXPECT_EQ(calls[0].Sql.find("OrbentaDB"), std::string::npos) << "the name goes as a parameter";
    EXPECT_EQ(calls[0].Params, (std::vector<odbc::TOdbcValue>{"OrbentaDB"}));
    std::vector<std::string> expected = {
        "create database [OrbentaDB]\n on primary\n (name = 'OrbentaDB_data', filename = 'D:\\Data\\OrbentaDB.mdf', "
        "size = 1GB, filegrowth = 1GB)\n log on (name = 'OrbentaDB_log', filename = 'D:\\Data\\OrbentaDB.ldf', size = "
        "100MB, filegrowth = 10MB)",
        "use [OrbentaDB]"};
    // The expected batches come from the same script and the same splitter the test includes, so
    // this proves that they are sent complete, unchanged and in order, not that the splitting is
    // right.
    for (const std::string& batch : SplitSqlBatches(*MsSqlInstallerScript("MSSQLCREATEDB_6_0"))) expected.push_back(batch);
    const std::vector<std::string> statements = server.Session.Statements();
    // Strictly more, because the existence check precedes the expected statements. This also keeps
    // the iterator range below inside the vector, hence ASSERT.
    ASSERT_GT(statements.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(statements.begin() + 1, statements.begin() + 1 + static_cast<long>(expected.size())),
              expected);
    // SQL Server refuses CREATE DATABASE inside a transaction of several statements, so the calls
    // must run in autocommit mode.
    for (const odbc::TRecordedOdbcCall& call : calls) EXPECT_TRUE(call.AutoCommit) << call.Sql.substr(0, 60);
    // rfind with position 0 is a test for the beginning of the text; whatever follows in the
    // statement is left open.
    EXPECT_EQ(statements.back().rfind("SELECT Value FROM Settings WHERE Name = 'CurrentVersion'", 0), 0u);
    EXPECT_FALSE(Sent("DROP DATABASE"));
}

TEST_F(DbMsSqlParamsTest, AnExistingDatabaseIsRefusedAndNeverDropped)
{
    // The spelling differs in case from the default name OrbentaDB. The creation must be refused
    // all the same, and the message repeats the name as it was asked for.
    server.Databases = {"orbentadb"};
    TDbMsSqlParams params = Params();
    const std::string message = testing_support::MessageOf([&] { params.CreateDatabase(); });
    EXPECT_EQ(message, "Error creating database\r\n\r\nDatabase 'OrbentaDB' already exists");
    // The one statement is the existence check; nothing may follow it.
    EXPECT_EQ(server.Session.Statements().size(), 1u);
    EXPECT_FALSE(Sent("DROP"));
    EXPECT_FALSE(Sent("create database"));
}

TEST_F(DbMsSqlParamsTest, ADatabaseThisCreationMadeIsDroppedWhenALaterStepFails)
{
    struct Case {
        const char* What;
        // Applied after Params(), since two of the cases replace the OnVersion callback that
        // Params() installs.
        std::function<void(TFakeMsSqlServer&)> Arrange;
        std::string Message;
    };
    for (const Case& c : std::vector<Case>{
             {"a script batch fails",
              [](TFakeMsSqlServer& s) {
                  // The hook stays in place during the cleanup, but it throws for this one table
                  // alone, so the statements that drop the database get through. The message must
                  // be that of the failed batch.
                  s.Session.Fail = [](const odbc::TRecordedOdbcCall& Call) {
                      if (Call.Sql.find("CREATE TABLE Patients") != std::string::npos)
                          throw odbc::EOdbcError("There is already an object named 'Patients'", "42S01");
                  };
              },
              "Error creating database\r\n\r\nThere is already an object named 'Patients'"},
             {"the version is another",
              [](TFakeMsSqlServer& s) {
                  // The column is added as in Params(), so that the version number is the one
                  // thing that differs from a good creation.
                  s.OnVersion = [&s](const std::string&) {
                      s.Columns.insert("Settings.ScopeID:int");
                      s.Version = "5.1";
                  };
              },
              "Error creating database\r\n\r\nDatabase should have version 6.0, but has version 5.1"},
             {"there is no version",
              [](TFakeMsSqlServer& s) { s.OnVersion = [&s](const std::string&) { s.Version.reset(); }; },
              "Error creating database\r\n\r\nDatabase should have a version"},
         }) {
        SCOPED_TRACE(c.What);
        // The cases share one server, so calls, failure hook, columns and version of the previous
        // case are cleared first. OnVersion needs no reset, as Params() sets it again.
        server.Session.Calls.clear();
        server.Session.Fail = nullptr;
        server.Columns.clear();
        server.Version.reset();
        TDbMsSqlParams params = Params();
        // The bracket would end a bracketed name early. The checks below want the drop to receive
        // the raw name as a parameter and to leave the quoting to QUOTENAME on the server.
        params.DatabaseName = "New]Db";
        c.Arrange(server);
        EXPECT_EQ(testing_support::MessageOf([&] { params.CreateDatabase(); }), c.Message);
        const std::vector<odbc::TRecordedOdbcCall>& calls = server.Session.Calls;
        ASSERT_GE(calls.size(), 2u);
        // SQL Server does not drop a database that a session is using, and the script ran after
        // "use [...]". The session therefore has to move to master just before the drop.
        EXPECT_EQ(calls[calls.size() - 2].Sql, "USE master");
        EXPECT_NE(calls.back().Sql.find("QUOTENAME(@name)"), std::string::npos);
        EXPECT_EQ(calls.back().Sql.find("New"), std::string::npos);
        EXPECT_EQ(calls.back().Params, (std::vector<odbc::TOdbcValue>{"New]Db"}));
    }

    // The create statement itself failing made nothing: nothing is dropped.
    server.Session.Calls.clear();
    // The existence check before it still succeeds, so the failure falls exactly between finding
    // no database and having made one.
    server.Session.Fail = [](const odbc::TRecordedOdbcCall& Call) {
        if (Call.Sql.rfind("create database", 0) == 0) throw odbc::EOdbcError("CREATE DATABASE permission denied", "42000");
    };
    TDbMsSqlParams params = Params();
    EXPECT_EQ(testing_support::MessageOf([&] { params.CreateDatabase(); }),
              "Error creating database\r\n\r\nCREATE DATABASE permission denied");
    EXPECT_FALSE(Sent("DROP"));
}

TEST_F(DbMsSqlParamsTest, WrongFieldsAreRefusedBeforeTheServerIsReached)
{
    struct Case {
        std::string Folder;
        int Files;
        std::string Name;
        std::string Message;
    };
    // A folder of a single character, "D", gets the same message as an empty one. The rows change
    // one field at a time, so each message can be traced to its field.
    for (const Case& c : std::vector<Case>{
             {"", 1, "OrbentaDB",
              "Please specify the folder where the database should be created.\r\nThis must be a local folder on the SQL "
              "server computer."},
             {"D", 1, "OrbentaDB",
              "Please specify the folder where the database should be created.\r\nThis must be a local folder on the SQL "
              "server computer."},
             {"\\\\nas\\sql", 1, "OrbentaDB",
              "The database folder '\\\\nas\\sql' is a network path.\r\n\r\nPlease specify a local folder on the SQL "
              "server computer."},
             {"D:\\Data", 0, "OrbentaDB", "'Number of files' should be 1 or more"},
             {"D:\\Data", 1, "Orb\nenta", "The database name and folder must not hold control characters."},
         }) {
        SCOPED_TRACE(c.Message);
        TDbMsSqlParams params = Params();
        params.DatabaseFolder = c.Folder;
        params.NumberOfDataFiles = c.Files;
        params.DatabaseName = c.Name;
        EXPECT_EQ(testing_support::MessageOf([&] { params.CreateDatabase(); }), c.Message);
    }
    // Checked once after the loop: the count covers the five cases together, so none of them may
    // have opened a session.
    EXPECT_EQ(server.Opened, 0);
}

TEST_F(DbMsSqlParamsTest, TheExpressTestReadsTheEdition)
{
    // The comparison ignores case, and "express" counts with whatever follows it. An empty edition
    // is taken as not express.
    for (const auto& [edition, express] : std::vector<std::pair<std::string, bool>>{
             {"Express Edition (64-bit)", true},
             {"express edition with advanced services", true},
             {"Standard Edition (64-bit)", false},
             {"", false},
         }) {
        server.Edition = edition;
        TDbMsSqlParams params = Params();
        EXPECT_EQ(params.IsExpressEdition(), express) << edition;
    }
    EXPECT_EQ(server.Session.Statements().back(), "SELECT SERVERPROPERTY ('edition') as edition");
    // Params() sets neither a login nor the kind of authentication, so these two lines fix the
    // default: a trusted connection without a user name.
    EXPECT_TRUE(connections.back().TrustedConnection);
    EXPECT_TRUE(connections.back().User.empty());
}

}  // namespace
}  // namespace orbenta
