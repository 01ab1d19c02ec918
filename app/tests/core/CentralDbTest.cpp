// Configuring and opening the central database against the storage API's test backend: the
// server folder with its retries and diagnosis, the zero set-up defaults, the storage
// configuration and the data-version rules of the opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CentralDb.h"
#include "foundation/system/GlobalData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "model/storage_api/ObDbController.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// Settings class for the registered test backend. Its empty storage hooks keep the tests down to
// the folder and version rules.
class TCentralDbSettings : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    void LoadFromStorage(ISettingsStorage&) override {}
    void SaveToStorage(ISettingsStorage&) override {}
};

// Compares whole messages, not parts of them, so "(1/4)" and "(2/4)" lines are told apart.
bool Contains(const std::vector<std::string>& Texts, const std::string& Text)
{
    for (const std::string& t : Texts)
        if (t == Text) return true;
    return false;
}

// Each test writes ini files, runs LoadDBCfg and, for the opening, ConnectCentralDB on the shared
// context. Results are read from gd, the controller and the messages recorded by the core double.
class CentralDbTest : public testing_support::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        SetDbBackendClasses(dbbFirebird, {ObjectClassOf<TTestDbBackend>, SettingsClassOf<TCentralDbSettings>, nullptr});
        RegisterDbConnectionFactories(*factories, DbMaskMainProgram);
        controller = MakeOwned<TObDbController>(Dependencies());
        context = std::make_unique<TCentralDbContext>(TCentralDbContext{
            gd, temp.PathOf("Orbenta.ini"), "anna", *factories, *controller, nullptr, "",
            [this](int32_t ms) {
                // The delay is recorded instead of slept. OnWait is looked up at each wait, so a
                // test can set it after SetUp to change the disk between two attempts.
                waits.push_back(ms);
                if (OnWait) OnWait();
            },
            nullptr});
    }
    void TearDown() override
    {
        // The controller goes first, while the backend classes and the base fixture it was built
        // from are still there.
        controller.reset();
        SetDbBackendClasses(dbbFirebird, {});
        StorageTest::TearDown();
    }

    // Existing keys survive, because the ini is loaded before the new value is set; nothing
    // reaches the disk until UpdateFile. Creating the parent folder has a side effect: writing
    // StorageIni() also brings the server folder into being.
    void WriteIni(const std::string& FileName, const std::string& Section, const std::string& Key,
                  const std::string& Value)
    {
        fs::create_directories(fs::path(FileName).parent_path());
        TMemIniFile ini(FileName);
        ini.WriteString(Section, Key, Value);
        ini.UpdateFile();
    }
    std::string Server() const { return temp.PathOf("server"); }
    std::string StorageIni() const { return Server() + "/Config/StorageEngine.ini"; }
    // Configuration takes two files: the program's ini names the server folder, and the storage
    // ini inside that folder names the database type.
    void ConfigureServer()
    {
        fs::create_directories(Server());
        WriteIni(context->ProgramIniFileName, "Dbase", "DbServerFolder", Server());
        WriteIni(StorageIni(), "Dbase", "DentistDbType", "Ob3Firebird");
    }
    // Call this only after a successful LoadDBCfg, which gives the controller its connection to
    // the test backend.
    TTestDbBackend& Backend() { return *dynamic_cast<TTestDbBackend*>(controller->Connection()); }

    testing_support::TTempFolder temp{"central-db"};
    TCoreTestDouble core;
    TGd gd;
    std::unique_ptr<TObDbController> controller;
    std::unique_ptr<TCentralDbContext> context;
    std::vector<int32_t> waits;
    std::function<void()> OnWait;
};

// With neither ini present, the default folder is created rather than waited for, and the chosen
// database type is written to the storage ini for the next start.
TEST_F(CentralDbTest, NoConfigurationAtAllMakesTheDefaultServerFolderAndItsFolders)
{
    context->DefaultServerFolder = temp.PathOf("home/Orbenta/Server");
    ASSERT_TRUE(LoadDBCfg(*context));

    const std::string server = context->DefaultServerFolder;
    EXPECT_EQ(server, gd.ServerFolder);
    EXPECT_EQ("Ob3Firebird", gd.DbType);
    EXPECT_EQ("Ob3Firebird", TMemIniFile(server + "/Config/StorageEngine.ini").ReadString("Dbase", "DentistDbType", ""));
    // Each of these three folders is placed below the server folder under its fixed name and
    // created at once, unlike the lock folder.
    for (auto [folder, name] : {std::pair{gd.FilesFolder, "Files"}, std::pair{gd.ImagesFolder, "Images"},
                                std::pair{gd.ImplantsFolder, "Implants"}}) {
        EXPECT_EQ(server + "/" + name, folder);
        EXPECT_TRUE(DirectoryExists(folder)) << folder;
    }
    EXPECT_EQ(server + "/Locks", gd.LockFolder);
    EXPECT_FALSE(DirectoryExists(gd.LockFolder));  // made by whoever locks first
    EXPECT_EQ(server, controller->GetFilesRoot());
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(Contains(core.LogsAt(1), "LoadDBCfg: success"));
}

TEST_F(CentralDbTest, AServerFolderThatWakesUpPassesAfterOneRetry)
{
    ConfigureServer();
    // The ini still names the folder, but it is out of reach until the first wait renames it back.
    // The second attempt then succeeds, which leaves one wait of 1000 ms and only the "(1/4)"
    // message.
    fs::rename(Server(), temp.PathOf("sleeping"));
    OnWait = [this] { fs::rename(temp.PathOf("sleeping"), Server()); };

    ASSERT_TRUE(LoadDBCfg(*context));
    EXPECT_EQ((std::vector<int32_t>{1000}), waits);
    EXPECT_TRUE(Contains(core.LogsAt(1), "Shared folder does not exist. (1/4)"));
    EXPECT_FALSE(Contains(core.LogsAt(1), "Shared folder does not exist. (2/4)"));
}

TEST_F(CentralDbTest, AServerFolderThatStaysMissingFailsWithTheDiagnosis)
{
    // Only the program's ini is written. Writing the storage ini as well would create the server
    // folder and defeat the test.
    WriteIni(context->ProgramIniFileName, "Dbase", "DbServerFolder", Server());

    EXPECT_FALSE(LoadDBCfg(*context));
    // Every one of the four attempts is followed by a wait, the last one included.
    EXPECT_EQ((std::vector<int32_t>{1000, 1000, 1000, 1000}), waits);
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_TRUE(Contains(core.LogsAt(1), "Shared folder does not exist. (" + std::to_string(attempt) + "/4)"));
    ASSERT_EQ(1u, core.LogsAt(3).size());
    const std::string error = core.LogsAt(3)[0];
    // The diagnosis tries to create a file in the folder, with a name that starts with the user
    // name. Only the beginning is compared; whatever follows the underscore is left open.
    const std::string head = "Database server folder is invalid or does not exist:\r\n\r\n" + Server() +
                             "\r\n\r\nError creating file: " + Server() + "/anna_";
    EXPECT_EQ(head, error.substr(0, head.size()));
    EXPECT_TRUE(Contains(core.LogsAt(1), "LoadDBCfg: failure"));
    // Neither the retries nor the diagnosis may create a configured folder that is missing.
    EXPECT_FALSE(DirectoryExists(Server()));
}

TEST_F(CentralDbTest, ConfigurationErrorsStopTheStep)
{
    struct TCase {
        std::string ServerFolder;  // "-": no key
        std::string DbType;
        std::string Error;
    };
    const std::vector<TCase> cases = {
        {"", "Ob3Firebird", "Database server folder is not configured"},
        {"server", "", "Please select a database"},
        {"server", "Nope", "Unknown database type 'Nope'"},
        {"server", "Ob3DbParadox", "Unknown database type 'Ob3DbParadox'"},  // not in this program
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        core.ClearRecords();
        // Removes the ini files of the previous case along with everything else, so each case sees
        // only its own keys.
        fs::remove_all(temp.Path());
        fs::create_directories(Server());
        // Any text in ServerFolder stands for the real path of Server(); an empty one is written
        // as an empty key.
        WriteIni(context->ProgramIniFileName, "Dbase", "DbServerFolder", c.ServerFolder.empty() ? "" : Server());
        WriteIni(StorageIni(), "Dbase", "DentistDbType", c.DbType);
        EXPECT_FALSE(LoadDBCfg(*context));
        // Comparing the whole list also proves that a case stops at its first error.
        EXPECT_EQ(std::vector<std::string>{c.Error}, core.LogsAt(3));
    }
}

TEST_F(CentralDbTest, ConfiguredFoldersAreTakenAsFullPaths)
{
    ConfigureServer();
    const std::string files = temp.PathOf("shared/Files"), images = temp.PathOf("img");
    WriteIni(StorageIni(), "Dbase", "DentistFDbAlias", files);
    WriteIni(StorageIni(), "Dbase", "DentistImgPth", images);
    fs::create_directories(files);
    fs::create_directories(images);
    // Given relative to the current directory, to show that the lock folder still comes out as a
    // full path. The implants folder is not configured and falls back to its place below the
    // server folder.
    const fs::path relativeLocks = fs::relative(temp.PathOf("locks"));
    WriteIni(StorageIni(), "Dbase", "LockDbPath", relativeLocks.string());

    ASSERT_TRUE(LoadDBCfg(*context));
    EXPECT_EQ(files, gd.FilesFolder);
    EXPECT_EQ(images, gd.ImagesFolder);
    EXPECT_EQ(temp.PathOf("locks"), gd.LockFolder);
    EXPECT_EQ(Server() + "/Implants", gd.ImplantsFolder);
}

// The program's data version is 2. An empty version is filled in with 2, and an equal one opens
// silently. A newer one, 3, opens with a warning and is not overwritten. An older or unreadable
// one refuses to open and stays as it was.
TEST_F(CentralDbTest, TheDataVersionDecidesWhetherTheDatabaseOpens)
{
    struct TCase {
        std::string Stored;
        bool Opens;
        std::string Written;  // the data version afterwards
        std::string Warning;
        std::string Error;    // the message inside "Error connecting to the database"
    };
    const std::vector<TCase> cases = {
        {"", true, "2", "", ""},
        {"2", true, "2", "", ""},
        {"3", true, "3", "Please upgrade Orbenta, because data version in database is newer (DB: 3, Orbenta: 2))", ""},
        {"1", false, "1", "",
         "Orbenta data version in database is older (DB: 1, Orbenta: 2): please upgrade the database first"},
        {"abc", false, "abc", "", "Orbenta data version 'abc' is not a valid integer"},
    };
    ConfigureServer();
    for (const TCase& c : cases) {
        SCOPED_TRACE("stored '" + c.Stored + "'");
        core.ClearRecords();
        ASSERT_TRUE(LoadDBCfg(*context));
        // Must come after LoadDBCfg, which provides the backend, and before the connection, which
        // reads the version.
        Backend().SetDataVersion(c.Stored);

        EXPECT_EQ(c.Opens, ConnectCentralDB(*context));
        EXPECT_EQ(c.Opens, Backend().IsConnected());
        EXPECT_EQ(c.Written, Backend().GetDataVersion());
        std::vector<std::string> warnings = core.LogsAt(2);
        // An empty Warning means that no message of level 2 may appear at all.
        EXPECT_EQ(c.Warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Warning}, warnings);
        if (c.Opens) {
            EXPECT_TRUE(core.LogsAt(3).empty());
        } else {
            EXPECT_EQ(std::vector<std::string>{"Error connecting to the database:\r\n\r\n" + c.Error +
                                               "\r\n\r\nDatabase: test database\r\nServer folder: " + Server()},
                      core.LogsAt(3));
            EXPECT_TRUE(Contains(core.LogsAt(1), "ConnectCentralDB: failure"));
        }
        EXPECT_FALSE(core.Hints().empty());
        // The hint comes first in either outcome, so the user sees it even when the version is
        // refused afterwards.
        EXPECT_EQ("Connecting to test database", core.Hints().front());
        // Closes the cases that did open, so the next one starts without a connection.
        controller->SetActive(false);
    }
}

TEST_F(CentralDbTest, AMissingFilesFolderClosesTheConnection)
{
    ConfigureServer();
    ASSERT_TRUE(LoadDBCfg(*context));
    // LoadDBCfg has just created this folder, and it is still empty, so a plain remove is enough.
    // The opening must therefore check the folder again by itself.
    fs::remove(gd.FilesFolder);

    EXPECT_FALSE(ConnectCentralDB(*context));
    // The failed check must not leave the database open behind the error message.
    EXPECT_FALSE(Backend().IsConnected());
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ(0u, core.LogsAt(3)[0].find("Error connecting to the database:\r\n\r\nFile-database directory is "
                                         "invalid:\r\n\r\n" + gd.FilesFolder));
}

}  // namespace
}  // namespace orbenta
