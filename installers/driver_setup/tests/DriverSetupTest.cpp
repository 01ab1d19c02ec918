// The client dependency installer: the components each database kind needs, its command line, its
// silent runs with stand-ins of the package tools (installing, failing, with nothing to do), the
// real program run as a user who is not root, and the wizard offscreen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "installers/DbSetupTool/DbSetupApp.h"
#include "installers/DbSetupTool/tests/FakePackageTools.h"
#include "installers/DbSetupTool/tests/ProgramUser.h"
#include "installers/driver_setup/ClientDependencyInstaller.h"
#include "installers/driver_setup/CommandLinePars.h"
#include "installers/driver_setup/DriverSetupProgram.h"
#include "installers/driver_setup/SetupForm.h"
#include "installers/db_setup/tests/FbInstallTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::TFakePackageTools;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WriteWholeFile;
using D = TObClientDependency;

// The engine with its log lines kept.
class TRecordingInstaller : public TObClientDependencyInstaller {
public:
    using TObClientDependencyInstaller::TObClientDependencyInstaller;
    // Kept in the order written, so that a test can compare a whole run at once. Lines of the
    // CreateFrom calls arrive here too, since these are called on the finished object, when the
    // override is in force.
    std::vector<std::string> Lines;

protected:
    void WriteLogLine(const std::string& Line) override { Lines.push_back(Line); }
};

class DriverSetupTest : public ::testing::Test {
protected:
    // Runs once, before the first test of this fixture: Qt needs its application object before any
    // widget is made, and the wizard tests make widgets.
    static void SetUpTestSuite()
    {
        orbenta::testing::TestApp();
        StartDbSetupTool();
    }
    void SetUp() override
    {
        fs::create_directories(temp.PathOf("shared"));
        fs::create_directories(temp.PathOf("tmp"));
        environment.Tools = fake.Tools(true);
        // Both the default log and the engine's error file end up here, because RunDriverSetup
        // also hands this folder to the engine as its LogFolder.
        environment.TempFolder = temp.PathOf("tmp");
        // Each box is kept as "caption: text" and answered with OK at once, so that no test waits
        // for a user.
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Caption + ": " + Request.Text);
            return TModalResult(mrOk);
        });
    }
    // The provider set in SetUp captures this fixture, so it has to be replaced before the fixture
    // is gone.
    void TearDown() override { SetMessageDialogProvider(previousDialogs); }

    // The shared folder's storage settings naming Kind, followed by Backend (the backend's own
    // sections); no Kind: no file at all.
    void StorageKind(const std::optional<std::string>& Kind, const std::string& Backend = {})
    {
        // The whole folder goes first, so that a row never reads the settings of the row before
        // it.
        fs::remove_all(temp.PathOf("shared/Config"));
        if (!Kind) return;
        fs::create_directories(temp.PathOf("shared/Config"));
        // An empty Kind still writes the file, with nothing after "DentistDbType=". That is a
        // different case from no Kind, where no file exists.
        WriteWholeFile(temp.PathOf("shared/Config/StorageEngine.ini"),
                       "[Dbase]\r\nDentistDbType=" + *Kind + "\r\n" + Backend);
    }
    // The default log, named after ProgramName's default value. Tests that pass -Log read their
    // own file instead.
    std::string Log() const { return ReadWholeFile(temp.PathOf("tmp/DbDriverSetupTool.log")); }

    // Has to stay the first of these members: config and fake are built from its paths. Members
    // are destroyed in reverse order, so the folder also goes after them.
    TTempFolder temp{"driver-setup"};
    // Turns the user's configuration folder to a place inside the test's own, so that a program
    // ini of whoever runs the tests is not found.
    TScopedEnv config{"XDG_CONFIG_HOME", temp.PathOf("config")};
    TFakePackageTools fake{temp.PathOf("tools")};
    TDriverSetupEnvironment environment;
    std::vector<std::string> boxes;
    TMessageDialogProvider previousDialogs;
};

// Each row sets the package state and the settings file anew, lets the engine read the shared
// folder and compares what it found. ToInstall is what is required less what is present: an SQL
// Server kind with libodbc2 present requires both components and still has to install
// dpMsSqlOdbcDriver.
TEST_F(DriverSetupTest, TheRequiredComponentsFollowTheDatabaseKind)
{
    struct TCase {
        std::optional<std::string> Kind;
        std::string Backend;  // the backend's sections
        std::vector<std::string> Present;
        TObClientDependencies Required;
        TObClientDependencies ToInstall;
    };
    // Every SQL Server provider of the settings reaches the server through unixODBC and FreeTDS
    // here, also "SQLOLEDB", which needed nothing beyond the operating system where it came with it.
    const TObClientDependencies sqlServer = {D::dpOdbcManager, D::dpMsSqlOdbcDriver};
    // Makes one backend section: provider("SqlServerDac", "Auto") gives "[SqlServerDac]", a
    // DataSource line and "Provider=Auto". The kind with ExtImgs has its settings in a section of
    // its own, hence the section parameter.
    const auto provider = [](const char* Section, const char* Provider) {
        return std::string("[") + Section + "]\r\nDataSource=db\\main\r\nProvider=" + Provider + "\r\n";
    };
    // No settings file and an empty kind both require the same component as Ob3DbParadox. Ob3XDB
    // requires nothing and raises no error at this point. The SQL Server rows differ in provider
    // and in the packages present, but not in what they require.
    const std::vector<TCase> cases = {
        {std::nullopt, "", {}, {D::dpPdxClient}, {D::dpPdxClient}},
        {"", "", {}, {D::dpPdxClient}, {D::dpPdxClient}},
        {"Ob3DbParadox", "", {"pxlib1"}, {D::dpPdxClient}, {}},
        {"Ob3DbSqlServer", "", {}, sqlServer, sqlServer},
        {"Ob3DbSqlServer", provider("SqlServerDac", "Auto"), {}, sqlServer, sqlServer},
        {"Ob3DbSqlServer", provider("SqlServerDac", "SQLOLEDB"), {}, sqlServer, sqlServer},
        {"Ob3DbSqlServer", provider("SqlServerDac", "NativeClient"), {"libodbc2"}, sqlServer, {D::dpMsSqlOdbcDriver}},
        {"Ob3DbSqlServer", provider("SqlServerDac", "MSOLEDBSQL"), {}, sqlServer, sqlServer},
        {"Ob3DbSqlServer", provider("SqlServerDac", "MSOLEDBSQL19"), {"libodbc2", "tdsodbc"}, sqlServer, {}},
        {"Ob3DbSqlServerExtImgs", provider("SqlServerDacExtImgs", "MSOLEDBSQL"), {"tdsodbc"}, sqlServer,
         {D::dpOdbcManager}},
        {"Ob3Firebird", "", {"libodbc2"}, {D::dpFbClient}, {D::dpFbClient}},
        {"Ob3FirebirdExtImgs", "", {"libfbclient2"}, {D::dpFbClient}, {}},
        {"Ob3XDB", "", {}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind.value_or("<no file>") + " " + c.Backend);
        for (const D dependency : AllClientDependencies) fake.Uninstalled(ClientDependencyPackage(dependency));
        for (const std::string& package : c.Present) fake.Installed(package);
        StorageKind(c.Kind, c.Backend);
        const TPackageTools tools = fake.Tools();
        TRecordingInstaller installer(tools);
        installer.CreateFromSharedFolder(temp.PathOf("shared"));
        // A missing settings file reads as an empty kind.
        EXPECT_EQ(c.Kind.value_or(""), installer.DatabaseKind());
        EXPECT_EQ(c.Required, installer.Required());
        EXPECT_EQ(c.ToInstall, installer.ToInstall());
        // Present also counts components the kind does not need: the Ob3Firebird row has libodbc2
        // installed and expects one present component, while the Firebird client is still to be
        // installed.
        EXPECT_EQ(c.Present.size(), installer.Present().size());
    }
}

// The main program's ini names the shared folder; what is wrong about either place is its own error.
TEST_F(DriverSetupTest, TheProgramIniNamesTheSharedFolderAndEachWrongPlaceHasItsMessage)
{
    // This kind lets the rows without an error prove that the right folder was read: its only
    // required component is dpFbClient, which is checked at the end of the loop.
    StorageKind("Ob3Firebird");
    const TPackageTools tools = fake.Tools();
    struct TCase {
        std::string Ini;  // "<none>": no ini
        std::string Folder;
        std::string Error;  // empty: none
        // True when the error has to come as EObExeDir, which is about the program's place, false
        // for ESharedFolder. It is not looked at in rows without an error.
        bool ProgramError;
    };
    const std::string shared = temp.PathOf("shared");
    // DbServerFolder wins wherever the ini has it, even when it is empty: the third row has a good
    // DentistDbAlias and still expects "Shared folder empty". The alias counts only when the other
    // key is absent, as in the second row.
    const std::vector<TCase> cases = {
        {"[Dbase]\nDbServerFolder=" + shared + "\n", temp.PathOf("program"), "", false},
        {"[Dbase]\nDentistDbAlias=" + shared + "\n", temp.PathOf("program"), "", false},
        {"[Dbase]\nDbServerFolder=\nDentistDbAlias=" + shared + "\n", temp.PathOf("program"), "Shared folder empty", false},
        {"[Dbase]\nDbServerFolder=" + temp.PathOf("gone") + "\n", temp.PathOf("program"),
         "Shared folder does not exist: " + temp.PathOf("gone"), false},
        {"<none>", temp.PathOf("program"), "Main Orbenta inifile does not exist", true},
        {"<none>", temp.PathOf("nowhere"), "Orbenta program folder does not exist: " + temp.PathOf("nowhere"), true},
        // Without a folder, the user's own program ini, which there is not.
        {"<none>", "", "No Orbenta installation detected", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ini + " / " + c.Folder);
        // Made again for each row, so that an ini from the row before cannot stand in for a
        // missing one. The folders "gone" and "nowhere" are never created.
        fs::remove_all(temp.PathOf("program"));
        fs::create_directories(temp.PathOf("program"));
        if (c.Ini != "<none>") WriteWholeFile(temp.PathOf("program/Orbenta.ini"), c.Ini);
        TRecordingInstaller installer(tools);
        std::string error;
        bool programError = false;
        try {
            installer.CreateFromProgramFolder(c.Folder);
        } catch (const EObExeDir& e) {
            error = e.what();
            programError = true;
        } catch (const ESharedFolder& e) {
            error = e.what();
        }
        EXPECT_EQ(c.Error, error);
        // A row with an error ends here, since the engine has then no shared folder to compare.
        if (!c.Error.empty()) {
            EXPECT_EQ(c.ProgramError, programError);
            continue;
        }
        EXPECT_EQ(shared, installer.SharedFolder());
        EXPECT_EQ((TObClientDependencies{D::dpFbClient}), installer.Required());
        // Compared as a whole: these two lines, in this order, are all that reading the folders
        // may write to the log.
        EXPECT_EQ((std::vector<std::string>{"Orbenta folder: " + c.Folder,
                                            "Main Orbenta inifile: " + c.Folder + "/Orbenta.ini"}),
                  installer.Lines);
    }
}

// The practice's database as the shared folder configures it: each missing piece has its message,
// and a configured Firebird database opens and closes.
TEST_F(DriverSetupTest, TheConfiguredDatabaseOpensAndEachMissingPieceHasItsMessage)
{
    // Static, so the lock folder stays until the process ends, while the variable that names it is
    // local to this test.
    static const TTempFolder locks{"driver-setup-fblock"};
    const TScopedEnv lockFolder("FIREBIRD_LOCK", locks.Path().string());
    const std::string database = temp.PathOf("practice.fdb");
    dbsetuptest::CreateFbDatabaseOfVersion(database, "1.6");
    struct TCase {
        std::optional<std::string> Ini;  // none: no StorageEngine.ini
        std::string Error;               // empty: it opens
    };
    // The rows get one step further each time: no file, a file without a kind, a kind that is not
    // known, and a Firebird kind with its user and database file. Only the last one opens the
    // database created above.
    const std::vector<TCase> cases = {
        {std::nullopt, "No database configuration set"},
        {"[Dbase]\r\nDentistDbType=\r\n", "No database selected"},
        {"[Dbase]\r\nDentistDbType=Ob3XDB\r\n", "Unknown database type Ob3XDB"},
        {"[Dbase]\r\nDentistDbType=Ob3Firebird\r\n[FirebirdDb]\r\nUser=SYSDBA\r\nDbFilename=" + database + "\r\n", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        fs::remove_all(temp.PathOf("shared/Config"));
        if (c.Ini) {
            fs::create_directories(temp.PathOf("shared/Config"));
            WriteWholeFile(temp.PathOf("shared/Config/StorageEngine.ini"), *c.Ini);
        }
        TObDatabase db;
        db.SetSharedFolder(temp.PathOf("shared"));
        db.ReadDatabaseKind();
        // The configuration exists as soon as there is an ini, also with an empty or unknown kind.
        // Reading the kind raises nothing; the complaint comes from Open.
        EXPECT_EQ(c.Ini.has_value(), db.Configuration() != nullptr);
        std::string error;
        try {
            db.Open();
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(c.Error, error);
        EXPECT_EQ(c.Error.empty(), db.Opened());
        // Runs for the failed rows too, where nothing was opened, and has to leave the database
        // closed there as well.
        db.Close();
        EXPECT_FALSE(db.Opened());
    }
}

// Compares the complete list of entries for each row, so that order, empty names and empty values
// all count.
TEST(CommandLineParsTest, OptionsTakeTheirValuesInEitherFormAndPlainArgumentsStandAlone)
{
    using P = TCommandLinePar;
    struct TCase {
        std::vector<std::string> Args;
        std::vector<P> Expected;
    };
    // In "-=x" the search for "=" starts at the third character and misses the one at the second,
    // so the whole "=x" is the name. In the row with -Silent and -Log, Silent waits for a value,
    // but -Log is an option itself; Silent stays empty and Log takes the path.
    const std::vector<TCase> cases = {
        {{"-SharedDir=\"/srv/orbenta data\""}, {{"SharedDir", "/srv/orbenta data"}}},
        {{"/SharedDir", "/srv/orbenta data"}, {{"SharedDir", "/srv/orbenta data"}}},
        {{"-SharedDir='/srv/x'"}, {{"SharedDir", "/srv/x"}}},
        {{"-SharedDir=\"/srv/x'"}, {{"SharedDir", "\"/srv/x'"}}},  // quotes that do not match stay
        {{"-Silent", "-Log", "/tmp/a.log"}, {{"Silent", ""}, {"Log", "/tmp/a.log"}}},
        {{"-Silent", "/AutoNext"}, {{"Silent", ""}, {"AutoNext", ""}}},
        {{"-ExeDir"}, {{"ExeDir", ""}}},
        {{"plain", "-a=b", "-=x"}, {{"", "plain"}, {"a", "b"}, {"=x", ""}}},
        // An absolute path is a value, not an option; so is an existing root-level entry.
        {{"/SharedDir", "/srv/x/y", "/tmp"}, {{"SharedDir", "/srv/x/y"}, {"", "/tmp"}}},
        {{"/Log=/var/log/x.log"}, {{"Log", "/var/log/x.log"}}},
        {{}, {}},
    };
    for (const TCase& c : cases) {
        const TCommandLinePars pars(c.Args);
        // The first argument identifies the row in a failure message. The row without arguments
        // has none, so it is not indexed there.
        EXPECT_EQ(c.Expected, pars.Items()) << (c.Args.empty() ? "" : c.Args[0]);
    }
    // Find tells an option given without a value, which has an empty string, from one not given at
    // all, which has no result. RunDriverSetup relies on this for Silent. Letter case does not
    // matter in either direction.
    const TCommandLinePars pars({"-silent", "/LOG=x"});
    EXPECT_EQ(std::optional<std::string>(""), pars.Find("Silent"));
    EXPECT_EQ(std::optional<std::string>("x"), pars.Find("log"));
    EXPECT_EQ(std::nullopt, pars.Find("ExeDir"));
}

// A silent run installs what is missing and reports a failure as one, with its errors in both
// logs; with nothing to install it runs no package tool at all.
TEST_F(DriverSetupTest, SilentRunsInstallWhatIsMissingAndAFailedInstallExitsWithItsErrors)
{
    // This kind requires two packages, libodbc2 and tdsodbc, so the rows can leave none, one or
    // both of them missing.
    StorageKind("Ob3DbSqlServer");
    const std::string shared = temp.PathOf("shared");
    struct TCase {
        const char* Name;
        std::vector<std::string> Present;
        bool AptFails;
        int ExitCode;
        std::string Calls;
    };
    // In the failing row both packages are tried although the first one fails: an error does not
    // stop the rest of the list, and the run reports them together at its end.
    const std::vector<TCase> cases = {
        {"nothing to install", {"libodbc2", "tdsodbc"}, false, 0, ""},
        {"one missing", {"libodbc2"}, false, 0, "apt-get install -y tdsodbc\n"},
        {"failing", {}, true, 1, "apt-get install -y libodbc2\napt-get install -y tdsodbc\n"},
    };
    // Both spellings of a folder parameter give the same run.
    const std::vector<std::vector<std::string>> spellings = {{"-Silent", "-SharedDir=\"" + shared + "\""},
                                                             {"/silent", "/SharedDir", shared}};
    for (const TCase& c : cases) {
        for (const std::vector<std::string>& args : spellings) {
            SCOPED_TRACE(std::string(c.Name) + " " + args[1]);
            for (const D dependency : AllClientDependencies) fake.Uninstalled(ClientDependencyPackage(dependency));
            for (const std::string& package : c.Present) fake.Installed(package);
            fake.ClearCalls();
            fake.AptFails(c.AptFails);
            // Removed so that its absence or its content below is the work of this run alone.
            fs::remove(temp.PathOf("tmp/ObInstDepsErrors.log"));
            EXPECT_EQ(c.ExitCode, RunDriverSetup(args, environment)) << Log();
            EXPECT_EQ(c.Calls, fake.Calls());
            const std::string log = Log();
            if (c.Calls.empty()) {
                // The exact text and not a search: a run with nothing to do writes this one line.
                EXPECT_EQ("Nothing to install\n", log);
                EXPECT_FALSE(fs::exists(temp.PathOf("tmp/ObInstDepsErrors.log")));
            } else if (c.ExitCode == 0) {
                EXPECT_NE(std::string::npos,
                          log.find("\nInstalling \"FreeTDS ODBC driver for SQL Server\"...\n"
                                   "\"FreeTDS ODBC driver for SQL Server\" installed\n")) << log;
            } else {
                // What the package tool said follows the failure message, indented by two spaces.
                EXPECT_NE(std::string::npos,
                          log.find("\"unixODBC driver manager\" not installed\n  E: Unable to locate package\n")) << log;
                // The error file ends each message with "\r\n". The last error in the log is the
                // same two messages joined by "\r\n", but it ends in a plain "\n", which WriteLine
                // adds. The search further down tells the two apart by that ending.
                const std::string errors = "\"unixODBC driver manager\" not installed\r\n"
                                           "\"FreeTDS ODBC driver for SQL Server\" not installed\r\n";
                EXPECT_EQ(errors, ReadWholeFile(temp.PathOf("tmp/ObInstDepsErrors.log")));
                EXPECT_NE(std::string::npos, log.find("\"unixODBC driver manager\" not installed\r\n\"FreeTDS ODBC driver "
                                                      "for SQL Server\" not installed\n")) << "the final error";
            }
            EXPECT_TRUE(boxes.empty()) << "a silent run shows no box";
        }
    }
}

// A parameter that is not right ends the run with its message in the log, and, when not silent,
// in a box captioned with the program's name.
TEST_F(DriverSetupTest, AWrongParameterEndsTheRunWithItsMessage)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // "stray" has no option name, so the message shows its value instead. The folder in the last
    // row is never created.
    const std::vector<TCase> cases = {
        {{"-Frobnicate"}, "Unknown parameter 'Frobnicate'"},
        {{"stray"}, "Unknown parameter 'stray'"},
        {{"-SharedDir"}, "SharedDir needs parameter value"},
        {{"-ExeDir=" + temp.PathOf("gone")}, "ExeDir does not exist: " + temp.PathOf("gone")},
    };
    for (const TCase& c : cases) {
        for (const bool silent : {true, false}) {
            SCOPED_TRACE(c.Message + (silent ? " (silent)" : ""));
            boxes.clear();
            std::vector<std::string> args = c.Args;
            // Put last on purpose: the wrong parameter comes before it, and the run has to be
            // silent all the same. After "-SharedDir" it is not taken as the folder either,
            // because an option never becomes the value of the one before it.
            if (silent) args.push_back("-Silent");
            bool wizard = false;
            // The assignment is also the return value. A wizard started in spite of the wrong
            // parameter would set the flag and make the run return 0, so both checks below would
            // fail.
            environment.RunWizard = [&](const TDriverSetupWizardArgs&, TDriverSetupLog&) { return wizard = true; };
            EXPECT_EQ(1, RunDriverSetup(args, environment));
            EXPECT_FALSE(wizard);
            EXPECT_EQ(c.Message + "\n", Log());
            // Console is false by default, so a box is due in each run that is not silent. Its
            // caption is ProgramName, as recorded by the fixture.
            EXPECT_EQ(silent ? std::vector<std::string>{} : std::vector<std::string>{"DbDriverSetupTool: " + c.Message},
                      boxes);
        }
    }
    // The log goes where -Log says, environment variables expanded.
    const TScopedEnv where("OB_TEST_LOG_FOLDER", temp.PathOf("tmp"));
    // The named log is used although a later parameter is wrong, because the log is opened before
    // the parameters are checked. The %NAME% form is replaced by the variable's value, here the
    // folder set just above.
    EXPECT_EQ(1, RunDriverSetup({"-Silent", "-Log=%OB_TEST_LOG_FOLDER%/named.log", "-Frobnicate"}, environment));
    EXPECT_EQ("Unknown parameter 'Frobnicate'\n", ReadWholeFile(temp.PathOf("tmp/named.log")));
}

// "?" prints the parameters on a terminal only; the run goes on as without it.
TEST_F(DriverSetupTest, AQuestionMarkPrintsTheParametersOnATerminal)
{
    std::string help;
    // Put together as the program prints it, one line end after each line, so that the output can
    // be compared as a whole.
    for (const std::string& line : DriverSetupHelpLines()) help += line + "\n";
    EXPECT_EQ(0u, help.find("Parameters: \n ExeDir [Orbenta program dir]\n")) << help;
    for (const char* option : {"-?", "/?"}) {
        for (const bool console : {true, false}) {
            SCOPED_TRACE(std::string(option) + (console ? " on a terminal" : ""));
            environment.Console = console;
            bool wizard = false;
            // Here the callback has to run: asking for the parameters does not end the program.
            // Its true becomes exit code 0 with nothing installed.
            environment.RunWizard = [&](const TDriverSetupWizardArgs&, TDriverSetupLog&) { return wizard = true; };
            ::testing::internal::CaptureStdout();
            const int exitCode = RunDriverSetup({option}, environment);
            const std::string printed = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(0, exitCode);
            EXPECT_TRUE(wizard);
            // On a terminal the log lines are printed as well, so equal text also shows that
            // nothing was logged besides the help.
            EXPECT_EQ(console ? help : "", printed);
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// The program itself, run by a user who is not root: the real dpkg-query finds the Firebird client
// library, so nothing is installed, silently or by the wizard walking its pages by itself
// (offscreen); an unknown switch ends it with exit code 1.
TEST_F(DriverSetupTest, TheRealProgramRunsSilentlyOrThroughItsWizardAsAUserWhoIsNotRoot)
{
    if (!DebianPackageInstalled(SystemPackageTools(), "libfbclient2")) GTEST_SKIP() << "libfbclient2 is not installed";
    StorageKind("Ob3Firebird");
    ::chmod(temp.Path().c_str(), 0755);
    struct TCase {
        std::vector<std::string> Args;
        int ExitCode;
        std::string Log;
    };
    const std::string logFile = temp.PathOf("tmp/run.log");
    // Becomes XDG_RUNTIME_DIR below. That folder has to be accessible to its user alone, hence the
    // mode set next.
    fs::create_directories(temp.PathOf("tmp/run"));
    ::chmod(temp.PathOf("tmp/run").c_str(), 0700);
    // The wizard row expects an empty log: "Nothing to install" is written by the silent branch
    // only, and the form's Install passes over an empty list without a line. Each run replaces the
    // log, so one file serves all rows. The second row needs no folder because the unknown
    // parameter ends it before one is looked for.
    const std::vector<TCase> cases = {
        {{"-Silent", "-SharedDir=" + temp.PathOf("shared"), "-Log=" + logFile}, 0, "Nothing to install\n"},
        {{"-Silent", "-Log=" + logFile, "-Frobnicate"}, 1, "Unknown parameter 'Frobnicate'\n"},
        {{"-AutoNext", "/SharedDir", temp.PathOf("shared"), "-Log=" + logFile}, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Log);
        // The command has three parts: the prefix that runs it as the other user, /usr/bin/env
        // with the variables for that run, and the program with the row's arguments. The variables
        // are set through env, behind the prefix, so that they do not depend on what the change of
        // user keeps of the environment.
        std::vector<std::string> command =
            testing_support::AsInstallerProgramUser({temp.PathOf("shared"), temp.PathOf("tmp")});
        for (const std::string& a :
             {std::string("/usr/bin/env"), "HOME=" + temp.PathOf("tmp"), "XDG_CACHE_HOME=" + temp.PathOf("tmp/cache"),
              "XDG_RUNTIME_DIR=" + temp.PathOf("tmp/run"), std::string("QT_QPA_PLATFORM=offscreen"),
              std::string(OB_DRIVER_SETUP_TOOL)})
            command.push_back(a);
        command.insert(command.end(), c.Args.begin(), c.Args.end());
        testing_support::TChildProcess program(command.front(),
                                               std::vector<std::string>(command.begin() + 1, command.end()), true);
        ASSERT_TRUE(program.Started());
        // The lines are only read away here, before the wait for the end; what counts is the exit
        // code and the log file.
        while (program.ReadLine(std::chrono::seconds(60))) {
        }
        EXPECT_EQ(c.ExitCode, program.Wait());
        EXPECT_EQ(c.Log, ReadWholeFile(logFile));
    }
}

// The wizard, offscreen: by itself with auto-next it walks all pages, installs, and closes with
// Finish; with a failed install the run fails with the error lines.
TEST_F(DriverSetupTest, TheWizardWalksThroughItsPagesByItselfAndReportsTheOutcome)
{
    StorageKind("Ob3DbSqlServer");
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "installing");
        for (const D dependency : AllClientDependencies) fake.Uninstalled(ClientDependencyPackage(dependency));
        // With one of the two required packages present, exactly one install call is expected in
        // both rounds.
        fake.Installed("libodbc2");
        fake.AptFails(fails);
        fake.ClearCalls();
        TDriverSetupLog log(false);
        // A named object and not a temporary, declared before the form: the form keeps references
        // to the tools and the log, so both have to outlive it.
        const TPackageTools tools = fake.Tools(true);
        TSetupForm form({"", temp.PathOf("shared"), true}, tools, log);
        // Returns only because auto-next presses Finish by itself. The result is Accepted in both
        // rounds, as Finish closes the window after a failure too; the failure shows in
        // Succeeded() alone.
        EXPECT_EQ(QDialog::Accepted, form.exec());
        EXPECT_EQ(4, form.Page());
        EXPECT_EQ(!fails, form.Succeeded());
        EXPECT_EQ("apt-get install -y tdsodbc\n", fake.Calls());
        // A single failed component gives a single line without a line end.
        EXPECT_EQ(fails ? "\"FreeTDS ODBC driver for SQL Server\" not installed" : "", form.ErrorText());
    }
}

// By hand: Next from the folder page takes the folder typed, the last page tells the outcome with
// the error lines, Back from it goes to the list (the installation is not repeated), Cancel ends
// without success.
TEST_F(DriverSetupTest, TheWizardByHandTakesTheTypedFolderShowsTheOutcomeAndBackSkipsTheInstallation)
{
    StorageKind("Ob3Firebird");
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "installing");
        fake.Uninstalled("libfbclient2");
        fake.AptFails(fails);
        fake.ClearCalls();
        boxes.clear();
        TDriverSetupLog log(false);
        const TPackageTools tools = fake.Tools(true);
        // Both folders are empty, so the engine looks for the program ini of the user, and
        // auto-next is off, so the pages wait for the clicks below.
        TSetupForm form({"", "", false}, tools, log);
        // No program ini of this user: a warning, and the folder field starts empty.
        ASSERT_EQ(1u, boxes.size());
        EXPECT_NE(std::string::npos, boxes[0].find("No Orbenta installation detected")) << boxes[0];
        // show() and not exec(), which would not return while the window is open. The show event
        // builds the first page, so PageFrame() is null before this call.
        form.show();
        auto* folder = dynamic_cast<TSelectSharedFolderFrame*>(form.PageFrame());
        ASSERT_NE(nullptr, folder);
        EXPECT_EQ("Data folder", form.TitleLabel->text().toStdString());
        EXPECT_EQ("", folder->FolderEdit->text().toStdString());
        EXPECT_TRUE(form.BackBtn->isHidden());
        folder->FolderEdit->setText(QString::fromStdString(temp.PathOf("shared")));
        // The folder pointer must not be used after this click, since leaving a page deletes its
        // frame. The same holds for deps and end further down.
        form.NextFinishBtn->click();
        EXPECT_EQ(1, form.Page());
        EXPECT_EQ(temp.PathOf("shared"), form.SharedFolder());
        auto* deps = dynamic_cast<TDepsToBeInstalledFrame*>(form.PageFrame());
        ASSERT_NE(nullptr, deps);
        ASSERT_EQ(1, deps->DependenciesList->count());
        EXPECT_EQ("Firebird client library", deps->DependenciesList->item(0)->text().toStdString());
        form.NextFinishBtn->click();
        // The click only queues the installation, so page 2 can still be examined here. It starts
        // when events are processed two lines below.
        EXPECT_EQ(2, form.Page());
        EXPECT_FALSE(form.NextFinishBtn->isEnabled());
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return form.Page() == 3; }));
        EXPECT_EQ("&Finish", form.NextFinishBtn->text().toStdString());
        auto* end = dynamic_cast<TFinishFrame*>(form.PageFrame());
        ASSERT_NE(nullptr, end);
        EXPECT_EQ(fails ? "The installation had errors." : "The installation completed successfully.",
                  end->ResultLabel->text().toStdString());
        // isHidden() reads the widget's own flag, as set by setVisible(), and does not depend on
        // whether the windows around it are shown.
        EXPECT_EQ(fails, !end->ErrorsList->isHidden());
        if (fails) {
            ASSERT_EQ(1, end->ErrorsList->count());
            EXPECT_EQ("\"Firebird client library\" not installed", end->ErrorsList->item(0)->text().toStdString());
        }
        // Checked before Back is pressed and again at the end, so that a second installation on
        // the way back would show as a second line.
        EXPECT_EQ("apt-get install -y libfbclient2\n", fake.Calls());
        form.BackBtn->click();
        EXPECT_EQ(1, form.Page());
        form.CancelBtn->click();
        // Cancel rejects the dialog even after a finished installation, so RunSetupWizard would
        // return false for this course.
        EXPECT_EQ(QDialog::Rejected, form.result());
        EXPECT_EQ("apt-get install -y libfbclient2\n", fake.Calls()) << "nothing was installed twice";
    }
}

}  // namespace
}  // namespace orbenta
