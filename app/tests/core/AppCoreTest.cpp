// The application core: its information record, the routing of the host interfaces to its
// virtual operations, and the climb of a whole start-up to the open database and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/core/DriverManagerDouble.h"
#include "app/core/ObAppCore.h"
#include "app/core/StartupGlobals.h"
#include "app/roles/directory/AdPluginManager.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/testing/DbSettingsTestDouble.h"
#include "foundation/system/SessionMgrIntf.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/system/GlobalData.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

// Settings class registered beside the test backend. Both storage hooks do nothing, so configuring
// the database neither reads nor writes settings of its own.
class TTestDbSettings : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    void LoadFromStorage(ISettingsStorage&) override {}
    void SaveToStorage(ISettingsStorage&) override {}
};

using testing_support::TDriverManagerDouble;

// The main window's core in small: records what reaches the virtual operations.
class TRecordingCore : public TObAppCore {
public:
    explicit TRecordingCore(TObAppCoreOptions Options) : TObAppCore(std::move(Options))
    {
        // Cores here live in a unique_ptr or on the stack, so releasing an interface reference
        // during a test must not destroy them.
        SetRefCounting(false);  // owned by the test
    }
    void LogMessage(const std::string& Text, int32_t Kind, bool, int32_t Severity) override
    {
        Logs.push_back({Text, Kind, Severity});
    }
    void ShowHint(const std::string& Text) override { Hints.push_back(Text); }
    // The notification arrives after the move, so GetStage() already answers the new stage. A walk
    // from 8 to 14 is recorded as {8, 14}.
    void StageChanged(uint8_t OldStage) override { Changes.push_back({OldStage, GetStage()}); }
    // The role is read from the manager and the flag is ignored, so an entry shows what the
    // manager held at the moment it notified.
    void RoleChanged(bool) override { RoleChanges.push_back(GetRoleMgr()->GetRole()); }

    struct TLog {
        std::string Text;
        int32_t Kind, Severity;
    };
    std::vector<TLog> Logs;
    std::vector<std::string> Hints;
    std::vector<std::pair<int, int>> Changes;
    std::vector<TRoleID> RoleChanges;
    std::vector<std::string> LogsOfKind(int32_t Kind) const
    {
        std::vector<std::string> texts;
        for (const TLog& l : Logs)
            if (l.Kind == Kind) texts.push_back(l.Text);
        return texts;
    }
    // Picks out kind 0 with severity 3, the pair under which ShowErrorMsg arrives. Messages of
    // other kinds stay out, whatever their severity.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const TLog& l : Logs)
            if (l.Kind == 0 && l.Severity == 3) errors.push_back(l.Text);
        return errors;
    }
};

class AppCoreTest : public testing_support::StorageTest {
protected:
    // Points the three data and configuration folders into the temporary folder, so a start finds
    // an empty home and leaves the real one untouched. The test classes are registered under
    // dbbFirebird, which makes the climb open the test backend. Gd is created anew, so no folder
    // or flag carries over between tests.
    void SetUp() override
    {
        StorageTest::SetUp();
        // The language manager is shared by the whole program. Switching it off here lets the
        // first-start test prove that the climb switches it on.
        GlobalLangManager->SetActive(false);
        setenv("XDG_DATA_HOME", temp.PathOf("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", temp.PathOf("config").c_str(), 1);
        setenv("ORBENTA_COMMON_DATA", temp.PathOf("common").c_str(), 1);
        SetDbBackendClasses(dbbFirebird, {ObjectClassOf<TTestDbBackend>, SettingsClassOf<TTestDbSettings>, nullptr});
        Gd = std::make_unique<TGd>();
    }
    // Runs after the test body's locals are gone, so no core created there is still using Gd. The
    // emptied registration keeps these backend classes from reaching later tests.
    void TearDown() override
    {
        Gd.reset();
        SetDbBackendClasses(dbbFirebird, {});
        StorageTest::TearDown();
    }
    std::unique_ptr<TRecordingCore> NewCore() { return MakeOwned<TRecordingCore>(Options()); }
    // Start-up options for a core without outside effects. The core gets the address of the
    // fixture's driver manager, which outlives any core made in a test body.
    TObAppCoreOptions Options()
    {
        TObAppCoreOptions options;
        options.DriverManager = &drivers;
        options.InstallServices = nullptr;  // the fixture installed the test backend
        options.PrepareDefaultDatabase = nullptr;
        options.DefaultServerFolder = temp.PathOf("data/Orbenta/Server");
        // An empty wait lets the retries for a missing server folder run through without delay.
        options.Wait = [](int32_t) {};
        return options;
    }

    testing_support::TTempFolder temp{"app-core"};
    TDriverManagerDouble drivers;
};

TEST_F(AppCoreTest, HostInterfacesEndInTheCoresOperations)
{
    auto core = NewCore();
    ASSERT_EQ(ApplicationBaseCore->ApplicationLog.get() != nullptr, true);
    ShowErrorMsg("broken");
    CoreSetStatusText("working");
    ASSERT_EQ(1u, core->Logs.size());
    EXPECT_EQ("broken", core->Logs[0].Text);
    EXPECT_EQ(0, core->Logs[0].Kind);
    EXPECT_EQ(3, core->Logs[0].Severity);
    EXPECT_EQ(std::vector<std::string>{"working"}, core->Hints);

    {
        void* intf = nullptr;
        EXPECT_EQ(S_OK, core->QueryInterface(IApplicationCore::IID, &intf));
        // QueryInterface hands out a reference that the caller must give back; the temporary
        // pointer takes it over and releases it at the end of the statement.
        IntfPtr<IApplicationCore>::Adopt(static_cast<IApplicationCore*>(intf));
    }

    // Kept for comparing addresses only. It must not be dereferenced once the core is gone.
    TApplicationBaseCore* installed = ApplicationBaseCore;
    core.reset();
    EXPECT_NE(installed, ApplicationBaseCore);  // the program-wide base core went with the core
}

// With no ini file present, the climb has to fall back to the default server folder, create it and
// open the test database in it. The driver manager gets its package folder before it is opened.
TEST_F(AppCoreTest, AFirstStartOnAnEmptyHomeEndsWithTheDatabaseOpen)
{
    auto core = NewCore();
    core->SetSettingsProfile("O3");
    core->RequestStage(StageDbOpen);

    EXPECT_EQ(StageDbOpen, core->GetStage()) << (core->Errors().empty() ? "" : core->Errors()[0]);
    EXPECT_TRUE(GlobalLangManager->IsActive());
    EXPECT_EQ("us", Gd->LanguageCode);
    EXPECT_EQ((std::vector<std::string>{"folder Drivers", "open"}), drivers.Calls);
    EXPECT_EQ(temp.PathOf("data/Orbenta/Server"), Gd->ServerFolder);
    EXPECT_TRUE(DirectoryExists(Gd->FilesFolder));
    // The pointer is used again after the walk down to StageDbConfigured: that walk closes the
    // connection but leaves the backend object in place.
    auto* backend = dynamic_cast<TTestDbBackend*>(core->GetDbController()->Connection());
    ASSERT_NE(nullptr, backend);
    EXPECT_TRUE(backend->IsConnected());
    // A new database has no data version, and opening it writes the program's own, which is 2.
    EXPECT_EQ("2", backend->GetDataVersion());
    EXPECT_EQ(std::vector<std::string>{"Connecting to test database"}, core->Hints);

    core->Changes.clear();
    EXPECT_EQ(StageDbConfigured, core->StageDown(StageDbConfigured));
    // Two stages down take three notifications, because the walk from 8 to 7 passes through 14,
    // the closing stage.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, 14}, {14, 7}, {7, 6}}), core->Changes);
    EXPECT_FALSE(backend->IsConnected());

    // Destroying the core undoes the stages still standing, which is where the driver manager is
    // closed.
    core.reset();
    EXPECT_EQ((std::vector<std::string>{"folder Drivers", "open", "close"}), drivers.Calls);
}

// The step from StageDbReady (5) loads the database configuration. It fails on the missing folder,
// so the climb stays at 5 and never tries to connect. The retries together produce a single error
// message.
TEST_F(AppCoreTest, AMissingServerFolderStopsTheClimbAtFive)
{
    Gd->ServerFolder = temp.PathOf("nowhere");
    auto core = NewCore();
    core->RequestStage(StageDbAccepted);
    EXPECT_EQ(StageDbReady, core->GetStage());
    ASSERT_EQ(1u, core->Errors().size());
    // A result of 0 from find means that the message begins with this text; the rest names the
    // folder and the cause.
    EXPECT_EQ(0u, core->Errors()[0].find("Database server folder is invalid or does not exist:"));
}

// The answer is true once per change: false while nothing has changed, true after the new entry
// appears, and false again because the new file name has been taken over by then.
TEST_F(AppCoreTest, CheckUserIniAnswersWhetherTheUsersOwnIniChanged)
{
    auto core = NewCore();
    const std::string work = IncludeTrailingPathDelimiter(temp.PathOf("work"));
    std::filesystem::create_directories(work);
    testing_support::WriteWholeFile(work + "Orbenta.ini", "[Options]\r\nLanguage=us\r\n");
    auto settings = MakeOwned<TObSettingsMgr>(work, "Orbenta.ini", core->GetSessionData(), work);
    IObSettingsMgr* previous = ObSettingsMgr;
    // The program-wide pointer is lent to the local manager and must be put back before that
    // manager is destroyed.
    ObSettingsMgr = settings.get();

    EXPECT_FALSE(core->CheckUserIni());
    // An entry for this user in [Users] names a private ini from now on.
    const std::string user = core->GetSessionData()->GetUserName();
    testing_support::WriteWholeFile(work + "Orbenta.ini", "[Users]\r\n" + user + "=mine.ini\r\n");
    EXPECT_TRUE(core->CheckUserIni());
    // The entry holds a bare file name, which is resolved against the work folder.
    EXPECT_EQ(work + "mine.ini", settings->GetUserMainIniFileName());
    EXPECT_FALSE(core->CheckUserIni());

    ObSettingsMgr = previous;
}

class TDirectoryPluginsDouble : public IDirectoryPlugins {
public:
    void LoadPlugin(int32_t Number, const std::string& Params) override
    {
        // Recorded before the throw, so a failed load shows up as well. Without parameters the
        // entry ends in a blank, as in "load 2 ".
        Calls.push_back("load " + std::to_string(Number) + " " + Params);
        if (!LoadError.empty()) throw Exception(LoadError);
    }
    std::string GetLocationId() override { return Location; }
    void UnloadPlugin() override { Calls.push_back("unload"); }
    std::vector<std::string> Calls;
    // An empty LoadError lets the load succeed; any other text is thrown as the exception's
    // message.
    std::string Location, LoadError;
};

// The user roles: bound with the local settings (the core listens from then on), loaded once the
// database is open, and with them the location that the directory plug-in reports.
TEST_F(AppCoreTest, UserRolesAreBoundAtThreeAndLoadedWithTheLocationAtNine)
{
    // Declared before the core and therefore destroyed after it, since the core keeps using its
    // address until its last stage is undone.
    TDirectoryPluginsDouble plugins;
    plugins.Location = "Room 4";
    TObAppCoreOptions options = Options();
    options.DirectoryPlugins = &plugins;
    TRecordingCore core(options);
    core.SetSettingsProfile("O3");
    core.RequestStage(StageLocalSettings);
    TRoleMgr& roles = *core.GetRoleMgr();
    // The function list is filled as soon as the local settings are reached, while the roles
    // themselves are not yet in force.
    EXPECT_EQ(102u, roles.Functions().Items().size());
    EXPECT_FALSE(roles.IsActive());
    // Setting a role while the roles are inactive still reaches RoleChanged, which proves that the
    // core is already listening.
    roles.SetRole(riPower, false);
    EXPECT_EQ(std::vector<TRoleID>{riPower}, core.RoleChanges);

    // The stored configuration names Basic as the default role; the plug-in is number 2.
    TRoleMgr stored;
    // A second role manager prepares the stored configuration, so the core's own one can learn of
    // it only by loading. The default flag moves from riNone to riBasic to leave a single default.
    stored.CreateLists();
    stored.Configuration().Roles[riNone].IsDefault = false;
    stored.Configuration().Roles[riBasic].IsDefault = true;
    TSettingsMgrTestDouble settings(temp.Path());
    IObSettingsMgr* previous = ObSettingsMgr;
    // SaveConfig writes through the program-wide settings manager, so the double has to be in
    // place before the call.
    ObSettingsMgr = &settings;
    stored.SaveConfig();
    auto programSettings = std::make_unique<TProgramSettings>();
    programSettings->ADirPluginID = 2;
    // After the swap, programSettings holds the previous settings. The same swap at the end of the
    // test puts them back.
    std::swap(GdSettings, programSettings);

    // The climb to the open database goes as on a first start, without a settings manager.
    ObSettingsMgr = previous;
    core.RequestStage(StageDbOpen);
    ASSERT_EQ(StageDbOpen, core.GetStage());
    ObSettingsMgr = &settings;
    core.RequestStage(StageRolesAndLocation);
    EXPECT_EQ(StageRolesAndLocation, core.GetStage());
    EXPECT_TRUE(roles.IsActive());
    EXPECT_EQ(riBasic, roles.GetRole());
    EXPECT_EQ(riBasic, core.RoleChanges.back());
    EXPECT_TRUE(core.Errors().empty()) << core.Errors()[0];
    // No configuration text is stored for plug-in 2, so it is loaded with empty parameters.
    EXPECT_EQ(std::vector<std::string>{"load 2 "}, plugins.Calls);
    EXPECT_EQ("Room 4", core.GetSessionData()->GetLocationId());
    const auto general = core.LogsOfKind(2);
    EXPECT_NE(general.end(), std::find(general.begin(), general.end(), "LocationID currently: Room 4"));
    EXPECT_TRUE(core.IsFunctionAllowed(2011, 1));  // Basic may close a patient
    EXPECT_FALSE(core.IsFunctionAllowed(1000, 1));

    // A plug-in that cannot be loaded is reported and unloaded; the stage is reached all the same.
    core.CurrentAcquireProfile().Values()->SetString("Sensor", "XR");
    core.StageDown(StageDbOpen);
    EXPECT_EQ((std::vector<std::string>{"load 2 ", "unload"}), plugins.Calls);
    EXPECT_EQ("", core.CurrentAcquireProfile().Values()->GetString("Sensor", ""));
    plugins.Calls.clear();
    plugins.LoadError = "no domain";
    // The second climb repeats only the step from 8 to 9, this time with a plug-in that throws.
    core.RequestStage(StageRolesAndLocation);
    EXPECT_EQ(StageRolesAndLocation, core.GetStage());
    EXPECT_EQ((std::vector<std::string>{"load 2 ", "unload"}), plugins.Calls);
    ASSERT_EQ(1u, core.Errors().size());
    // The exception's own message closes the text, after the two fixed lines.
    EXPECT_EQ("Error initializing AD plugin: x-ray configuration disabled\r\nActive Directory connection is only "
              "possible when running on a domain client\r\nno domain",
              core.Errors()[0]);

    std::swap(GdSettings, programSettings);
    ObSettingsMgr = previous;
}

// The configuration text is stored enciphered (it may hold the plug-in's credentials); the
// plug-in is handed it readable.
TEST_F(AppCoreTest, TheDirectoryPluginIsGivenItsStoredConfigurationDeciphered)
{
    TDirectoryPluginsDouble plugins;
    plugins.Location = "Room 4";
    TObAppCoreOptions options = Options();
    options.DirectoryPlugins = &plugins;
    TRecordingCore core(options);
    core.SetSettingsProfile("O3");
    // The database is opened before any settings manager is installed, so only the step to stage 9
    // works with the one prepared below.
    core.RequestStage(StageDbOpen);
    ASSERT_EQ(StageDbOpen, core.GetStage());

    const std::string work = temp.PathOf("work");
    std::filesystem::create_directories(work);
    testing_support::WriteWholeFile(work + "/Orbenta.ini", "");
    auto settings = MakeOwned<TObSettingsMgr>(work, "Orbenta.ini", core.GetSessionData(), work);
    settings->SetDbSettingsSource(MakeIntf<TDbSettingsTestDouble>(core.GetSessionData()));
    // The text goes into the database settings under the group GROUP_AD, with the plug-in number
    // 1001 as its key.
    WriteAdPluginConfig(*settings, 1001, "room=R2;password=s3cret");
    std::string stored;
    ASSERT_TRUE(settings->ReadDbSetting("1001", GROUP_AD, stored));
    // Reads the raw stored value, past the deciphering. Finding the password in it would mean that
    // it was stored in the clear.
    EXPECT_EQ(std::string::npos, stored.find("s3cret")) << stored;
    auto programSettings = std::make_unique<TProgramSettings>();
    programSettings->ADirPluginID = 1001;
    std::swap(GdSettings, programSettings);
    IObSettingsMgr* previous = ObSettingsMgr;
    ObSettingsMgr = settings.get();

    core.RequestStage(StageRolesAndLocation);
    EXPECT_EQ(std::vector<std::string>{"load 1001 room=R2;password=s3cret"}, plugins.Calls);
    EXPECT_EQ("Room 4", core.GetSessionData()->GetLocationId());

    // The local settings manager is declared after the core and dies before it, so the global
    // pointer must be restored before the core's destructor runs.
    ObSettingsMgr = previous;
    std::swap(GdSettings, programSettings);
}

// Walks through the conditions one at a time. With eam on and roles off, access depends on
// FullAccess; without common settings, or with active roles, it is granted here.
TEST_F(AppCoreTest, PatientAccessNeedsTheLinkedProgramOnlyWhenRolesAreOffAndEamIsOn)
{
    auto core = NewCore();
    EXPECT_TRUE(core->IsAccessAllowed());  // no common settings yet
    TGdCommonSettings common;
    common.eam = true;
    TGdCommonSettings* previous = GdCommonSettings;
    GdCommonSettings = &common;
    EXPECT_FALSE(core->IsAccessAllowed());
    Gd->FullAccess = true;
    EXPECT_TRUE(core->IsAccessAllowed());
    // Taken back so that the last answer rests on the active roles alone.
    Gd->FullAccess = false;
    core->GetRoleMgr()->CreateLists();
    core->GetRoleMgr()->SetActive(true);
    EXPECT_TRUE(core->IsAccessAllowed());  // roles in force decide on their own
    GdCommonSettings = previous;
}

// StageDbReady is 5, so closing everything gives five notifications, from 5 to 4 down to 1 to 0.
// The new profile name then stands with the core at StageNothing, ready for a new climb.
TEST_F(AppCoreTest, ChangingTheProfileClosesEverythingFirst)
{
    auto core = NewCore();
    core->SetSettingsProfile("O3");
    core->RequestStage(StageDbReady);
    ASSERT_EQ(StageDbReady, core->GetStage());
    core->Changes.clear();
    core->SetSettingsProfile("Other");
    EXPECT_EQ(StageNothing, core->GetStage());
    EXPECT_EQ(5u, core->Changes.size());
    EXPECT_EQ("Other", core->GetSettingsProfile());
}

}  // namespace
}  // namespace orbenta
