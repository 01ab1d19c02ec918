#include "app/roles/directory/AdPluginManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

class AdPluginManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (GlobalLangManager->IsActive()) return;
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
    TAdPlugInManager manager{nullptr, OB_AD_PLUGIN_DIR, nullptr};
};

TEST(AdPluginIndexTest, NumberFromTheLastFourCharacters)
{
    EXPECT_EQ(1001, AdPluginIndexFromName("AdTestRooms1001"));
    EXPECT_EQ(0, AdPluginIndexFromName("AdTestRooms"));
    EXPECT_EQ(0, AdPluginIndexFromName("Ad10x1"));
    EXPECT_EQ(0, AdPluginIndexFromName("101"));
    EXPECT_EQ("1003", AdPluginIndexToText(1003));
}

TEST_F(AdPluginManagerTest, LoadsAPluginAndAsksItForTheLocation)
{
    std::string text;
    EXPECT_EQ(E_FAIL_RESULT, manager.GetLocationID(text));
    EXPECT_EQ("", text);
    EXPECT_THROW(manager.Configure(nullptr, text), Exception);

    manager.LoadPlugin(1001, "room=R2;password=s3cret");
    EXPECT_EQ(1001, manager.PluginNumber());
    ASSERT_EQ(0, manager.GetLocationID(text));
    // The plug-in read its configuration and the host's language text.
    EXPECT_EQ("R2 OK:", text);
    EXPECT_EQ("R2 OK:", manager.GetLocationId());
    ASSERT_EQ(0, manager.GetLocations(text));
    EXPECT_EQ("R1=Surgery 1\nR2=Surgery 2\n", text);
    std::string config;
    EXPECT_EQ(0, manager.Configure(nullptr, config));
    EXPECT_EQ("room=R2;password=s3cret", config);

    // The same number again keeps the loaded plug-in; 0 unloads.
    manager.LoadPlugin(1001, "other");
    EXPECT_EQ("R2 OK:", manager.GetLocationId());
    manager.LoadPlugin(0, "");
    EXPECT_EQ(0, manager.PluginNumber());
    EXPECT_EQ("", manager.GetLocationId());
}

TEST_F(AdPluginManagerTest, RefusedPluginsLeaveNoneLoaded)
{
    struct Case {
        int32_t number;
        const char* message;  // the start of the refusal
    };
    for (const Case& c : {Case{1002, "Load AD Plugin: invalid plugin index: 1002"},
                          Case{7, "Load AD Plugin: invalid plugin index: 7"},
                          // A plug-in of another interface version.
                          Case{1000, "Load AD Plugin: "},
                          // A plug-in that does not initialise.
                          Case{1003, "Load AD Plugin: plugin 1003 did not initialize"}}) {
        manager.LoadPlugin(1001, "room=R1;");
        try {
            manager.LoadPlugin(c.number, "");
            ADD_FAILURE() << c.number;
        } catch (const Exception& e) {
            EXPECT_EQ(0, std::string(e.what()).rfind(c.message, 0)) << e.what();
        }
        EXPECT_EQ(0, manager.PluginNumber()) << c.number;
        std::string text;
        EXPECT_EQ(E_FAIL_RESULT, manager.GetLocationID(text));
    }
}

// A plug-in another user could have changed, or put into a folder others may write, never runs.
TEST_F(AdPluginManagerTest, APluginOthersCanChangeIsRefused)
{
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
    };
    for (const Case& c : {Case{"group-writable plug-in", 0755, 0775}, Case{"folder open to the group", 0775, 0755}}) {
        testing_support::TTempFolder temp("adplugin");
        const std::string folder = temp.PathOf("plugins");
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/AdTestRooms1001.so";
        std::filesystem::copy_file(std::string(OB_AD_PLUGIN_DIR) + "/AdTestRooms1001.so", file);
        ASSERT_EQ(0, ::chmod(file.c_str(), c.fileMode));
        ASSERT_EQ(0, ::chmod(folder.c_str(), c.folderMode));
        TAdPlugInManager planted(nullptr, folder, nullptr);
        try {
            planted.LoadPlugin(1001, "room=R1;");
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const Exception& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("is refused")) << c.name << ": " << e.what();
        }
        EXPECT_EQ(0, planted.PluginNumber()) << c.name;
    }
}

TEST_F(AdPluginManagerTest, NoPluginFolderNoPlugin)
{
    TAdPlugInManager empty(nullptr, "/nonexistent", nullptr);
    EXPECT_THROW(empty.LoadPlugin(1001, ""), Exception);
    EXPECT_EQ(0, empty.PluginNumber());
}

TEST_F(AdPluginManagerTest, TheProgramWideManager)
{
    EXPECT_FALSE(AdPluginActive());
    CreateAdPluginManager(nullptr, OB_AD_PLUGIN_DIR, nullptr);
    ASSERT_NE(nullptr, AdPluginManager());
    EXPECT_FALSE(AdPluginActive());
    AdPluginManager()->LoadPlugin(1001, "room=R1;");
    EXPECT_TRUE(AdPluginActive());
    CreateAdPluginManager(nullptr, OB_AD_PLUGIN_DIR, nullptr);
    EXPECT_FALSE(AdPluginActive());
    FreeAdPluginManager();
    EXPECT_EQ(nullptr, AdPluginManager());
}

TEST(AdPluginConfigTest, TheStoredConfigurationHidesItsSecrets)
{
    const std::string stored = EncipherSecret(TSettingKeyKind::DirectoryPlugins, "room=R2;password=s3cret");
    EXPECT_EQ(std::string::npos, stored.find("s3cret"));
    EXPECT_EQ("room=R2;password=s3cret", DecipherSecret(TSettingKeyKind::DirectoryPlugins, stored));
}

}  // namespace
}  // namespace orbenta
