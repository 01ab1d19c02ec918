// A first start with no configuration at all, on the real embedded Firebird engine: the core
// makes its server folder under the user's data folder, creates the database from the schema
// script, opens it and writes its data version; a second start uses the same database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/ObAppCore.h"
#include "app/core/StartupGlobals.h"
#include "app/core/StorageServices.h"
#include "app/roles/UserRoleMgr.h"
#include "model/records/ObPersistentValuesClass.h"
#include "foundation/system/GlobalData.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta {
namespace {

class TFirstStartRecordingCore : public TObAppCore {
public:
    explicit TFirstStartRecordingCore(TObAppCoreOptions Options) : TObAppCore(std::move(Options)) { SetRefCounting(false); }
    void LogMessage(const std::string& Text, int32_t Kind, bool, int32_t Severity) override
    {
        if (Kind == 0 && Severity >= 2) Messages.push_back(Text);
    }
    std::vector<std::string> Messages;
};

class FirstStartTest : public testing_support::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        setenv("XDG_DATA_HOME", temp.PathOf("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", temp.PathOf("config").c_str(), 1);
        setenv("ORBENTA_COMMON_DATA", temp.PathOf("common").c_str(), 1);
        Gd = std::make_unique<TGd>();
    }
    void TearDown() override
    {
        Gd.reset();
        SetDbBackendClasses(dbbFirebird, {});
        StorageTest::TearDown();
    }
    std::unique_ptr<TFirstStartRecordingCore> Start()
    {
        TObAppCoreOptions options;  // the program's own services and defaults
        options.Wait = [](int32_t) {};
        auto core = MakeOwned<TFirstStartRecordingCore>(options);
        core->SetSettingsProfile("O3");
        core->RequestStage(StageDbOpen);
        return core;
    }
    std::string Server() const { return temp.PathOf("data") + "/Orbenta/Server"; }

    testing_support::TTempFolder temp{"first-start"};
};

TEST_F(FirstStartTest, AnEmptyHomeGetsANewEmbeddedDatabaseWithTheCurrentSchema)
{
    auto core = Start();
    ASSERT_EQ(StageDbOpen, core->GetStage()) << (core->Messages.empty() ? "" : core->Messages[0]);
    EXPECT_EQ("2", core->GetDbController()->GetDataVersion());
    // Value lists the program stores and reads are checked against the data model's version.
    EXPECT_EQ(DataModelVersion.Major, ProgramDataVersion().Major);
    EXPECT_EQ(DataModelVersion.Minor, ProgramDataVersion().Minor);
    // The embedded engine lets one process at a time open the file: close it for isql-fb.
    core->StageDown(StageDbReady);

    const std::string database = DefaultDatabaseFile(Server());
    ASSERT_TRUE(FileExists(database));
    EXPECT_EQ(std::vector<std::string>{std::string(fb::kFbSchemaVersion)},
              fbtest::IsqlRows(database, "SELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'CurrentVersion';"));
    TMemIniFile storage(Server() + "/Config/StorageEngine.ini");
    EXPECT_EQ("Ob3Firebird", storage.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ(database, storage.ReadString("FirebirdDb", "DbFilename", ""));
    EXPECT_EQ(Server(), Gd->ServerFolder);
    EXPECT_TRUE(DirectoryExists(Server() + "/Images"));

    // The same database serves the next start; nothing is created again.
    core.reset();
    fbtest::IsqlExecute(database, "INSERT INTO SETTING (SETTINGSNAME, SETTINGSVALUE) VALUES ('Marker', 'kept');");
    Gd = std::make_unique<TGd>();
    core = Start();
    EXPECT_EQ(StageDbOpen, core->GetStage()) << (core->Messages.empty() ? "" : core->Messages[0]);
    core->StageDown(StageDbReady);
    EXPECT_EQ(std::vector<std::string>{"kept"},
              fbtest::IsqlRows(database, "SELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'Marker';"));
}


TEST_F(FirstStartTest, TheStoredDataVersionDecidesWhetherTheRealDatabaseOpens)
{
    struct TCase {
        std::string Stored;
        bool Opens;
        std::string After;
    };
    const std::vector<TCase> cases = {
        {"", true, "2"}, {"2", true, "2"}, {"3", true, "3"}, {"1", false, "1"}, {"abc", false, "abc"},
    };
    auto core = Start();
    ASSERT_EQ(StageDbOpen, core->GetStage());
    TObDbController& controller = *core->GetDbController();
    for (const TCase& c : cases) {
        SCOPED_TRACE("stored '" + c.Stored + "'");
        // Opened without the core's check where the last case was refused, to plant the version.
        if (!controller.IsConnected()) controller.SetConnected(true);
        controller.SetDataVersion(c.Stored);
        core->StageDown(StageDbAccepted);
        controller.SetActive(false);
        core->Messages.clear();

        core->RequestStage(StageDbOpen);
        EXPECT_EQ(c.Opens ? StageDbOpen : StageDbAccepted, core->GetStage());
        EXPECT_EQ(c.Opens, controller.IsConnected());  // a refused database is closed again
        EXPECT_EQ(c.Opens && c.Stored != "3" ? 0u : 1u, core->Messages.size());
        if (!controller.IsConnected()) controller.SetConnected(true);
        EXPECT_EQ(c.After, controller.GetDataVersion());
    }
}

// A new database has no role configuration: the program must stay usable (no role may be
// required, no box at every start) until an administrator stores one; from then on the roles hold.
// Started as the program starts, with its globals and settings manager.
class FirstStartRolesTest : public FirstStartTest {
protected:
    void TearDown() override
    {
        FreeGlobals();
        std::filesystem::current_path(before);
        FirstStartTest::TearDown();
    }
    std::unique_ptr<TFirstStartRecordingCore> StartProgram()
    {
        FreeGlobals();
        const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
        // The program ini ships beside the program.
        std::filesystem::create_directories(temp.PathOf("bin"));
        if (!FileExists(temp.PathOf("bin/" + program + ".ini"))) temp.WriteFile("bin/" + program + ".ini", "[Options]\r\n");
        TObAppCoreOptions options;
        options.Wait = [](int32_t) {};
        auto core = MakeOwned<TFirstStartRecordingCore>(options);
        core->SetSettingsProfile("O3");
        core->RequestStage(StageSession);
        InitGlobals(*core, temp.PathOf("bin/" + program));
        // The stage above the open database loads the roles (and the location).
        core->RequestStage(StageRolesAndLocation);
        return core;
    }
    const std::filesystem::path before = std::filesystem::current_path();
};

TEST_F(FirstStartRolesTest, RoleCheckingStaysOffUntilARoleConfigurationIsStored)
{
    auto core = StartProgram();
    ASSERT_EQ(StageRolesAndLocation, core->GetStage()) << (core->Messages.empty() ? "" : core->Messages[0]);
    TRoleMgr* roles = core->GetRoleMgr();
    EXPECT_FALSE(roles->IsActive());
    EXPECT_TRUE(core->IsFunctionAllowed(1000, 0));  // Clinic-Open, which role None may not use
    EXPECT_TRUE(core->Messages.empty()) << core->Messages[0];

    // What the user-roles dialog does when the administrator presses OK.
    roles->SetUnlockPassword("letmein");
    roles->SaveConfig();
    EXPECT_FALSE(roles->IsActive());  // the running session goes on as it was

    core->StageDown(StageNothing);
    core.reset();
    core = StartProgram();
    ASSERT_EQ(StageRolesAndLocation, core->GetStage());
    roles = core->GetRoleMgr();

    EXPECT_TRUE(roles->IsActive());
    EXPECT_EQ(riNone, roles->GetRole());
    EXPECT_FALSE(roles->IsFunctionAllowed(1000, true));
    EXPECT_TRUE(core->Messages.empty()) << core->Messages[0];
    EXPECT_TRUE(roles->UnlockWithPassword("letmein"));
    EXPECT_TRUE(roles->IsFunctionAllowed(1000, true));
    core->StageDown(StageDbReady);

    // The configuration is the database's, for every workstation, and holds no password in clear.
    const std::string database = DefaultDatabaseFile(Server());
    EXPECT_EQ(std::vector<std::string>{"UserRolesConfig"},
              fbtest::IsqlRows(database, "SELECT SETTINGSNAME FROM SETTING WHERE SETTINGSGROUPID = 9;"));
    EXPECT_EQ(std::vector<std::string>{"0"},
              fbtest::IsqlRows(database, "SELECT COUNT(*) FROM SETTING WHERE SETTINGSVALUE CONTAINING 'letmein';"));
}

}  // namespace
}  // namespace orbenta
