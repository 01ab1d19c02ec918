// Named pre-filter sets in their settings sections: the keys, the stored forms, the defaults of a
// missing key and the section names.
#include <gtest/gtest.h>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

// Sets some values of each kind (number, flag, integer), checks the stored text of a few and then
// loads them into a second list.
TEST(PreFiltersCfgList, ASavedSetReadsBackAsItWas)
{
    TMemIniFile ini("");
    TPreFiltersCfgList list;
    list.Add(std::make_unique<TPreFiltersCfg>("Intra"));
    TPreFiltersCfg& intra = *list.Item(0);
    intra.Gamma = 1.5;
    intra.BlackClip = 0.25;
    intra.EqualizeEnabled = true;
    // The only scaled value: 0.4 x 100 is stored as "40", which the raw read below confirms before
    // any loading could hide a wrong scale.
    intra.EqualizeStrength = 0.4;
    intra.NoiseFilterEnabled = true;
    intra.NoiseRadius = 2.5;
    intra.SuperFilterSd = 3.25;
    intra.SuperFilterThreshold = 7;
    intra.MedianEnabled = true;
    intra.MaskRadius = 130;
    list.SaveToSettings(ini, "");
    EXPECT_EQ("40", ini.ReadString("Prefilters_Intra", "PreEqualizeStrength", ""));
    EXPECT_EQ("1.5", ini.ReadString("Prefilters_Intra", "Gamma", ""));
    EXPECT_TRUE(ini.ReadBool("Prefilters_Intra", "MedianFilter", false));
    // Saving must not write the earlier median key, or a section would hold the flag twice.
    EXPECT_FALSE(ini.ValueExists("Prefilters_Intra", "MedianFilterEnabled"));
    EXPECT_EQ("2.5", ini.ReadString("Prefilters_Intra", "NoiseFilterStrength", ""));

    TPreFiltersCfgList loaded;
    // The other spelling of the name still has to reach the section written for "Intra".
    loaded.Add(std::make_unique<TPreFiltersCfg>("INTRA"));
    loaded.LoadFromSettings(ini, "");
    // Cast to the values alone, because the names differ in case and would not compare equal.
    EXPECT_EQ(static_cast<const TPreFilterValues&>(intra), static_cast<const TPreFilterValues&>(*loaded.Item(0)));
}

TEST(PreFiltersCfgList, MissingKeysGiveTheSetsDefaults)
{
    TMemIniFile ini("");
    ini.WriteString("Prefilters_Pan", "Gamma", "0.5");
    TPreFiltersCfgList list;
    auto pan = std::make_unique<TPreFiltersCfg>("Pan");
    // The set's own defaults differ from the built-in ones, so the test shows which of the two a
    // missing key gives.
    pan->Defaults.BlackClip = 0.5;
    pan->Defaults.EqualizeStrength = 0.9;
    pan->ResetToDefaults();
    // A stale value put in after the reset: loading must replace it by the default 0.5, not leave
    // it because the key is missing.
    pan->BlackClip = 9;
    list.Add(std::move(pan));
    list.LoadFromSettings(ini, "");
    EXPECT_DOUBLE_EQ(0.5, list.Item(0)->Gamma);
    EXPECT_DOUBLE_EQ(0.5, list.Item(0)->BlackClip);
    EXPECT_DOUBLE_EQ(0.9, list.Item(0)->EqualizeStrength);
    // Left alone here, so this is the built-in default of 90.
    EXPECT_EQ(90, list.Item(0)->MaskRadius);
}

TEST(PreFiltersCfgList, AValueThatIsNoNumberIsReportedAndTheDefaultUsed)
{
    TCoreTestDouble core;
    TMemIniFile ini("");
    ini.WriteString("Prefilters_Intra", "WhiteClip", "lots");
    TPreFiltersCfgList list;
    list.Add(std::make_unique<TPreFiltersCfg>("Intra"));
    // Differs from the default of 0, so the 0 expected below can only come from the load.
    list.Item(0)->WhiteClip = 3;
    list.LoadFromSettings(ini, "");
    EXPECT_DOUBLE_EQ(0.0, list.Item(0)->WhiteClip);
    EXPECT_EQ((std::vector<std::string>{"Invalid number:\r\nlots"}), core.LogsAt(3));
}

// Earlier builds stored the median flag as "MedianFilterEnabled": such a set keeps its flag, and
// the current key wins where a set holds both.
TEST(PreFiltersCfgList, TheMedianFlagIsReadFromEitherKey)
{
    // A null pointer means that the key is not written at all, which is not the same as a stored
    // "0".
    struct Case {
        const char* current;
        const char* earlier;
        bool defaultFlag;
        bool expected;
    } const cases[] = {
        {nullptr, nullptr, false, false}, {nullptr, nullptr, true, true}, {"1", nullptr, false, true},
        {"0", nullptr, true, false},      {nullptr, "1", false, true},    {nullptr, "0", true, false},
        {"0", "1", false, false},         {"1", "0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.current ? c.current : "-") << " " << (c.earlier ? c.earlier : "-")
                                        << " default " << c.defaultFlag);
        TMemIniFile ini("");
        if (c.current) ini.WriteString("Dev_Prefilters_Pan", "MedianFilter", c.current);
        if (c.earlier) ini.WriteString("Dev_Prefilters_Pan", "MedianFilterEnabled", c.earlier);
        TPreFiltersCfg pan("Pan");
        pan.Defaults.MedianEnabled = c.defaultFlag;
        // Starts from the opposite of the expected flag, so a load that leaves the field untouched
        // fails in each case.
        pan.MedianEnabled = !c.expected;
        pan.LoadFromSettings(ini, "Dev");
        EXPECT_EQ(c.expected, pan.MedianEnabled);
    }
}

TEST(PreFiltersCfgList, SectionsAreNamedByTheLastTenCharactersOfThePrefix)
{
    EXPECT_EQ("Prefilters_Intra", PreFiltersSectionName("", "Intra"));
    EXPECT_EQ("Dev_Prefilters_Ceph", PreFiltersSectionName("Dev", "Ceph"));
    // Twelve characters lose their first two; the shorter prefix above is kept whole.
    EXPECT_EQ("3456789012_Prefilters_Pan", PreFiltersSectionName("123456789012", "Pan"));
}

TEST(PreFiltersCfgList, AssignCopiesEverySetAndFindIgnoresCase)
{
    TPreFiltersCfgList source;
    source.Add(std::make_unique<TPreFiltersCfg>("Intra"));
    source.Add(std::make_unique<TPreFiltersCfg>("Pan"));
    source.Item(1)->Negative = true;
    TPreFiltersCfgList copy;
    // Assign has to replace the list, not add to it: this set must be gone and the count be 2.
    copy.Add(std::make_unique<TPreFiltersCfg>("Old"));
    copy.Assign(source);
    ASSERT_EQ(2, copy.Count());
    EXPECT_EQ(nullptr, copy.FindByName("Old"));
    ASSERT_NE(nullptr, copy.FindByName("pAN"));
    EXPECT_TRUE(copy.FindByName("pan")->Negative);
    // Different addresses show that each list owns its sets, so a change to one does not reach the
    // other.
    EXPECT_NE(source.Item(1), copy.FindByName("Pan")) << "a copy, not the same set";
}

}  // namespace
}  // namespace orbenta
