// Creating a Firebird database with the installer's parameters, on the embedded engine and on a
// private Firebird server of the test: the schema, the users and their rights as isql-fb sees
// them, the refusal to create over an existing file, and the passwords kept for the program.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/db_setup/DbFirebirdParams.h"
#include "installers/db_setup/tests/FbInstallTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbTestServer.h"

namespace orbenta {
namespace {

using dbsetuptest::TIsqlLogin;

std::string FileBytes(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A statement as a user: inserting and reading a clinic and a patient, through the triggers and
// procedures a program uses.
const std::string kApplicationWork =
    "INSERT INTO CLINIC (CLINICID, CLINICNAME) VALUES (7, 'North');\n"
    "INSERT INTO PATIENT (CLINICID, PATIENTLINK, LAST_NAME) VALUES (7, '', 'Berg');\n"
    "EXECUTE PROCEDURE P_SETSETTING 'Colour', 'blue', 3, 0, NULL, NULL, NULL, NULL;\n"
    "SELECT P.LAST_NAME, P.PATIENTLINK, (SELECT SETTINGSVALUE FROM P_GETSETTING('Colour', 3, 0, NULL, NULL, NULL, NULL)) "
    "FROM PATIENT P;\n";

class DbFirebirdParamsTest : public dbsetuptest::FbInstallerTest {
protected:
    // What the script files of the runs left in the private temporary folder.
    std::vector<std::string> LeftScripts() const
    {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(temp.PathOf("cache/Orbenta/tmp"), ec))
            left.push_back(e.path().filename().string());
        return left;
    }
};

TEST_F(DbFirebirdParamsTest, ANewEmbeddedDatabaseHasTheCurrentVersionAndTheUsersTheirRights)
{
    const std::string file = temp.PathOf("new.fdb");
    TDbFirebirdParams params = Params(file);
    params.CreateDatabase();
    EXPECT_TRUE(params.Exists());

    EXPECT_EQ("1.6", dbsetuptest::StoredFbVersion({file}));
    // The application user works as a program does: its rows come back, numbered by the triggers.
    EXPECT_EQ(std::vector<std::string>{"Berg|v1|blue"}, dbsetuptest::IsqlSelect({file, "ORBENTA"}, kApplicationWork));
    // The backup user may alter and drop the database, and nothing else.
    EXPECT_EQ((std::vector<std::string>{"L|SQL$DATABASE", "O|SQL$DATABASE"}),
              dbsetuptest::IsqlSelect({file}, "SELECT TRIM(RDB$PRIVILEGE), TRIM(RDB$RELATION_NAME) FROM "
                                              "RDB$USER_PRIVILEGES WHERE RDB$USER = 'BACKUP' ORDER BY 1;"));
    for (const char* statement : {"SELECT COUNT(*) FROM PATIENT;", "INSERT INTO CLINIC (CLINICID) VALUES (8);",
                                         "SELECT COUNT(*) FROM V_SELECTLOGMESSAGES;"}) {
        const dbsetuptest::TIsqlOutcome outcome = dbsetuptest::IsqlRun({file, "BACKUP"}, statement);
        EXPECT_FALSE(outcome.Ok) << statement;
        EXPECT_NE(std::string::npos, outcome.Output.find("no permission")) << outcome.Output;
    }
    EXPECT_TRUE(LeftScripts().empty());
}

TEST_F(DbFirebirdParamsTest, CreatingOverAnExistingFileIsRefusedAndLeavesItAsItWas)
{
    const std::string database = temp.PathOf("kept.fdb");
    dbsetuptest::CreateFbDatabaseOfVersion(database, "1.5");
    const std::string notDatabase = temp.WriteFile("notes.fdb", "not a database\n" + std::string(9000, 'x'));
    for (const std::string& file : {database, notDatabase}) {
        SCOPED_TRACE(file);
        const size_t before = std::hash<std::string>{}(FileBytes(file));
        TDbFirebirdParams params = Params(file);
        try {
            params.CreateDatabase();
            ADD_FAILURE() << "created";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string("Error creating database\r\n\r\ndatabase already exists"), e.what());
        }
        EXPECT_EQ(before, std::hash<std::string>{}(FileBytes(file)));
    }
    EXPECT_EQ("1.5", dbsetuptest::StoredFbVersion({database}));

    // Asked directly, a file that is no database is no answer either way.
    TDbFirebirdParams params = Params(notDatabase);
    try {
        params.Exists();
        ADD_FAILURE() << "answered";
    } catch (const std::exception& e) {
        EXPECT_EQ(0u, std::string(e.what()).rfind("Error detecting database existence: ", 0)) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find("\r\n\r\nErrornumber: ")) << e.what();
    }
    EXPECT_FALSE(Params(temp.PathOf("none.fdb")).Exists());
}

TEST_F(DbFirebirdParamsTest, AFailedCreationLeavesNoDatabaseBehind)
{
    struct TCase {
        std::string Name;
        std::string Tool;     // the script tool
        std::string AppUser;
        std::string Message;  // what the failure says after "Error creating database" and a blank line
    };
    const std::vector<TCase> cases = {
        {"no script tool", temp.PathOf("missing/isql-fb"), "", "The Firebird script tool " + temp.PathOf("missing/isql-fb") + " failed"},
        {"a user name that would break the script", OB_ISQL_FB, "Orbenta\nDROP DATABASE", "The application user must not hold control characters"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = temp.PathOf("failed.fdb");
        TDbFirebirdParams params = Params(file);
        params.ToolProgram = c.Tool;
        params.AppUser = c.AppUser;
        try {
            params.CreateDatabase();
            ADD_FAILURE() << "created";
        } catch (const std::exception& e) {
            EXPECT_EQ("Error creating database\r\n\r\n" + c.Message, e.what());
        }
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(DbFirebirdParamsTest, ADatabaseFileMustBeALocalPath)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Please specify the database file that should be created.\r\nThis must be a local path on the Firebird "
             "server computer."},
        {"\\\\archive\\data\\orbenta.fdb",
         "The database file '\\\\archive\\data\\orbenta.fdb' is a network path.\r\n\r\nPlease specify a local path on "
         "the Firebird server computer."},
    };
    for (const auto& [file, message] : cases) {
        TDbFirebirdParams params = Params(file);
        try {
            params.CreateDatabase();
            ADD_FAILURE() << "created " << file;
        } catch (const std::exception& e) {
            EXPECT_EQ(message, e.what());
        }
    }
}

class DbFirebirdParamsOnServerTest : public DbFirebirdParamsTest {
protected:
    void SetUp() override
    {
        if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        DbFirebirdParamsTest::SetUp();
        server = std::make_unique<fbtest::TFbTestServer>();
        server->Start();
    }
    TDbFirebirdParams ServerParams(const std::string& Name)
    {
        TDbFirebirdParams params = Params(server->DataFolder() + "/" + Name);
        params.Server = server->Server();
        params.AdminPassword = server->Password();
        return params;
    }
    TIsqlLogin Login(const TDbFirebirdParams& Params, const std::string& User, const std::string& Password) const
    {
        return {server->Server() + ":" + Params.DatabaseFile, User, Password};
    }
    // The database settings the program reads from the server folder.
    TFirebirdDbSettings StoredSettings() const
    {
        TFirebirdDbSettings settings(nullptr);
        TMemIniFile ini(temp.PathOf("server/Config/StorageEngine.ini"));
        settings.Server = ini.ReadString("FirebirdDb", "Server", "");
        settings.User = ini.ReadString("FirebirdDb", "User", "");
        settings.Password = DecryptStoredDbPassword(ini.ReadString("FirebirdDb", "PasswordEnc", ""));
        settings.DbFilename = ini.ReadString("FirebirdDb", "DbFilename", "");
        return settings;
    }

    std::unique_ptr<fbtest::TFbTestServer> server;
};

TEST_F(DbFirebirdParamsOnServerTest, TheUsersLogInWithTheInstallationsOwnPasswords)
{
    // The tool records its arguments, so that the test sees what every user of the computer could.
    const std::string arguments = temp.PathOf("arguments.txt");
    const std::string tool = temp.WriteFile("isql-recording", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + arguments +
                                                                  "'\nexec '" OB_ISQL_FB "' \"$@\"\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    TDbFirebirdParams params = ServerParams("new.fdb");
    params.ToolProgram = tool;
    params.CreateDatabase();
    params.SaveStorageConfiguration();

    const std::string storage = temp.PathOf("server/Config/StorageEngine.ini");
    struct stat info {};
    ASSERT_EQ(0, ::stat(storage.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_EQ("Ob3Firebird", TMemIniFile(storage).ReadString("Dbase", "DentistDbType", ""));
    const TFirebirdDbSettings stored = StoredSettings();
    EXPECT_EQ(server->Server(), stored.Server);
    EXPECT_EQ(params.DatabaseFile, stored.DbFilename);
    EXPECT_EQ("Orbenta", stored.User);
    const std::string appPassword = params.ApplicationPassword();
    const std::string backupPassword = params.BackupUserPassword();
    EXPECT_EQ(appPassword, stored.Password);
    EXPECT_EQ(24u, appPassword.size());
    EXPECT_NE(appPassword, backupPassword);
    const std::string file = FileBytes(storage);
    for (const std::string& secret : {appPassword, backupPassword, server->Password()})
        EXPECT_EQ(std::string::npos, file.find(secret));
    // No password was on a command line, and no script file stays.
    const std::string seen = FileBytes(arguments);
    EXPECT_NE(std::string::npos, seen.find(params.DatabaseFile));
    for (const std::string& secret : {appPassword, backupPassword, server->Password()})
        EXPECT_EQ(std::string::npos, seen.find(secret));
    EXPECT_TRUE(LeftScripts().empty());

    EXPECT_EQ("1.6", dbsetuptest::StoredFbVersion(Login(params, "SYSDBA", server->Password())));
    EXPECT_EQ(std::vector<std::string>{"Berg|v1|blue"},
              dbsetuptest::IsqlSelect(Login(params, "Orbenta", appPassword), kApplicationWork));
    const dbsetuptest::TIsqlOutcome wrong = dbsetuptest::IsqlRun(Login(params, "Orbenta", appPassword + "x"), "");
    EXPECT_FALSE(wrong.Ok);
    // The backup user reads no table but may make a database of its own.
    const dbsetuptest::TIsqlOutcome reading =
        dbsetuptest::IsqlRun(Login(params, "Backup", backupPassword), "SELECT COUNT(*) FROM PATIENT;");
    EXPECT_FALSE(reading.Ok);
    EXPECT_NE(std::string::npos, reading.Output.find("no permission")) << reading.Output;
    const testing_support::TToolResult made = testing_support::RunToolCapture(
        {OB_ISQL_FB, "-q", "-bail"}, "CREATE DATABASE '" + server->Server() + ":" + server->DataFolder() +
                                         "/backup.fdb' USER 'Backup' PASSWORD '" + backupPassword + "';\n");
    EXPECT_EQ(0, made.ExitCode) << made.Output;
    EXPECT_TRUE(std::filesystem::exists(server->DataFolder() + "/backup.fdb"));

    // A later run of the installer upgrades the database and keeps the passwords the program has.
    TDbFirebirdParams later = ServerParams("new.fdb");
    TStringList lines;
    TScriptOutputStrings protocol(lines);
    EXPECT_TRUE(later.Update(protocol));
    EXPECT_EQ((std::vector<std::string>{"OLDVER=1.6", "NEWVER=1.6"}), dbsetuptest::LinesOf(lines));
    EXPECT_EQ(std::vector<std::string>{"Berg|v1|blue"},
              dbsetuptest::IsqlSelect(Login(params, "Orbenta", appPassword), "SELECT LAST_NAME, PATIENTLINK, "
                                                                             "'blue' FROM PATIENT;"));

    // Nor does a server database get created over: its rows stay.
    try {
        later.CreateDatabase();
        ADD_FAILURE() << "created";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string("Error creating database\r\n\r\ndatabase already exists"), e.what());
    }
    EXPECT_EQ(std::vector<std::string>{"Berg"},
              dbsetuptest::IsqlSelect(Login(params, "SYSDBA", server->Password()), "SELECT LAST_NAME FROM PATIENT;"));
}

// An older release kept no password in the configuration; the practice's programs log in with the
// one their user has. An upgrade changes no password, and a user that is missing gets one that the
// configuration then keeps.
TEST_F(DbFirebirdParamsOnServerTest, AnUpgradeKeepsThePasswordsOfTheUsersThatExist)
{
    TDbFirebirdParams made = ServerParams("older.fdb");
    made.AppPassword = "Practice-own-1";
    made.BackupPassword = "Backup-own-2";
    made.CreateDatabase();
    ASSERT_TRUE(dbsetuptest::IsqlRun(Login(made, "SYSDBA", server->Password()), "DROP USER BACKUP;").Ok);
    const std::string storage = temp.PathOf("server/Config/StorageEngine.ini");
    std::filesystem::create_directories(std::filesystem::path(storage).parent_path());
    {
        TMemIniFile ini(storage);
        ini.WriteString("Dbase", "DentistDbType", "Ob3Firebird");
        ini.WriteString("FirebirdDb", "Server", made.Server);
        ini.WriteString("FirebirdDb", "User", "Orbenta");
        ini.WriteString("FirebirdDb", "DbFilename", made.DatabaseFile);
        ini.UpdateFile();
    }

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        TDbFirebirdParams later = ServerParams("older.fdb");
        TStringList lines;
        TScriptOutputStrings protocol(lines);
        EXPECT_TRUE(later.Update(protocol)) << lines.Text();
        EXPECT_EQ(std::vector<std::string>{"Berg|v1|blue"},
                  dbsetuptest::IsqlSelect(Login(made, "Orbenta", "Practice-own-1"),
                                          run == 1 ? kApplicationWork : "SELECT LAST_NAME, PATIENTLINK, 'blue' FROM PATIENT;"));
    }
    TMemIniFile ini(storage);
    EXPECT_EQ("", ini.ReadString("FirebirdDb", "PasswordEnc", ""));
    const std::string backupPassword = DecryptStoredDbPassword(ini.ReadString("FirebirdDb", "BackupPasswordEnc", ""));
    ASSERT_EQ(24u, backupPassword.size());
    const testing_support::TToolResult backup = testing_support::RunToolCapture(
        {OB_ISQL_FB, "-q", "-bail"}, "CREATE DATABASE '" + server->Server() + ":" + server->DataFolder() +
                                         "/older-backup.fdb' USER 'Backup' PASSWORD '" + backupPassword + "';\n");
    EXPECT_EQ(0, backup.ExitCode) << backup.Output;
}

// A password is text of the grant script, never a part of its statements.
TEST_F(DbFirebirdParamsOnServerTest, QuotesInAPasswordStayPartOfThePassword)
{
    TDbFirebirdParams params = ServerParams("quoted.fdb");
    params.AppPassword = "it's \"x\"'; DROP USER SYSDBA; --";
    params.CreateDatabase();
    EXPECT_EQ(std::vector<std::string>{"Berg|v1|blue"},
              dbsetuptest::IsqlSelect(Login(params, "Orbenta", params.AppPassword), kApplicationWork));
    EXPECT_EQ("1.6", dbsetuptest::StoredFbVersion(Login(params, "SYSDBA", server->Password())));
}

}  // namespace
}  // namespace orbenta
