// The extensions list in the link settings: the user's entries saved and read back with the gaps
// that the built-in entries leave, the built-in entries of the switched-on links, and the entry
// behind a clicked menu item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "links/programs/Extensions.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

std::unique_ptr<TExtension> UserEntry(const std::string& Name, uint8_t Placement = epToolsMenu)
{
    auto entry = std::make_unique<TExtension>();
    entry->Name = Name;
    entry->CmdLine = "/usr/bin/" + Name;
    entry->Parameters = "-p %PATID%";
    entry->StartIn = "/srv/" + Name;
    entry->StartupMode = 2;
    entry->StartupMonitor = 1;
    entry->Placement = Placement;
    entry->ImageParameter = 4;
    entry->ImageFolder = "/srv/images";
    entry->ImageCmdLine = "-i %s";
    entry->ShortCut = "Ctrl+Shift+F5";
    return entry;
}

std::vector<std::string> Names(const TExtensionsList& List)
{
    std::vector<std::string> names;
    for (int i = 0; i < List.Count(); ++i) names.push_back(List.Extension(i).Name);
    return names;
}

class ExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ActivateEnglishGlobTexts(); }
    TMemIniFile settings{""};
};

TEST_F(ExtensionsTest, SavingLeavesTheBuiltInEntriesNumbersFreeAndLoadingSkipsThem)
{
    TExtensionsList list;
    list.Append(UserEntry("viewer"));
    list.Append(UserEntry("ceph", epAllMenus));
    TBuiltInLinks links;
    links.Sidexis = links.OrthoAnalyzer = links.QRay = true;
    AddBuiltInLinks(list, links, settings);
    ASSERT_EQ(5, list.Count());
    TExternalLinkSwitches switches;
    switches.EnableSidexisLink = switches.EnableTasqLink = true;
    SaveExtensions(settings, list, switches);

    EXPECT_EQ(5, settings.ReadInteger("Extensions", "NumberOf", 0));
    EXPECT_EQ("viewer", settings.ReadString("Extensions", "Name1", ""));
    EXPECT_EQ("ceph", settings.ReadString("Extensions", "Name2", ""));
    for (const char* gap : {"Name3", "Name4", "Name5", "CmdLine3"})
        EXPECT_FALSE(settings.ValueExists("Extensions", gap)) << gap;
    EXPECT_TRUE(settings.ReadBool("Options", "EnableTasqLink", false));

    TExtensionsList loaded;
    loaded.Append(UserEntry("left over"));
    TExternalLinkSwitches read;
    LoadExtensions(settings, loaded, read);
    ASSERT_EQ((std::vector<std::string>{"viewer", "ceph"}), Names(loaded));
    const TExtension& ceph = loaded.Extension(1);
    EXPECT_EQ(ekUserProgram, ceph.Kind);
    EXPECT_EQ("/usr/bin/ceph", ceph.CmdLine);
    EXPECT_EQ("-p %PATID%", ceph.Parameters);
    EXPECT_EQ("/srv/ceph", ceph.StartIn);
    EXPECT_EQ(2, ceph.StartupMode);
    EXPECT_EQ(1, ceph.StartupMonitor);
    EXPECT_EQ(epAllMenus, ceph.Placement);
    EXPECT_EQ(4, ceph.ImageParameter);
    EXPECT_EQ("/srv/images", ceph.ImageFolder);
    EXPECT_EQ("-i %s", ceph.ImageCmdLine);
    EXPECT_EQ("Ctrl+Shift+F5", ceph.ShortCut);
    EXPECT_TRUE(read.EnableSidexisLink);
    EXPECT_TRUE(read.EnableTasqLink);
    EXPECT_FALSE(read.EnableCliniViewLink);
}

TEST_F(ExtensionsTest, MissingKeysReadAsTheirDefaultsAndSavingErasesEntriesNoLongerListed)
{
    settings.WriteInteger("Extensions", "NumberOf", 3);
    settings.WriteString("Extensions", "Name3", "bare");
    settings.WriteString("Extensions", "Name9", "beyond NumberOf");
    TExtensionsList list;
    TExternalLinkSwitches switches;
    LoadExtensions(settings, list, switches);
    ASSERT_EQ((std::vector<std::string>{"bare"}), Names(list));
    const TExtension& bare = list.Extension(0);
    EXPECT_EQ(-1, bare.StartupMonitor);
    EXPECT_EQ("%s", bare.ImageCmdLine);
    EXPECT_EQ(epToolsMenu, bare.Placement);
    EXPECT_TRUE(bare.CmdLine.empty() && bare.ShortCut.empty());

    list.Clear();
    SaveExtensions(settings, list, switches);
    EXPECT_EQ(0, settings.ReadInteger("Extensions", "NumberOf", -1));
    EXPECT_FALSE(settings.ValueExists("Extensions", "Name3"));
    EXPECT_FALSE(settings.ValueExists("Extensions", "Name9"));
}

// A damaged count does not make the loading count up to it: the entries are the name keys present,
// in their numbers' order, as the reader of "Name<n>" finds them (any letter case, no leading zero).
TEST_F(ExtensionsTest, AHugeCountLoadsTheEntriesPresentInTheirOrder)
{
    settings.WriteInteger("Extensions", "NumberOf", 2147483647);
    settings.WriteString("Extensions", "Name2000000000", "far");
    settings.WriteString("Extensions", "NAME7", "upper");
    settings.WriteString("Extensions", "Name3", "three");
    settings.WriteString("Extensions", "Name07", "leading zero");
    settings.WriteString("Extensions", "Namex", "no number");
    TExtensionsList list;
    TExternalLinkSwitches switches;
    LoadExtensions(settings, list, switches);
    EXPECT_EQ((std::vector<std::string>{"three", "upper", "far"}), Names(list));
}

TEST_F(ExtensionsTest, BuiltInEntriesFollowTheUsersAndAreReplacedByTheNextBuild)
{
    TExtensionsList list;
    list.Append(UserEntry("mine"));
    settings.WriteString("DigitalOrderLink", "ExeFilePath", "/opt/order/order");
    TBuiltInLinks links;
    links.CompuCeph = links.DigitalOrder = links.IoScan = links.ZezoraVidiviv = true;
    AddBuiltInLinks(list, links, settings);
    EXPECT_EQ((std::vector<std::string>{"mine", "Compu-Ceph open patient", "Compu-Ceph Pre-treatment image",
                                        "Compu-Ceph Intermediate 1 image", "Compu-Ceph Intermediate 2 image",
                                        "Compu-Ceph Intermediate 3 image", "Compu-Ceph Final image",
                                        "Digital Order - new order", "Digital Order - history",
                                        "Shining 3D existing case", "Shining 3D new case"}),
              Names(list));
    const TExtension& phase3 = list.Extension(5);
    EXPECT_EQ("3", phase3.Parameters);
    EXPECT_EQ(epAllMenus, phase3.Placement);
    EXPECT_EQ(1, phase3.ImageParameter);
    EXPECT_EQ("/opt/order/order", list.Extension(8).CmdLine);
    EXPECT_EQ(5, list.Extension(8).ImageParameter);
    EXPECT_EQ("new_case", list.Extension(10).Parameters);

    TBuiltInLinks dezuzOvor;
    dezuzOvor.DezuzOvor = true;
    AddBuiltInLinks(list, dezuzOvor, settings);
    EXPECT_EQ((std::vector<std::string>{"mine", "DezuzOvor open patient", "DezuzOvor new image"}), Names(list));
    EXPECT_EQ("c:\\smtceph\\smtceph.Exe", list.Extension(1).CmdLine);
    EXPECT_EQ("-nosplash", list.Extension(1).Parameters);
    RemoveBuiltInLinks(list);
    EXPECT_EQ((std::vector<std::string>{"mine"}), Names(list));
}

TEST_F(ExtensionsTest, AMenuIndexCountsOnlyTheEntriesThatMenuShows)
{
    TExtensionsList list;
    list.Append(UserEntry("tools a", epToolsMenu));
    list.Append(UserEntry("context b", epContextMenu));
    list.Append(UserEntry("both c", epAllMenus));
    list.Append(UserEntry("tools d", epToolsMenu));
    struct TCase {
        int32_t Index;
        bool ToolsMenu;
        const char* Expected;  // null: no entry
    };
    const TCase cases[] = {
        {0, true, "tools a"},   {1, true, "both c"},     {2, true, "tools d"}, {3, true, nullptr},
        {0, false, "context b"}, {1, false, "both c"},   {2, false, nullptr},  {-1, true, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Index) + (c.ToolsMenu ? " tools" : " context"));
        const TExtension* entry = ExtensionOfMenuItem(list, c.Index, c.ToolsMenu);
        if (c.Expected == nullptr)
            EXPECT_EQ(nullptr, entry);
        else
            EXPECT_EQ(c.Expected, entry != nullptr ? entry->Name : std::string("none"));
    }
}

}  // namespace
}  // namespace orbenta
