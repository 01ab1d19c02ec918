// The SQL Server connection through the backend registry against the fake server: the login the
// settings name, the rights and schema version checked on opening (a database the program cannot
// work with is closed again with the message that says why), and the nesting of transactions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/sqlserver/SqlServerSettings.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

// Drives connections against the fake server and compares what that server recorded: the logins in
// server.Opened, the statements in server.Trace() or server.Session.Calls. The fixture adds
// nothing to its base but the suite name. Tests about the opening itself take a closed connection
// from Create(); tests about work on an open database take one from Open(), after which the call
// record is empty, so expected traces list just what the test did. Where several cases share the
// one server, what an earlier case left must be cleared before calls or logins are counted.
class SqlServerConnectionTest : public MsSqlBackendTest {};

TEST_F(SqlServerConnectionTest, OpeningLogsInChecksTheRightsAndTheVersion)
{
    // The swap puts the new connection into the fixture's member; whatever the member held before
    // is destroyed with the temporary at the end of this statement.
    Create().swap(connection);
    EXPECT_EQ("SQL Server", connection->GetSettingsName());
    EXPECT_EQ("db.example\\PRACTICE, Orbenta", connection->GetDescription());
    connection->SetConnected(true);
    ASSERT_TRUE(connection->IsConnected());
    // ASSERT rather than EXPECT, because the next lines index Opened[0].
    ASSERT_EQ(1u, server.Opened.size());
    EXPECT_EQ("db.example\\PRACTICE", server.Opened[0].Server);
    EXPECT_EQ("Orbenta", server.Opened[0].Database);
    EXPECT_EQ("orbenta", server.Opened[0].User);
    EXPECT_EQ("secret", server.Opened[0].Password);

    const std::vector<std::string> trace = server.Trace();
    // Opening runs three transactions in this order: database rights, EXECUTE rights on the
    // procedures, schema version. Each ends with commit and the return to autocommit. The
    // comparison is exact, so a statement added to or moved within the opening has to be changed
    // here too.
    const std::vector<std::string> expected{
        "begin",
        "query select permission_name from fn_my_permissions(?,?) [null, 'Database']",
        "commit",
        "autocommit",
        "begin",
        "query SELECT HAS_PERMS_BY_NAME (QUOTENAME(SPECIFIC_SCHEMA) + '.' + QUOTENAME(SPECIFIC_NAME),'OBJECT', "
        "'EXECUTE') AS has_permission,(SPECIFIC_SCHEMA+'.'+SPECIFIC_NAME) as objname  from "
        "information_schema.routines  where routine_type = 'PROCEDURE'",
        "commit",
        "autocommit",
        "begin",
        "query SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND COLUMN_NAME = ? "
        "['Settings', 'ScopeID']",
        "query SELECT Value FROM Settings WHERE Name = 'CurrentVersion' AND SettingsGroupID IS NULL AND ScopeID IS "
        "NULL",
        "commit",
        "autocommit",
    };
    EXPECT_EQ(expected, trace);
    const std::vector<std::string> log = DatabaseLog();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "DbVersion: 6.0"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Starting transaction CheckDbVersion"));
    // A nested start is logged but sends no second begin: the trace above has no begin inside
    // another.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Transaction already started"));

    connection->SetConnected(false);
    EXPECT_FALSE(connection->IsConnected());
}

TEST_F(SqlServerConnectionTest, MissingRightsCloseTheDatabaseWithTheirList)
{
    struct Case {
        std::vector<std::string> Permissions;
        std::vector<std::string> Denied;
        std::string Message;
    };
    // Rights are compared without regard to case: "select" in the second case counts as Select, so
    // Update, Insert and Delete remain. The missing ones are listed in the fixed order Select,
    // Update, Insert, Delete, then the denied procedures in the server's order, joined by commas
    // without blanks.
    for (const Case& c : std::vector<Case>{
             {{"SELECT", "INSERT", "UPDATE", "DELETE"}, {"dbo.SetSetting", "dbo.GetScopeSetting"},
              "Missing database permissions: EXECUTE ON dbo.SetSetting,EXECUTE ON dbo.GetScopeSetting"},
             {{"select", "CONNECT"}, {}, "Missing database permissions: Update,Insert,Delete"},
             {{}, {"dbo.GetSetting"}, "Missing database permissions: Select,Update,Insert,Delete,EXECUTE ON dbo.GetSetting"},
         }) {
        server.Permissions = c.Permissions;
        server.DeniedProcedures = c.Denied;
        std::unique_ptr<TDbConnection> opened = Create();
        try {
            opened->SetConnected(true);
            // ADD_FAILURE lets the remaining cases run; FAIL would leave the test at the first
            // one.
            ADD_FAILURE() << "opened: " << c.Message;
        } catch (const EObDbException& e) {
            EXPECT_EQ(c.Message, e.what());
        }
        EXPECT_FALSE(opened->IsConnected());
    }
}

TEST_F(SqlServerConnectionTest, TheSchemaVersionDecidesWhetherTheDatabaseOpens)
{
    struct Case {
        std::optional<std::string> Version;
        std::string Message;  // empty: it opens
    };
    // The version must be two numbers joined by one dot. "6" and "6.0.1" fail on the number of
    // parts, "6.x" on a part that is no number. A well-formed version is then compared with 6.0:
    // 7.0 is too high, 5.1 too low. An empty value and a missing row get the same message.
    for (const Case& c : std::vector<Case>{
             {"6.0", ""},
             {"6", "Unknown Db version format: 6"},
             {"6.0.1", "Unknown Db version format: 6.0.1"},
             {"6.x", "Invalid Db version: 6.x"},
             {"7.0", "The database version 7.0 is to new for this version of Orbenta"},
             {"5.1", "Please upgrade the database (5.1 ==>6.0)"},
             {"", "Please update the database"},
             {std::nullopt, "Please update the database"},
         }) {
        SCOPED_TRACE(c.Version.value_or("<no row>"));
        server.Version = c.Version;
        // Without this the search for Execute calls below would also see the calls of earlier
        // cases.
        server.ClearCalls();
        std::unique_ptr<TDbConnection> opened = Create();
        if (c.Message.empty()) {
            opened->SetConnected(true);
            EXPECT_TRUE(opened->IsConnected());
            continue;
        }
        try {
            opened->SetConnected(true);
            ADD_FAILURE() << "opened";
        } catch (const EObDbException& e) {
            EXPECT_EQ(c.Message, e.what());
        }
        EXPECT_FALSE(opened->IsConnected());
        // The version is only read: nothing is written back.
        for (const odbc::TRecordedOdbcCall& call : server.Session.Calls)
            EXPECT_NE(odbc::TRecordedOdbcCall::Kind::Execute, call.What) << call.Sql;
    }
}

TEST_F(SqlServerConnectionTest, ThePropertiesKeepTheFolderInMemoryAndTheDataVersionInTheDatabase)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    IntfPtr<IObDbProperties> properties = db.GetInterface<IObDbProperties>();
    ASSERT_TRUE(properties);
    EXPECT_FALSE(properties->HasExtPatID());
    EXPECT_TRUE(properties->SupportsMultiClinics());
    EXPECT_TRUE(properties->CanChangePatientID());
    properties->SetFilesRoot("/srv/practice");
    properties->SetVetDB(true);
    EXPECT_EQ("/srv/practice", properties->GetFilesRoot());
    EXPECT_TRUE(properties->GetVetDB());
    // The setters and getters above sent no statement, which proves that the folder and the flag
    // live in the connection object.
    EXPECT_TRUE(server.Session.Calls.empty());

    server.Answers = {{"select Value from Settings", Result({"Value"}, {{"3.120"}})}};
    EXPECT_EQ("3.120", properties->GetDataVersion());
    properties->SetDataVersion("3.121");
    // The write is third from the end because commit and autocommit follow it. With fewer than
    // three calls the unsigned index wraps to a huge number and at() throws instead of reading
    // outside the vector.
    const odbc::TRecordedOdbcCall& write = server.Session.Calls.at(server.Session.Calls.size() - 3);
    EXPECT_EQ(odbc::TRecordedOdbcCall::Kind::Execute, write.What);
    // The values in the order they are bound: the statement uses the name three times and the new
    // value twice.
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"ObDataVersion", "3.121", "ObDataVersion", "ObDataVersion", "3.121"}),
              write.Params);
}

TEST_F(SqlServerConnectionTest, AFailedLoginLeavesTheConnectionClosed)
{
    server.RefuseLogin = "[FreeTDS][SQL Server]Login failed for user 'orbenta'.";
    std::unique_ptr<TDbConnection> opened = Create();
    try {
        opened->SetConnected(true);
        FAIL() << "opened";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("Error connectting to SQL server DB: [FreeTDS][SQL Server]Login failed for user 'orbenta'.",
                     e.what());
    }
    EXPECT_FALSE(opened->IsConnected());
    // The refusal comes before the first statement, so neither rights nor version were queried.
    EXPECT_TRUE(server.Session.Calls.empty());
}

// A connection whose server certificate must be checked opens only where the driver checks it;
// the user's explicit trust or optional encryption open without the check.
TEST_F(SqlServerConnectionTest, AnUncheckedCertificateIsRefusedUnlessTheUserTrustsIt)
{
    struct Case {
        const char* Name;
        int32_t Encrypt;
        bool Trust;
        bool DriverChecks;
        bool Opens;
    };
    // The second case alone is refused: encryption is mandatory, the user does not trust the
    // certificate and the driver would not check it. The third and fourth keep the same driver
    // answer and change one setting each, which is enough to open.
    for (const Case& c : std::vector<Case>{
             {"checked by the driver", sseMandatory, false, true, true},
             {"the driver would not check", sseMandatory, false, false, false},
             {"trusted by the user", sseMandatory, true, false, true},
             {"optional encryption", sseOptional, false, false, true},
         }) {
        SCOPED_TRACE(c.Name);
        server.DriverChecksCertificates = c.DriverChecks;
        // Emptied per case, so that the check for an empty list below proves the refusal came
        // before any login.
        server.Opened.clear();
        IntfPtr<TMemStorage> storage = Configuration();
        storage->WriteInteger("SqlServerDac", "Encrypt", c.Encrypt);
        storage->WriteBool("SqlServerDac", "TrustServerCertificate", c.Trust);
        // Built through the registry instead of Create(), since the two entries just written must
        // be in the storage it loads from.
        std::unique_ptr<TDbConnection> opened = CreateDbConnection(*factories, "Ob3DbSqlServer", *storage);
        if (c.Opens) {
            opened->SetConnected(true);
            EXPECT_TRUE(opened->IsConnected());
            continue;
        }
        try {
            opened->SetConnected(true);
            ADD_FAILURE() << "opened";
        } catch (const EDbConnectionError& e) {
            EXPECT_STREQ("The SQL Server's certificate cannot be checked: the FreeTDS configuration names no "
                         "certificate authorities. Add \"ca file = system\" to the section [global] of "
                         "/etc/freetds/freetds.conf, or choose \"Trust server certificate\"",
                         e.what());
        }
        EXPECT_FALSE(opened->IsConnected());
        EXPECT_TRUE(server.Opened.empty());
    }
    // The driver is asked about the server's host, without the instance.
    EXPECT_EQ("db.example", server.CertificateHostsAsked.at(0));
}

TEST_F(SqlServerConnectionTest, SettingsOfAnotherBackendAreRefused)
{
    std::unique_ptr<TDbConnection> opened = Create();
    // Replaces the settings Create() loaded with those of another backend. This call accepts them;
    // the mismatch shows when the connection is activated.
    opened->SetSettings(TObjectSettings::Create<TFirebirdDbSettings>(nullptr).release(), true);
    try {
        opened->SetActive(true);
        FAIL() << "opened";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("SqlServerDacDb.Connect: Settings not loaded", e.what());
    }
    EXPECT_TRUE(server.Opened.empty());
}

TEST_F(SqlServerConnectionTest, OnlyTheOutermostLevelEndsTheServerTransaction)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    db.StartTransaction("First", TDbAccess::ReadWrite);
    db.StartTransaction("Second", TDbAccess::ReadWrite);
    EXPECT_EQ(2, db.TransactionDepth());
    // Takes the depth from 2 to 1 and sends nothing; the next Commit takes it to 0 and reaches the
    // server.
    db.Commit();
    EXPECT_EQ((std::vector<std::string>{"begin"}), server.Trace());
    db.Commit();
    EXPECT_EQ((std::vector<std::string>{"begin", "commit", "autocommit"}), server.Trace());
    EXPECT_FALSE(db.InTransaction());

    server.ClearCalls();
    db.StartTransaction("Outer", TDbAccess::ReadWrite);
    db.StartTransaction("Inner", TDbAccess::ReadWrite);
    // An inner Rollback just lowers the depth. It neither undoes work on the server nor dooms the
    // outer level: the Commit that follows is sent as a commit.
    db.Rollback();
    db.Commit();
    EXPECT_EQ((std::vector<std::string>{"begin", "commit", "autocommit"}), server.Trace());

    server.ClearCalls();
    db.Commit();  // at depth 0: nothing
    EXPECT_TRUE(server.Trace().empty());

    // A level started while the database is closed opens it first.
    db.SetConnected(false);
    server.ClearCalls();
    db.StartTransaction("Reopen", TDbAccess::ReadWrite);
    EXPECT_TRUE(db.IsConnected());
    db.Rollback();
    // This reopening puts no rights or version queries into the trace, so begin is its first
    // entry.
    EXPECT_EQ((std::vector<std::string>{"begin", "rollback", "autocommit"}), server.Trace());
}

}  // namespace
}  // namespace orbenta::mssqltest
