// The tooth-status block in ini sections: every stored version read, the bitewing repair, the
// defaults, and the written form as an independent ini reader (Python's configparser) sees it.
#include <gtest/gtest.h>

#include <fstream>

#include "acquisition/tooth/ToothStatus.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::TTempFolder;

// All values differ, so a default taken from the wrong place shows up: the tests expect 1.1 for
// intra-oral images, 1.2 for PAN, 1.3 for CEPH, 1.5 for TOMO and 1.6 for OCCLU and OCCLL.
constexpr TCategoryScaleFactors kFactors = {1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8};

// Entries 0 and 1 serve the bitewings, and entry 2 + i serves adult tooth i: the last tooth, i =
// 31, gets 31 % 4 = 3.
TDefaultRotations Rotations()
{
    TDefaultRotations rotations{};
    rotations[0] = 3;  // left bitewings
    rotations[1] = 1;  // right bitewings
    for (int i = 0; i < 32; ++i) rotations[size_t(2 + i)] = i % 4;
    return rotations;
}

class ToothStatusTest : public testing_support::EnglishToothTablesTest {
protected:
    // Loads the block from an ini text.
    TToothStatusBlock Load(const std::string& Text, uint8_t DefaultMode = 0)
    {
        const std::string file = folder_.WriteFile("teeth.ini", Text);
        TMemIniFile ini(file);
        TToothStatusBlock block;
        LoadToothStatus(&ini, "inform0", kFactors, tnsFdi, block, DefaultMode, Rotations());
        return block;
    }
    TTempFolder folder_{"toothstatus"};
};

// The rows fill this by position, so the order of the fields matters: a new field in the middle
// shifts the values of every row.
struct TExpected {
    int32_t rotation, mirror, contrast, brightness;
    bool compressionDefault;
    uint8_t compression;
    int32_t jpegQuality;
    uint8_t mode;
    std::string code, profile, caption;
    int32_t offset;
    bool offsetDefault;
    double scale;
    uint8_t source;
    double pixelSize;
};

void ExpectRecord(const TExpected& e, const TToothStatusRec& r)
{
    EXPECT_EQ(e.rotation, r.Rotation);
    EXPECT_EQ(e.mirror, r.Mirror);
    EXPECT_EQ(e.contrast, r.Contrast);
    EXPECT_EQ(e.brightness, r.Brightness);
    EXPECT_EQ(e.compressionDefault, r.CompressionDefault);
    EXPECT_EQ(e.compression, r.Compression);
    EXPECT_EQ(e.jpegQuality, r.JpegQuality);
    EXPECT_EQ(e.mode, r.AcquisitionMode);
    EXPECT_EQ(e.code, r.Code);
    EXPECT_EQ(e.profile, r.ScannerProfile);
    EXPECT_EQ(e.caption, r.Caption);
    EXPECT_EQ(e.offset, r.BrightnessOffset);
    EXPECT_EQ(e.offsetDefault, r.BrightnessOffsetDefault);
    EXPECT_DOUBLE_EQ(e.scale, r.ScaleFactor);
    EXPECT_EQ(e.source, r.AcquisitionSource);
    EXPECT_DOUBLE_EQ(e.pixelSize, r.DefaultPixelSize);
    // Kind 0 is a tooth; bitewings have 1 and the extra image types 2, so this helper suits tooth
    // records only.
    EXPECT_EQ(0, r.Kind);
}

TEST_F(ToothStatusTest, EveryStoredVersionIsRead)
{
    // In version 105 a value holds rotation, mirror, contrast, brightness, compression, JPEG
    // quality, mode, code, profile, caption, offset, offset-is-default, scale, source and pixel
    // size. Going back, 104 lacks the pixel size, 103 the source, 102 the scale, 101 the caption
    // and offset, 100 the profile. Version 0 has no contrast or brightness, and the oldest form
    // has only four numbers and a text.
    struct Row {
        const char* version;  // empty: no Version key
        const char* value;
        TExpected expected;
    };
    // Fields not in a version keep the defaults tooth 11 had (caption "11" emptied, mode 0).
    const Row rows[] = {
        {"105", R"(0 0 50 50 3 85 2 "11" "" "" 0 1 1.5 1 0)",
         {0, 0, 50, 50, false, 2, 85, 2, "11", "", "", 0, true, 1.5, 1, 0}},
        {"105", R"(1 2 40 60 0 90 5 "12" "Flatbed A" "Upper right" -5 0 2,5 7 18.5)",
         {1, 2, 40, 60, true, 0, 90, 5, "12", "Flatbed A", "Upper right", -5, false, 2.5, 7, 18.5}},
        {"105", R"(0 0 50 50 5 85 9 "11" "" "11" 0 1 x 8 0)",
         {0, 0, 50, 50, true, 0, 85, 1, "11", "", "", 0, true, 1.7E308, 0, 0}},
        {"104", R"(3 0 45 55 1 80 2 "13" "P" "" 2 1 1.25 4)",
         {3, 0, 45, 55, false, 0, 80, 2, "13", "P", "", 2, true, 1.25, 4, 0}},
        {"103", R"(0 1 50 50 4 75 3 "14" "Q" "Mine" 0 1 0.5)",
         {0, 1, 50, 50, false, 3, 75, 3, "14", "Q", "Mine", 0, true, 0.5, 0, 0}},
        {"102", R"(0 0 50 50 2 70 2 "15" "R" "Yours" 7 0)",
         {0, 0, 50, 50, false, 1, 70, 2, "15", "R", "Yours", 7, false, 1.0, 0, 0}},
        {"101", R"(2 0 30 20 0 85 4 "16" "S")", {2, 0, 30, 20, true, 0, 85, 4, "16", "S", "", 0, true, 1.0, 0, 0}},
        {"100", R"(1 1 30 20 2 60 2 "17")", {1, 1, 30, 20, false, 1, 60, 2, "17", "", "", 0, true, 1.0, 0, 0}},
        {"0", R"(1 0 2 70 2 "18")", {1, 0, 50, 50, false, 1, 70, 2, "18", "", "", 0, true, 1.0, 0, 0}},
        {"", "3 1 40 60 Upper left", {3, 1, 40, 60, true, 0, 85, 0, "Upper left", "", "Upper left", 0, true, 1.0, 0, 0}},
        {"99", "0 0 45 65 21", {0, 0, 45, 65, true, 0, 85, 0, "21", "", "", 0, true, 1.0, 0, 0}},
        {"105", R"(0 0 50 50 0 85 2 "11111111112222222222333333" "" "" 0 1 1 0 0)",
         {0, 0, 50, 50, true, 0, 85, 2, "1111111111222222222233333", "", "", 0, true, 1.0, 0, 0}},
    };
    // Compression is stored one higher, with 0 for the default: 3 is read as 2, while 5 is out of
    // range and becomes the default. In the same row mode 9 turns into 1, source 8 into 0 and the
    // scale "x" into 1.7E308. A decimal comma is accepted ("2,5" is 2.5), and the overlong code
    // loses its last character.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.version) + ": " + row.value);
        std::string text = "[inform0_AdultTeeth]\n";
        // An empty version leaves the key out altogether, which selects the oldest form; an
        // unknown one such as 99 is read in that form too.
        if (*row.version) text += std::string("Version=") + row.version + "\n";
        text += std::string("Tooth1=") + row.value + "\n";
        // Tooth1 is record 0. The default mode is 0, so a mode other than 0 in a row must have
        // come from the stored value.
        ExpectRecord(row.expected, Load(text)[0]);
    }
}

TEST_F(ToothStatusTest, BitewingsGoBackToTheirPlaceAndForeignCodesBecomeDefaults)
{
    // The first two values sit under each other's keys, the third holds a tooth code, and the
    // fourth is right apart from the case of its code.
    const TToothStatusBlock block = Load("[inform0_AdultTeeth]\nVersion=105\n"
                                         "ToothbwR1=0 0 50 50 0 85 2 \"bwL1\" \"\" \"first\" 0 1 1 0 0\n"
                                         "ToothbwL1=0 0 50 50 0 85 2 \"bwR1\" \"\" \"second\" 0 1 1 0 0\n"
                                         "ToothBWR2=2 0 50 50 0 85 2 \"17\" \"\" \"\" 0 1 1 0 0\n"
                                         "ToothBWL2=2 0 50 50 0 85 2 \"bwl2\" \"\" \"kept\" 0 1 1 0 0\n");
    // The code inside the value decides the place, not the key: the value under bwR1 says bwL1 and
    // lands in record 34, with its caption. The adult bitewings are bwR1, bwR2, bwL1 and bwL2 in
    // records 32 to 35.
    EXPECT_EQ("bwL1", block[34].Code);
    EXPECT_EQ("first", block[34].Caption);
    EXPECT_EQ("bwR1", block[32].Code);
    EXPECT_EQ("second", block[32].Caption);
    // "17" is no bitewing: the defaults of bwR2 (right rotation, intra-oral scale factor).
    EXPECT_EQ("bwR2", block[33].Code);
    EXPECT_EQ("bwR2", block[33].Caption);
    // The stored rotation 2 is dropped together with the foreign code; 1 is the entry for right
    // bitewings.
    EXPECT_EQ(1, block[33].Rotation);
    EXPECT_DOUBLE_EQ(1.1, block[33].ScaleFactor);
    EXPECT_EQ(1, block[33].Kind);
    // The code "bwl2" matches without regard to case, so the record keeps its stored caption
    // instead of falling back to the defaults.
    EXPECT_EQ("kept", block[35].Caption);
    for (int i = 32; i < 36; ++i) EXPECT_EQ(1, block[size_t(i)].Kind);
}

TEST_F(ToothStatusTest, DefaultsWithoutIni)
{
    TToothStatusBlock block;
    // Without an ini file each record gets its defaults. Records 0 to 31 are adult teeth, 32 to 35
    // their bitewings, 36 to 55 infant teeth, 56 to 59 the infant bitewings and 60 to 65 the extra
    // image types.
    LoadToothStatus(nullptr, "", kFactors, tnsFdi, block, 2, Rotations());
    EXPECT_EQ("11", block[0].Code);
    EXPECT_EQ("48", block[31].Code);
    EXPECT_EQ(3, block[31].Rotation);  // rotations[2 + 31]
    // Tooth 11 starts with 1.0, whereas the bitewing bwL2 and the infant tooth 85 below start with
    // the intra-oral factor 1.1.
    EXPECT_DOUBLE_EQ(1.0, block[0].ScaleFactor);
    EXPECT_EQ("bwL2", block[35].Code);
    EXPECT_EQ(3, block[35].Rotation);
    EXPECT_DOUBLE_EQ(1.1, block[35].ScaleFactor);
    EXPECT_EQ("51", block[36].Code);
    EXPECT_EQ("85", block[55].Code);
    // Infant teeth do not simply count through the rotations as adult teeth do: 85 is number 19
    // from zero, and that entry would be 19 % 4 = 3.
    EXPECT_EQ(0, block[55].Rotation);
    EXPECT_DOUBLE_EQ(1.1, block[55].ScaleFactor);
    EXPECT_EQ("bwR1", block[56].Code);
    struct Row {
        int index;
        const char* code;
        uint8_t mode, source;
        double scale;
    };
    // With default mode 2 each type gets its own source and factor. PAS is the exception: it has
    // mode 1, no source and factor 1.0.
    const Row extras[] = {
        {60, "PAN", 2, 4, 1.2}, {61, "CEPH", 2, 5, 1.3},  {62, "OCCLU", 2, 7, 1.6},
        {63, "OCCLL", 2, 7, 1.6}, {64, "TOMO", 2, 6, 1.5}, {65, "PAS", 1, 0, 1.0},
    };
    for (const Row& row : extras) {
        SCOPED_TRACE(row.code);
        const TToothStatusRec& r = block[size_t(row.index)];
        EXPECT_EQ(row.code, r.Code);
        EXPECT_EQ(row.mode, r.AcquisitionMode);
        EXPECT_EQ(row.source, r.AcquisitionSource);
        EXPECT_DOUBLE_EQ(row.scale, r.ScaleFactor);
        EXPECT_EQ(2, r.Kind);
        EXPECT_FALSE(r.Caption.empty());
    }
    // Another default mode: no source.
    LoadToothStatus(nullptr, "", kFactors, tnsFdi, block, 3, Rotations());
    EXPECT_EQ(3, block[60].AcquisitionMode);
    EXPECT_EQ(0, block[60].AcquisitionSource);
}

TEST_F(ToothStatusTest, MissingKeysKeepTeethAndGiveExtraTypesTheirDefaults)
{
    const std::string file = folder_.WriteFile("teeth.ini", "[inform0_InfantTeeth]\nVersion=105\n"
                                                            "Tooth1=1 0 50 50 0 85 2 \"51\" \"\" \"\" 0 1 1 0 0\n"
                                                            "[inform0_ExtraImageTypes]\nVersion=105\n"
                                                            "CEPH=1 0 50 50 0 85 2 \"CEPH\" \"\" \"\" 0 1 2 5 0\n");
    TMemIniFile ini(file);
    TToothStatusBlock block;
    // Record 42 is the seventh infant tooth. The marks are set before loading, so their survival
    // shows that a tooth without a key in an existing section is left alone.
    block[42].Caption = "untouched";
    block[42].Rotation = 2;
    LoadToothStatus(&ini, "inform0", kFactors, tnsFdi, block, 2, Rotations());
    EXPECT_EQ(1, block[36].Rotation);
    EXPECT_EQ("untouched", block[42].Caption);
    EXPECT_EQ(2, block[42].Rotation);
    EXPECT_DOUBLE_EQ(2.0, block[61].ScaleFactor);
    // PAN has no key: defaults of a missing value, not those of a missing section.
    EXPECT_EQ("PAN", block[60].Code);
    // The section exists but has no PAN key, so mode 1, source 0 and factor 1.0 apply, although
    // the default mode passed in is 2; without the section it would be 2, 4 and 1.2.
    EXPECT_EQ(1, block[60].AcquisitionMode);
    EXPECT_EQ(0, block[60].AcquisitionSource);
    EXPECT_DOUBLE_EQ(1.0, block[60].ScaleFactor);
    EXPECT_EQ(2, block[60].Kind);
}

TEST_F(ToothStatusTest, WrittenSectionsReadBackHereAndInConfigparser)
{
    TToothStatusBlock block;
    // Starts from a full set of defaults, then changes single fields so that quoting, a negative
    // offset, fractions and a non-default compression all pass through the file.
    LoadToothStatus(nullptr, "", kFactors, tnsFdi, block, 2, Rotations());
    block[0].Caption = "Upper \"right\" one";
    block[0].CompressionDefault = false;
    block[0].Compression = 3;
    block[0].ScaleFactor = 0.125;
    block[0].DefaultPixelSize = 18.5;
    block[1].ScannerProfile = "Flatbed A";
    block[60].BrightnessOffset = -12;
    block[60].BrightnessOffsetDefault = false;
    const std::string file = folder_.PathOf("saved.ini");
    {
        TMemIniFile ini(file);
        SaveToothStatus(ini, "inform1", block, tnsFdi);
        // TMemIniFile collects the values in memory; the file is written only here, and it must be
        // there before Python and the second reader open it.
        ini.UpdateFile();
    }
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // turn to lower case, and without interpolation a percent sign is plain text. The slice [1:4]
    // skips the Version key at the front.
    const char* script = R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp.read(sys.argv[1])
for section in ("inform1_AdultTeeth", "inform1_InfantTeeth", "inform1_ExtraImageTypes"):
    print(section, cp[section]["Version"], len(cp[section]), " ".join(list(cp[section])[1:4]))
print(cp["inform1_AdultTeeth"]["Tooth2"])
print(cp["inform1_AdultTeeth"]["ToothBWL2"])
print(" ".join(cp["inform1_ExtraImageTypes"]))
print(cp["inform1_ExtraImageTypes"]["PAN"])
)";
    const auto python = testing_support::RunToolCapture({"python3", "-c", script, file});
    ASSERT_EQ(0, python.ExitCode) << python.Output;
    // The key counts include Version: 32 teeth and 4 bitewings make 37, 20 and 4 make 25, and six
    // extra types make 7. In the file TOMO comes before OCCLU and OCCLL, while in the block it
    // follows them, so the written order is not the record order.
    EXPECT_EQ("inform1_AdultTeeth 105 37 Tooth1 Tooth2 Tooth3\n"
              "inform1_InfantTeeth 105 25 Tooth1 Tooth2 Tooth3\n"
              "inform1_ExtraImageTypes 105 7 PAN CEPH TOMO\n"
              "1 0 50 50 0 85 0 \"12\" \"Flatbed A\" \"\" 0 1 1 0 0\n"
              "3 0 50 50 0 85 0 \"bwL2\" \"\" \"\" 0 1 1.1 0 0\n"
              "Version PAN CEPH TOMO OCCLU OCCLL PAS\n"
              "0 0 50 50 0 85 2 \"PAN\" \"\" \"\" -12 0 1.2 4 0\n",
              python.Output);

    TMemIniFile ini(file);
    TToothStatusBlock back;
    // The default mode is 0 here but was 2 when the block was made, so the extra types can only
    // match if their modes came from the file.
    LoadToothStatus(&ini, "inform1", kFactors, tnsFdi, back, 0, Rotations());
    for (int i = 0; i < ToothStatusRecordCount; ++i) {
        SCOPED_TRACE(i);
        const TToothStatusRec& a = block[size_t(i)];
        const TToothStatusRec& b = back[size_t(i)];
        EXPECT_EQ(a.Code, b.Code);
        // A caption that names a position is stored empty (the standard name); a double quote
        // cannot be stored and comes back as an apostrophe.
        if (i == 0) {
            EXPECT_EQ("Upper 'right' one", b.Caption);
        } else if (ToothUtilsGlb->FindCode(a.Caption, tnsFdi, true) != 0) {
            EXPECT_EQ("", b.Caption);
        } else {
            EXPECT_EQ(a.Caption, b.Caption);
        }
        EXPECT_EQ(a.Rotation, b.Rotation);
        EXPECT_EQ(a.CompressionDefault, b.CompressionDefault);
        // Record 0 was set to 3. Reading takes one off the stored number, so this holds only if
        // saving adds it.
        EXPECT_EQ(a.Compression, b.Compression);
        EXPECT_EQ(a.AcquisitionMode, b.AcquisitionMode);
        EXPECT_EQ(a.ScannerProfile, b.ScannerProfile);
        EXPECT_EQ(a.BrightnessOffset, b.BrightnessOffset);
        EXPECT_EQ(a.BrightnessOffsetDefault, b.BrightnessOffsetDefault);
        EXPECT_DOUBLE_EQ(a.ScaleFactor, b.ScaleFactor);
        EXPECT_EQ(a.AcquisitionSource, b.AcquisitionSource);
        EXPECT_DOUBLE_EQ(a.DefaultPixelSize, b.DefaultPixelSize);
        EXPECT_EQ(a.Kind, b.Kind);
    }
}

// A plain test without the fixture, because the fixture provides the tooth names whose absence is
// checked here.
TEST(ToothStatusWithoutTablesTest, RefusesWithoutToothNames)
{
    TToothStatusBlock block;
    try {
        // Even the defaults need the names, for codes and captions, so the call throws although
        // there is no ini file to read.
        LoadToothStatus(nullptr, "", kFactors, tnsFdi, block, 0, Rotations());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ("MxIntf.LoadToothStatus: Tooth names not loaded", e.Message);
    }
}

}  // namespace
}  // namespace orbenta
