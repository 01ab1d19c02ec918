// The SQL Server scripts on a real server, when one is named: ORBENTA_TEST_MSSQL holds an ODBC
// data source (FreeTDS), ORBENTA_TEST_MSSQL_USER and ORBENTA_TEST_MSSQL_PASSWORD its login (none:
// integrated login) and ORBENTA_TEST_MSSQL_FOLDER the server's data folder (default
// "/var/opt/mssql/data"). Without a data source the tests are skipped. Each test makes a
// database of its own and drops it.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "installers/db_setup/DbMsSqlParams.h"
#include "installers/db_setup/DbUpgradeRun.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"
#include "storage/odbc/OdbcConnection.h"
#include "storage/odbc/tests/TestSqlServer.h"

namespace orbenta {
namespace {

// Runs database creation, stored procedures and the update against a live server, in a database
// whose random name is made in SetUp. Params gives the installer code a session factory that leads
// back to Open, so the code under test and the checks use the same server and login. The test
// builds on its own earlier rows: the settings, log and clinic checks need the database created
// first, and the refused second creation is checked against the clinic row. TearDown drops the
// database by name, even when the test has failed midway.
class MsSqlServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, but TearDown still runs. It then finds name
        // empty and returns.
        if (odbc::TestSqlServerDataSource().empty()) GTEST_SKIP() << "no SQL Server named in ORBENTA_TEST_MSSQL";
        testing_support::ActivateEnglishGlobTexts();
        std::string guid = TGUID::NewGuid().ToString();
        std::string suffix;
        for (const char c : guid)
            if (std::isxdigit(static_cast<unsigned char>(c))) suffix += c;
        // Keeps hexadecimal digits only, so no brace or dash gets into the name, and takes the
        // first 12: "OrbentaTest_" and 12 digits make 24 characters.
        name = "OrbentaTest_" + suffix.substr(0, 12);
    }
    void TearDown() override
    {
        if (name.empty() || odbc::TestSqlServerDataSource().empty()) return;
        try {
            // Connects without naming the test database, since SQL Server refuses to drop a
            // database that is in use. DROP DATABASE takes no parameter for the name, hence the
            // built statement with QUOTENAME. The IF EXISTS covers a test that failed before
            // creating anything.
            Open(false)->Execute("DECLARE @name sysname = ?; DECLARE @drop nvarchar(max) = N'DROP DATABASE ' + "
                                 "QUOTENAME(@name); IF EXISTS (SELECT 1 FROM sys.databases WHERE name = @name) EXEC (@drop)",
                                 {name});
        } catch (const std::exception& e) {
            // The exception is turned into a test failure, so the line that switches the global
            // language manager off is still reached.
            ADD_FAILURE() << "cannot drop " << name << ": " << e.what();
        }
        GlobalLangManager->SetActive(false);
    }
    std::unique_ptr<odbc::IOdbcSession> Open(bool WithDatabase)
    {
        return std::make_unique<odbc::TOdbcConnection>(odbc::TestSqlServerParams(WithDatabase ? name : ""));
    }
    TDbMsSqlParams Params()
    {
        TDbMsSqlParams params(*GlobalLangManager);
        params.DatabaseName = name;
        params.DatabaseFolder = odbc::TestEnvOr("ORBENTA_TEST_MSSQL_FOLDER", "/var/opt/mssql/data");
        // Only whether Connect names a database is used; server and login come from the test
        // settings. The lambda holds this, so the parameters must not outlive the fixture.
        params.OpenSession = [this](const odbc::TOdbcConnectParams& Connect) { return Open(!Connect.Database.empty()); };
        return params;
    }
    std::set<std::string> Names(odbc::IOdbcSession& Session, const std::string& Select)
    {
        std::set<std::string> names;
        // A NULL becomes "<null>", so it shows up in a comparison instead of being lost. The set
        // makes row order and duplicates irrelevant.
        for (const auto& row : Session.Query(Select).Rows) names.insert(row.at(0).value_or("<null>"));
        return names;
    }

    std::string name;
};

TEST_F(MsSqlServerTest, ANewDatabaseHasTheSchemaItsVersionAndWorkingProcedures)
{
    TDbMsSqlParams params = Params();
    params.NumberOfDataFiles = 3;
    params.DataFileMaximum = 2;
    params.CreateDatabase();
    // Being local to the test body, this session is closed before TearDown drops the database.
    const auto session = Open(true);

    EXPECT_EQ(Names(*session, "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE'"),
              (std::set<std::string>{"Clinics", "ImageBitmaps", "ImageInfo", "LogItems", "LogMessages", "MxAssignments",
                                     "MxButtonSetItems", "MxButtonSets", "MxCombinationConnections", "MxCombinations",
                                     "MxDeviceConnections", "Patients", "PrintProfData", "PrintProfList", "Settings",
                                     "SettingsGroups", "SettingsScopes", "WorkstationPatients", "Workstations"}));
    // sys.indexes also has a row without a name for a table that has no clustered index; the name
    // condition leaves those out.
    EXPECT_EQ(Names(*session, "SELECT name FROM sys.indexes WHERE name IS NOT NULL AND OBJECTPROPERTY(object_id, "
                              "'IsUserTable') = 1"),
              (std::set<std::string>{"PK_Clinics", "PK_Patients", "PK_Images", "PK_ImageBitmaps", "PK_Workstations",
                                     "PK_WorkstationPatients", "PK_Settings", "PK_SettingsGroups", "PK_SettingsScopes",
                                     "PK_LogItems", "PK_LogMessages", "PK_MxAssigments", "PK_MxButtonSetItems_1",
                                     "PK_MxCombinationConnections", "PK_MxCombinations", "PK_DeviceConnections",
                                     "IX_NC_ASSIGNMENTS", "INDEX_GROUP_NAME_SCOPE", "Index_LocComClntUsr",
                                     "IX_NC_WORKSTATIONNAME", "LogMessages_time"}));
    // Type 0 stands for data files, so the transaction log file is not listed. The three names
    // follow from NumberOfDataFiles = 3.
    EXPECT_EQ(Names(*session, "SELECT name FROM sys.database_files WHERE type = 0"),
              (std::set<std::string>{name + "_1_data", name + "_2_data", name + "_3_data"}));
    EXPECT_EQ(session->Query("SELECT Value FROM Settings WHERE Name = 'CurrentVersion' AND ScopeID IS NULL AND "
                             "SettingsGroupID IS NULL")
                  .FirstValue("Value"),
              "6.0");

    // Variable scope: the location's value for its location, the value for everybody elsewhere.
    const std::string set = "EXEC SetSetting ?, ?, 7, 16, ?, 'PC1', NULL, NULL";
    const std::string get = "EXEC GetSetting 'Key', 7, 16, ?, 'PC1', NULL, NULL";
    // The third parameter is the location; std::nullopt sends NULL, which stores the value for
    // everybody.
    session->Execute(set, {"Key", "everybody", std::nullopt});
    // Both inserts must go in one batch, because SCOPE_IDENTITY() gives the key of the scope row
    // inserted just before it in the same scope.
    session->Execute("INSERT INTO SettingsScopes (LocationID) VALUES ('A'); INSERT INTO Settings (SettingsGroupID, "
                     "ScopeID, Name, Value) VALUES (7, SCOPE_IDENTITY(), 'Key', 'location A')");
    EXPECT_EQ(session->Query(get, {"A"}).FirstValue("Value"), "location A");
    // B has no value of its own yet, so the general one is found. After the next SetSetting it
    // gets "for B", while A keeps its own value.
    EXPECT_EQ(session->Query(get, {"B"}).FirstValue("Value"), "everybody");
    session->Execute(set, {"Key", "for B", "B"});
    EXPECT_EQ(session->Query(get, {"B"}).FirstValue("Value"), "for B");
    EXPECT_EQ(session->Query(get, {"A"}).FirstValue("Value"), "location A");

    // The log keeps a repeated user once.
    for (int i = 0; i < 2; ++i)
        session->Execute("EXEC InsertLogMessage 1, 0, '', '', 0, '6.0', '', 'PC1', 'bob', '', '', 0, N'text', N'', 1, N''");
    // Two identical calls leave one LogItems row of type 1 but two messages, which the view still
    // shows with the user's name.
    EXPECT_EQ(session->Query("SELECT COUNT(*) AS n FROM LogItems WHERE ItemType = 1").FirstValue("n"), "1");
    EXPECT_EQ(session->Query("SELECT COUNT(*) AS n FROM SelectLogMessages WHERE UserName = 'bob' AND LinkUser IS NULL")
                  .FirstValue("n"),
              "2");

    session->Execute("INSERT INTO Clinics (ClinicID, PatientCounter) VALUES (1, 41)");
    // The procedure raises the stored counter and returns the new value: 41 gives 42, and the
    // second call gives 43.
    EXPECT_EQ(session->Query("EXEC GetNextPatientId 1").FirstValue("NextPatientID"), "42");
    EXPECT_EQ(session->Query("EXEC GetNextPatientId 1").FirstValue("NextPatientID"), "43");

    // A second creation of the same name is refused and leaves the database.
    EXPECT_EQ(testing_support::MessageOf([&] { Params().CreateDatabase(); }),
              "Error creating database\r\n\r\nDatabase '" + name + "' already exists");
    // The clinic row inserted above is still the only one, so the refused creation has not
    // replaced the database.
    EXPECT_EQ(Open(true)->Query("SELECT COUNT(*) AS n FROM Clinics").FirstValue("n"), "1");

    // The current database needs no step.
    TStringList lines;
    TScriptOutputStrings protocol(lines);
    // The stored version is already the current one, so the update succeeds and reports the same
    // number as old and new.
    EXPECT_TRUE(Params().Update(protocol));
    EXPECT_EQ(testing_support::Items(lines), (std::vector<std::string>{"OLDVER=6.0", "NEWVER=6.0"}));
}

}  // namespace
}  // namespace orbenta
