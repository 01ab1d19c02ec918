// The GIP SDK's image record as the log shows it: the order of the sub-records, their nesting,
// texts cut at their zero or at their size, the enumeration names (unknown values in their "?"
// form), the X-ray information only for X-ray types; the pixel size and type reads; the person
// name form the SDK's patient fields get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// Builds a zero-filled byte image of the SDK's record, sets single fields at fixed byte offsets,
// and checks what the readers and the dump make of them. Put and PutText fill record_, then Dump
// runs DumpGipImage under its own core test double and hands back the logged lines for whole-line
// comparison. Each test starts from a new record, so whatever it does not set reads as zero, false
// or empty text. The two tests without this fixture check the value tables and the person name
// form directly.
class KodakGipRecordsTest : public ::testing::Test {
protected:
    // T sets how many bytes are overwritten, so callers name it: Put<uint16_t>(16816, 70) changes
    // two bytes, a plain 70 would change four. The caller keeps At plus the size of T within
    // GipImageRecordSize.
    template <class T>
    void Put(size_t At, T Value)
    {
        // Copying bytes works at any offset, where writing through a cast pointer would need an
        // aligned one.
        std::memcpy(record_.data() + At, &Value, sizeof(T));
    }
    // Writes no closing zero; a shorter text ends at the zeros the record already holds, and one
    // that fills its field runs straight into the next field.
    void PutText(size_t At, const std::string& Text) { std::memcpy(record_.data() + At, Text.data(), Text.size()); }
    std::vector<std::string> Dump()
    {
        TCoreTestDouble core;
        DumpGipImage(record_.data());
        std::vector<std::string> lines;
        for (const auto& call : core.Logs()) lines.push_back(call.Text);
        return lines;
    }
    static bool Has(const std::vector<std::string>& Lines, const std::string& Line)
    {
        // The whole line must match, leading spaces included, so a field logged at the wrong
        // nesting depth is not found.
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    }
    static size_t IndexOf(const std::vector<std::string>& Lines, const std::string& Line)
    {
        // Gives the first match, or Lines.size() when there is none, so a caller checks against
        // the size before using it.
        return static_cast<size_t>(std::find(Lines.begin(), Lines.end(), Line) - Lines.begin());
    }

    std::vector<uint8_t> record_ = std::vector<uint8_t>(GipImageRecordSize, 0);
};

TEST_F(KodakGipRecordsTest, TheDumpWritesTheSubRecordsInOrderWithTheirFieldsNested)
{
    PutText(0, "Doe");
    PutText(130, "Ann");
    // The exam is nested at the end of the patient record: it starts at 1116 and is 255 bytes
    // long, which gives the 1371 bytes expected for the patient below.
    PutText(1116 + 65, "Check-up");
    Put<int32_t>(GipImageTypeOffset, gipImageRvg);
    Put<int32_t>(6448, 1);
    Put<uint32_t>(6452, 1500);
    Put<uint8_t>(6472, 1);
    Put<uint16_t>(16816, 70);
    Put<double>(GipPixelWidthOffset, 0.0185);
    // The anatomic region starts at 17248; its laterality lies 12 bytes in, after the region value
    // that the next test sets at the start.
    Put<int32_t>(17248 + 12, 2);
    const std::vector<std::string> lines = Dump();
    const std::vector<std::string> labels = {"sPatient:", "sMPPS:", "sImageGroup:", "sEquipment:", "eImageType: IMAGE_RVG",
                                             "eBufferType: SUBFILE_FULL", "sImage:", "bCorrupted: true",
                                             "sInfosImage:", "sInfosExp:", "sInfoPixel:", "sInfosAnatomicRegion:",
                                             "sInfoFilter:"};
    size_t last = 0;
    for (const std::string& label : labels) {
        const size_t at = IndexOf(lines, label);
        ASSERT_LT(at, lines.size()) << label;
        EXPECT_GE(at, last) << label;
        last = at;
    }
    EXPECT_TRUE(Has(lines, "  SizeOf SPatient record: 1371"));
    EXPECT_TRUE(Has(lines, "  wcLastName: Doe"));
    EXPECT_TRUE(Has(lines, "  wcFirstName: Ann"));
    // Two spaces for each level: the exam lies within the patient, so its lines have four.
    EXPECT_TRUE(Has(lines, "    SizeOf SExam record: 255"));
    EXPECT_TRUE(Has(lines, "    wcDescription: Check-up"));
    EXPECT_TRUE(Has(lines, "  ulWidth: 1500"));
    // This line is expected without a space after the colon, unlike its neighbours.
    EXPECT_TRUE(Has(lines, "  usKV:70"));
    EXPECT_TRUE(Has(lines, "  dPixWidth: 0.0185"));
    EXPECT_TRUE(Has(lines, "  eLaterality: LAT_LEFT"));
    EXPECT_TRUE(Has(lines, "  SizeOf SInfosImage record: 10336"));
    EXPECT_TRUE(Has(lines, "  bSharpnessFilterActivated: false"));
}

TEST_F(KodakGipRecordsTest, ACtwImageHasNoXrayInformationAndUnknownValuesShowTheirNumber)
{
    Put<int32_t>(GipImageTypeOffset, gipImageCtw);
    // The compression mode lies 10244 bytes into the image information that starts at 6476. Value
    // 1 has no name, whereas 5 does.
    Put<int32_t>(6476 + 10244, 1);
    Put<int32_t>(17248, 42);
    // A negative number keeps its sign in the "?" form.
    Put<int32_t>(6448, -3);
    const std::vector<std::string> lines = Dump();
    EXPECT_TRUE(Has(lines, "eImageType: IMAGE_CTW"));
    EXPECT_FALSE(Has(lines, "sInfosExp:"));
    EXPECT_FALSE(Has(lines, "sInfoPixel:"));
    EXPECT_TRUE(Has(lines, "  eCompressionMode: CMP_?1?"));
    EXPECT_TRUE(Has(lines, "  eRegion: REGION_?42?"));
    EXPECT_TRUE(Has(lines, "eBufferType: SUBFILE_?-3?"));
}

TEST_F(KodakGipRecordsTest, ATextWithoutItsZeroIsCutAtItsSizeAndAnsiBecomesUtf8)
{
    // Fills all 65 bytes, so the next byte is already the Z of the middle name; a reader that
    // looked only for a zero would run on into it.
    PutText(0, std::string(65, 'L'));
    PutText(65, "Zo\xEB");  // Windows-1252 e with diaeresis
    PutText(325, "FX");     // sex text[2], followed by the birth date
    PutText(327, "19800101");
    const std::vector<std::string> lines = Dump();
    EXPECT_TRUE(Has(lines, "  wcLastName: " + std::string(65, 'L')));
    EXPECT_TRUE(Has(lines, "  wcMiddleName: Zo\u00EB"));
    // Both bytes of the field are used and the date starts at 325 + 2 = 327, so reading on to the
    // next zero would give FX19800101.
    EXPECT_TRUE(Has(lines, "  wcSex: FX"));
    EXPECT_TRUE(Has(lines, "  wcBirthDate: 19800101"));
}

TEST_F(KodakGipRecordsTest, TypeAndPixelSizeAreReadAtTheirPlaces)
{
    Put<int32_t>(GipImageTypeOffset, gipImageCeph);
    // Width and height differ so that swapped offsets would show.
    Put<double>(GipPixelWidthOffset, 0.02);
    Put<double>(GipPixelHeightOffset, 0.04);
    EXPECT_EQ(gipImageCeph, GipImageType(record_.data()));
    EXPECT_DOUBLE_EQ(0.02, GipPixelSize(record_.data()).Width);
    EXPECT_DOUBLE_EQ(0.04, GipPixelSize(record_.data()).Height);
}

TEST(KodakGipValuesTest, XrayTypesAndValueNames)
{
    std::vector<int32_t> xray;
    // Runs past both ends of the named types, so a negative number and unknown ones such as 19 are
    // shown not to count as X-ray.
    for (int32_t type = -1; type <= 20; ++type)
        if (IsXrayImageType(type)) xray.push_back(type);
    EXPECT_EQ((std::vector<int32_t>{1, 3, 4, 6, 7, 8, 11, 13, 14, 15, 16}), xray);
    EXPECT_EQ("IMAGE_SUPERIMPOSITION", GipImageTypeName(18));
    EXPECT_EQ("IMAGE_?19?", GipImageTypeName(19));
    EXPECT_EQ("CMP_JPEG2000LOSSLESS", GipCompressionModeName(5));
    EXPECT_EQ("ORIENT_LEFT_RIGHT", GipOrientationName(9));
    EXPECT_EQ("IOEO_EXTRAORAL", GipIoEoName(2));
    EXPECT_EQ("LAT_UNPAIRED", GipLateralityName(4));
    EXPECT_EQ("Size 2", SensorSizeName(2));
    // Sensor sizes have no "?" form; a number without a size gives this fixed word.
    EXPECT_EQ("Undefined", SensorSizeName(3));
}

TEST(KodakGipValuesTest, PersonNamesInEveryStyle)
{
    struct TCase {
        const char* Prefix;
        const char* First;
        const char* Last;
        TPersonNameStyle Style;
        const char* Expected;
    };
    // The style's number picks the layout: 0 puts the prefix and a colon in front, 1 is first then
    // last name without prefix, 2 is last name, comma, first name and the prefix in brackets. The
    // flags let the prefix and the names show. A last name with commas is split: "Doe , ,Ann"
    // gives Doe, an empty part that is dropped, and Ann, which joins the first name Jo. Outer and
    // inner spaces leave the prefix, so "van der" becomes "vander".
    const std::vector<TCase> cases = {
        {"", "Ann", "Doe", {1, false, true}, "Ann Doe"},
        {"", "", "Doe, Ann", {1, false, true}, "Ann Doe"},
        {"", "Jo", "Doe , ,Ann", {1, false, true}, "Jo Ann Doe"},
        {"", "Ann", "", {1, false, true}, "Ann"},
        {" Dr. ", "Ann", "Doe", {0, true, true}, "Dr.: Ann Doe"},
        {"van der", "Ann", "Berg", {2, true, true}, "Berg, Ann (vander)"},
        {"Dr", "Ann", "Doe", {2, false, true}, "Doe, Ann"},
        {"Dr", "Ann", "Doe", {3, true, false}, "(Dr)"},
        {"Dr", "Ann", "Doe", {1, true, false}, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Expected, FormatPersonName(c.Prefix, c.First, c.Last, c.Style)) << c.Last;
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
