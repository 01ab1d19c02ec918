// The scanner definitions' ini: what a fresh or damaged ini loads as, the round trip through
// saving with renumbering, decimals with either separator; the usage filter and the captions.
#include <gtest/gtest.h>

#include <fstream>

#include "capture/scan/ScannerDefs.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing {
namespace {

class ScannerDefsTest : public ::testing::Test {
protected:
    // The default profile's name and the captions are compared with their English wording.
    void SetUp() override { testing_support::ActivateEnglishGlobTexts(); }
    // The list is global to the program and would carry its definitions into the next test.
    void TearDown() override { ScannerDefList().Clear(); }

    // Writes a real file under a fixed name, so each call replaces the one before. The file is
    // needed because Stored reads it back past the ini class.
    std::unique_ptr<TMemIniFile> IniOf(const std::string& Text)
    {
        const std::string path = folder_.WriteFile("ScannerDef.ini", Text);
        return std::make_unique<TMemIniFile>(path);
    }
    // The raw text, to see what the ini class would hide on reading, such as quotes round a value
    // or keys left over from an old numbering.
    std::string Stored() const
    {
        std::ifstream in(folder_.Path() / "ScannerDef.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < ScannerDefList().Count(); ++i) names.push_back(ScannerDefList()[i]);
        return names;
    }
    // The reference points into the list and does not outlive the next load.
    static const TScannerDef& Def(int Index) { return *static_cast<TScannerDef*>(ScannerDefList().Objects(Index)); }

    testing_support::TTempFolder folder_{"scannerdefs"};
};

TEST_F(ScannerDefsTest, WhatAnIniLoadsAs)
{
    struct TCase {
        const char* Name;
        const char* Ini;
        std::vector<std::string> Names;
    };
    const std::vector<TCase> cases = {
        {"no profiles at all: the default one", "", {"Default"}},
        {"none numbered: the template", "[ScannerDefs]\nNumberOf=0\n[ScannerDefDefault]\nName=Template\nResolution=600\n",
         {"Template"}},
        {"an entry without a name is skipped",
         "[ScannerDefs]\nNumberOf=3\nName1=Film\nName2=\nName3=\"Paper\"\n", {"Film", "Paper"}},
        {"a name taken twice is left out the second time", "[ScannerDefs]\nNumberOf=2\nName1=A\nName2=A\n", {"A"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rows are loaded one after another without clearing, so each also shows that loading
        // replaces the list and does not add to it. The temporary ini lives until the call has
        // returned.
        LoadScannerDefsFrom(*IniOf(c.Ini));
        EXPECT_EQ(Names(), c.Names);
    }
    // Taken by position: this has to stay the row with the template, whose 600 must arrive along
    // with its name.
    LoadScannerDefsFrom(*IniOf(cases[1].Ini));
    EXPECT_EQ(Def(0).Resolution, 600);
}

TEST_F(ScannerDefsTest, SavingRenumbersAndTheValuesComeBack)
{
    // The third entry mixes good values with bad ones: a gamma with a comma, a frame edge that is
    // no number, and a driver and a scale beyond their ranges. The nameless second entry leaves a
    // gap in the numbering for saving to close.
    auto ini = IniOf("[ScannerDefs]\nNumberOf=3\nName1=Film\nName2=\nName3=Paper\nScannerName3=\"test:1\"\n"
                     "PixelType3=2\nGamma3=1,8\nFrameRight3=2.5\nFrameBottom3=abc\nTwainDriver3=9\nExposureScale3=5\n"
                     "UseUi3=0\nKeepOpen3=0\nScannerUsage3=3\nRotation3=1\nMirror3=3\nUnits3=2\nNoFrame3=0\nXferMech3=1\n");
    LoadScannerDefsFrom(*ini);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Film", "Paper"}));
    // Entry 3 of the ini is index 1 in the list, as the nameless entry was skipped.
    const TScannerDef& paper = Def(1);
    EXPECT_EQ(paper.ScannerName, "test:1");
    EXPECT_EQ(paper.PixelType, 2);
    EXPECT_DOUBLE_EQ(paper.Gamma, 1.8);
    EXPECT_DOUBLE_EQ(paper.FrameRight, 2.5);
    // "abc" cannot be read, so the field falls back to its default, a huge number that stands for
    // no limit given.
    EXPECT_DOUBLE_EQ(paper.FrameBottom, 1.7E308);
    // Driver 9 and scale 5 are out of range and become 0. They are not clamped to the nearest
    // valid value.
    EXPECT_EQ(paper.TwainDriver, 0);
    EXPECT_EQ(paper.ExposureScale, 0);
    EXPECT_FALSE(paper.UseUi);
    EXPECT_FALSE(paper.KeepOpen);
    EXPECT_EQ(paper.ScannerUsage, 3);

    SaveScannerDefsTo(*ini);
    // Saving changes the ini in memory only; this writes it to the file that Stored reads.
    ini->UpdateFile();
    const std::string stored = Stored();
    EXPECT_NE(stored.find("NumberOf=2"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Name2=Paper"), std::string::npos) << stored;
    // "Paper" moved from number 3 to 2, and its old keys must be gone, or a later load with a
    // higher count would find it twice.
    EXPECT_EQ(stored.find("Name3"), std::string::npos) << stored;
    EXPECT_NE(stored.find("ScannerName2=\"test:1\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("Gamma2=1.8"), std::string::npos) << stored;

    // What was saved loads as it was.
    const TScannerDef before = paper;
    LoadScannerDefsFrom(TMemIniFile((folder_.Path() / "ScannerDef.ini").string()));
    ASSERT_EQ(Names(), (std::vector<std::string>{"Film", "Paper"}));
    const TScannerDef& after = Def(1);
    EXPECT_EQ(after.ScannerName, before.ScannerName);
    EXPECT_EQ(after.Rotation, 1);
    EXPECT_EQ(after.Mirror, 3);
    EXPECT_EQ(after.Units, 2);
    EXPECT_FALSE(after.NoFrame);
    EXPECT_EQ(after.XferMech, 1);
    EXPECT_DOUBLE_EQ(after.Gamma, before.Gamma);
    // The huge default has to survive being written as text and read again.
    EXPECT_DOUBLE_EQ(after.FrameBottom, before.FrameBottom);
    EXPECT_EQ(after.ScannerUsage, 3);
}

TEST_F(ScannerDefsTest, TheUsageFilterAndTheCaptions)
{
    LoadScannerDefsFrom(*IniOf("[ScannerDefs]\nNumberOf=4\nName1=Everywhere\nName2=Not in the main window\n"
                               "ScannerUsage2=1\nName3=Input form only\nScannerUsage3=3\nName4=Nowhere\nScannerUsage4=7\n"));
    // The pointers in the result belong to the list; only the names are copied out.
    auto names = [](const std::vector<TScannerDef*>& Defs) {
        std::vector<std::string> result;
        for (const TScannerDef* def : Defs) result.push_back(def->Name);
        return result;
    };
    // A set bit hides a profile: 1 from the main window, 2 from the document view, 4 from the
    // input form. "Input form only" has 3, which is 1 + 2, and "Nowhere" has 7. Without the key
    // the usage is 0 and the profile shows everywhere.
    EXPECT_EQ(names(GetScannerDefsForUsage(ScanUsageMainWindow)), (std::vector<std::string>{"Everywhere"}));
    EXPECT_EQ(names(GetScannerDefsForUsage(ScanUsageDocumentView)),
              (std::vector<std::string>{"Everywhere", "Not in the main window"}));
    EXPECT_EQ(names(GetScannerDefsForUsage(ScanUsageInputForm)),
              (std::vector<std::string>{"Everywhere", "Input form only", "Not in the main window"}));
    // No profile has bit 8 set, so none is hidden, not even "Nowhere".
    EXPECT_EQ(GetScannerDefsForUsage(8).size(), 4u);

    struct TCase {
        bool SetParameters;
        int32_t PixelType, BitDepth, Resolution;
        const char* Caption;
    };
    // Depth is counted per channel, so colour at 8 gives 3 * 8 = 24bpp. Mono is 1bpp whatever the
    // depth says, and an unknown pixel type such as 7 reads as gray. Without set parameters the
    // numbers are left out, as the scanner decides them.
    for (const TCase& c : {TCase{false, 2, 8, 300, "Film: defined by scanner"}, TCase{true, 2, 8, 300, "Film: Col 24bpp 300dpi"},
                           TCase{true, 0, 8, 600, "Film: Mono 1bpp 600dpi"}, TCase{true, 1, 16, 150, "Film: Gray 16bpp 150dpi"},
                           TCase{true, 7, 8, 75, "Film: Gray 8bpp 75dpi"}}) {
        TScannerDef def;
        def.Name = "Film";
        def.SetParameters = c.SetParameters;
        def.PixelType = c.PixelType;
        def.BitDepth = c.BitDepth;
        def.Resolution = c.Resolution;
        EXPECT_EQ(FormatScannerDefCaption(def), c.Caption);
    }
}

}  // namespace
}  // namespace orbenta::testing
