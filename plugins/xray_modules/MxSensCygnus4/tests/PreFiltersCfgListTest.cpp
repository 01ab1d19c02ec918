// Named pre-filter sets in their settings sections: the keys, the stored forms, the defaults of a
// missing key and the section names.
#include <gtest/gtest.h>

#include "foundation/tests/TestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensCygnus4/PreFiltersCfgList.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensCygnus4 {
namespace {

// Saves sets of filter values to an in-memory settings file and loads them back, one section per
// set. The section name comes from PreFiltersSectionName, and a list must already hold a set of
// that name for loading to fill it. Keys that are missing or unreadable fall back to the set's
// Defaults, not to its current values.
TEST(PreFiltersCfgList, ASavedSetReadsBackAsItWas)
{
    TMemIniFile ini("");
    TPreFiltersCfgList list;
    list.Add(std::make_unique<TPreFiltersCfg>("Intra"));
    TPreFiltersCfg& intra = *list.Item(0);
    intra.Gamma = 1.5;
    intra.BlackClip = 0.25;
    intra.EqualizeEnabled = true;
    intra.EqualizeStrength = 0.4;
    intra.NoiseFilterEnabled = true;
    intra.NoiseRadius = 2.5;
    intra.SuperFilterSd = 3.25;
    intra.SuperFilterThreshold = 7;
    intra.MedianEnabled = true;
    intra.MaskRadius = 130;
    list.SaveToSettings(ini, "");
    // The strength is stored in percent: 0.4 becomes "40".
    EXPECT_EQ("40", ini.ReadString("Prefilters_Intra", "PreEqualizeStrength", ""));
    EXPECT_EQ("1.5", ini.ReadString("Prefilters_Intra", "Gamma", ""));
    EXPECT_TRUE(ini.ReadBool("Prefilters_Intra", "MedianFilterEnabled", false));
    EXPECT_EQ("2.5", ini.ReadString("Prefilters_Intra", "NoiseFilterStrength", ""));

    TPreFiltersCfgList loaded;
    // The other spelling still finds the section Prefilters_Intra, since section names are matched
    // without regard to case.
    loaded.Add(std::make_unique<TPreFiltersCfg>("INTRA"));
    loaded.LoadFromSettings(ini, "");
    // The casts compare the filter values alone; the names of the two sets differ in case.
    EXPECT_EQ(static_cast<const TPreFilterValues&>(intra), static_cast<const TPreFilterValues&>(*loaded.Item(0)));
}

TEST(PreFiltersCfgList, MissingKeysGiveTheSetsDefaults)
{
    TMemIniFile ini("");
    ini.WriteString("Prefilters_Pan", "Gamma", "0.5");
    TPreFiltersCfgList list;
    auto pan = std::make_unique<TPreFiltersCfg>("Pan");
    pan->Defaults.BlackClip = 0.5;
    pan->Defaults.EqualizeStrength = 0.9;
    pan->ResetToDefaults();
    // A current value that differs from the default: loading must replace the 9 by 0.5, not keep
    // it.
    pan->BlackClip = 9;
    list.Add(std::move(pan));
    list.LoadFromSettings(ini, "");
    EXPECT_DOUBLE_EQ(0.5, list.Item(0)->Gamma);
    EXPECT_DOUBLE_EQ(0.5, list.Item(0)->BlackClip);
    EXPECT_DOUBLE_EQ(0.9, list.Item(0)->EqualizeStrength);
    EXPECT_EQ(90, list.Item(0)->MaskRadius);
}

TEST(PreFiltersCfgList, AValueThatIsNoNumberIsReportedAndTheDefaultUsed)
{
    testing_support::TTempFolder folder("prefilterlist");
    testing_support::TScopedEnv config("XDG_CONFIG_HOME", folder.PathOf("config"));
    MxTest::TRecordingLink link;
    // The library is given a pointer to link, so ExitModuleLibrary has to run before link goes out
    // of scope.
    MxModuleBase::InitModuleLibrary(nullptr, &link, {});
    TMemIniFile ini("");
    ini.WriteString("Prefilters_Intra", "WhiteClip", "lots");
    TPreFiltersCfgList list;
    list.Add(std::make_unique<TPreFiltersCfg>("Intra"));
    list.Item(0)->WhiteClip = 3;
    list.LoadFromSettings(ini, "");
    // The unreadable text gives the default 0, not the 3 set before loading.
    EXPECT_DOUBLE_EQ(0.0, list.Item(0)->WhiteClip);
    EXPECT_EQ((std::vector<std::string>{"Invalid number:\r\nlots"}), link.Messages);
    MxModuleBase::ExitModuleLibrary();
}

TEST(PreFiltersCfgList, SectionsAreNamedByTheLastTenCharactersOfThePrefix)
{
    EXPECT_EQ("Prefilters_Intra", PreFiltersSectionName("", "Intra"));
    EXPECT_EQ("Dev_Prefilters_Ceph", PreFiltersSectionName("Dev", "Ceph"));
    // Of the twelve characters the first two are dropped. An empty prefix adds no underscore
    // either.
    EXPECT_EQ("3456789012_Prefilters_Pan", PreFiltersSectionName("123456789012", "Pan"));
}

TEST(PreFiltersCfgList, AssignCopiesEverySetAndFindIgnoresCase)
{
    TPreFiltersCfgList source;
    source.Add(std::make_unique<TPreFiltersCfg>("Intra"));
    source.Add(std::make_unique<TPreFiltersCfg>("Pan"));
    source.Item(1)->Negative = true;
    TPreFiltersCfgList copy;
    copy.Add(std::make_unique<TPreFiltersCfg>("Old"));
    copy.Assign(source);
    // Assign replaces the list: "Old" is gone, and two sets remain instead of three.
    ASSERT_EQ(2, copy.Count());
    EXPECT_EQ(nullptr, copy.FindByName("Old"));
    ASSERT_NE(nullptr, copy.FindByName("pAN"));
    EXPECT_TRUE(copy.FindByName("pan")->Negative);
    EXPECT_NE(source.Item(1), copy.FindByName("Pan")) << "a copy, not the same set";
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4
