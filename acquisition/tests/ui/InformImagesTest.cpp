// The input form's image rules that need no window: tooth positions of delivered images, the
// compression by image kind, the filter bits of the default image settings, the typed date and the
// last-image file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "acquisition/ui/InformImages.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "viewer/tools/DefaultEnhancement.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// Every test hands literal input to one function and compares the result, with no fixture and no
// state carried from one test to the next. The first three run over tables of cases, so a new rule
// usually means a new row. The date, bitmap and file tests check results step by step, and free
// the global memory blocks themselves because the functions leave them with the caller.
TEST(InformImagesTest, TheToothPositionComesFromTheCategoryElseFromTheText)
{
    struct TCase {
        uint8_t Category;
        const char* Text;
        const char* Expected;
    };
    // Only category 0 uses the text, trimmed at both ends: "  11 12 " gives "11 12". The others
    // ignore it, so category 1 with "11" still gives "pan", and category 5 with "11" gives an
    // empty position.
    for (const TCase& c : {TCase{0, "  11 12 ", "11 12"}, TCase{1, "11", "pan"}, TCase{2, "", "ceph"},
                           TCase{3, "", "pan"}, TCase{4, "", "tomo"}, TCase{5, "11", ""}, TCase{6, "21", "col"}}) {
        TMxImageRecord record;
        MxInitImageRecord(record);
        record.Category = c.Category;
        MxSetText(record.ToothPosition, c.Text);
        // The cast makes a failure print the category as a number; a uint8_t would be streamed as
        // a character.
        EXPECT_EQ(c.Expected, DeliveredToothPosition(record)) << int(c.Category);
    }
}

TEST(InformImagesTest, TheCompressionFollowsTheImageKind)
{
    TSharedImageSettings settings;
    // All six values differ, so a mode or factor taken from the wrong pair shows up.
    settings.XRImageCompressMode = 1;
    settings.XRImageCompressFact = 91;
    settings.IOImageCompressMode = 3;
    settings.IOImageCompressFact = 82;
    settings.DocCompressMode = 2;
    settings.DocCompressFact = 73;
    const TCompressionSetting xray{1, 91}, intraOral{3, 82}, document{2, 73};
    // The kinds sit on the range ends: 10000 to 19999 is intra-oral and 20000 to 20999 is
    // document. Kinds outside both, such as 300 and 21000, fall back to the X-ray setting.
    for (const auto& [kind, expected] :
         {std::pair{15000, intraOral}, std::pair{10000, intraOral}, std::pair{19999, intraOral},
          std::pair{20000, document}, std::pair{20999, document}, std::pair{21000, xray}, std::pair{300, xray},
          std::pair{UnclassifiedImageKind, xray}})
        EXPECT_EQ(expected, CompressionOfImageKind(kind, settings)) << kind;
}

TEST(InformImagesTest, TheDefaultSettingsGiveTheirFilterBits)
{
    struct TCase {
        TDefaultEnhancement Values;
        uint32_t Flags;
    };
    // SuperFilter is -1 for none, because 0 is already a valid choice; the other cases are copies
    // of this one.
    TDefaultEnhancement none;
    none.SuperFilter = -1;
    TDefaultEnhancement all = none;
    all.MedianFilter = all.EnhanceFilter = all.EmbossFilter = all.Sharpen = all.Smoothe = true;
    all.SuperFilter = 2;
    TDefaultEnhancement smooth = none;
    smooth.Smoothe = true;
    smooth.SuperFilter = 3;
    TDefaultEnhancement super = none;
    super.SuperFilter = 3;
    TDefaultEnhancement superA = none;
    superA.SuperFilter = 0;
    // The super filter counts only when no other filter is on: 3 alone gives 0x80000 plus 3 << 20,
    // which is 0x380000, while with Smoothe it adds nothing. Smoothe gives 0x40 alone, but not
    // beside the other filters in the full case.
    for (const TCase& c : {TCase{none, 0}, TCase{all, 0x400000 | 0x1000000 | 0x800000 | 0x20}, TCase{smooth, 0x40},
                           TCase{super, 0x80000 | (3u << 20)}, TCase{superA, 0x80000}})
        EXPECT_EQ(c.Flags, DefaultEnhancementFlags(c.Values));
}

TEST(InformImagesTest, TheTypedDateIsNowWhenEmptyAndRefusedWhenItIsNoDate)
{
    TDateTime date = 0;
    ASSERT_TRUE(ParseImageDate("  ", date));
    // A TDateTime counts days, so 1.0 / 86400 is one second and the current time may differ by
    // five.
    EXPECT_LT(std::abs(Now() - date), 1.0 / 86400 * 5);
    EXPECT_FALSE(ParseImageDate("no date", date));
    const TDateTime given = EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0);
    ASSERT_TRUE(ParseImageDate(TImagePropertiesController::DateTimeText(given), date));
    EXPECT_NEAR(given, date, 1.0 / 86400);
}

TEST(InformImagesTest, AGrayColourBitmapBecomesAnEightBitOne)
{
    size_t size = 0;
    HGLOBAL gray = DibCreateHandle(8, 4, 24, 0, size);
    HGLOBAL colour = DibCreateHandle(8, 4, 24, 0, size);
    // Byte 2 is the red of the first pixel; one pixel with unequal channels is enough to keep the
    // bitmap in colour.
    static_cast<uint8_t*>(DibGetBits(GlobalLock(colour)))[2] = 200;
    GlobalUnlock(colour);
    HGLOBAL reduced = ReducedGrayDib(gray);
    ASSERT_NE(nullptr, reduced);
    EXPECT_EQ(8, DibHandleBitCount(reduced));
    EXPECT_EQ(nullptr, ReducedGrayDib(colour));
    EXPECT_EQ(nullptr, ReducedGrayDib(reduced));
    for (HGLOBAL dib : {gray, colour, reduced}) GlobalFree(dib);
}

// The last image is a bitmap file for its owner only; a link put in its place is replaced, never
// followed, and without a folder nothing is written.
TEST(InformImagesTest, TheLastImageFileIsTheOwnersAlone)
{
    testing_support::TTempFolder temp("inform-images");
    const std::string folder = temp.PathOf("kept");
    fs::create_directories(folder);
    const std::string other = temp.PathOf("other.txt");
    std::ofstream(other) << "keep";
    fs::create_symlink(other, folder + "/$LastImage.bmp");
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(8, 4, 8, size);
    // Under this mask an ordinary new file would get 0644, so the 0600 below must come from the
    // writer. The old mask is restored before the first assertion that could leave the test.
    const mode_t previous = ::umask(022);
    const bool written = WriteLastImageFile(folder, dib);
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat info {};
    // lstat looks at the entry itself; stat would follow a surviving link and report a regular
    // file.
    ASSERT_EQ(0, ::lstat((folder + "/$LastImage.bmp").c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    // The file is the 14-byte bitmap file header followed by the whole DIB block.
    EXPECT_EQ(static_cast<off_t>(14 + size), info.st_size);
    std::ifstream file(folder + "/$LastImage.bmp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ("BM", bytes.substr(0, 2));
    std::ifstream kept(other);
    EXPECT_EQ("keep", std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()));
    EXPECT_FALSE(WriteLastImageFile("", dib));
    GlobalFree(dib);
}

}  // namespace
}  // namespace orbenta
