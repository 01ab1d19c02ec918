// The last-image keeper's own part: its folder, the deletion of old copies at start, and what each
// kind of image becomes in the folder, written to real files and read back.
#include "viewer/window/SaveLastImagesIntf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/GlobalMem.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tests/TiffTestSupport.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::TBlockPtr;

// Numbers its files in the order asked: "kept<N><extension>"; with NoNames it makes none.
// Only "kept..." files are its own.
class TNumberingKeeper : public TSaveLastImage {
public:
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // "kept3" passes, "notes.txt" and "SaveLastImage.lck" do not.
    TNumberingKeeper(const std::string& Folder, int32_t KeepDays)
        : TSaveLastImage(Folder, KeepDays, [](const std::string& Name) { return Name.rfind("kept", 0) == 0; })
    {
    }
    std::string GetNewFileName(const std::string& Extension) override
    {
        // Counted before the early return, so the number follows the requests and not the files
        // written. A copy that fails still uses up its number.
        ++Asked;
        // A keeper whose folder was refused has an empty Folder(). Without this check the name
        // would be relative, and the file would land in the working directory.
        if (NoNames || Folder().empty()) return {};
        const std::string name = Folder() + "kept" + std::to_string(Asked) + Extension;
        // The temporary stream creates an empty file and closes it at once. The name is thereby
        // taken before any image data exists, which is why the tests also look for empty leftovers
        // after a failed copy.
        std::ofstream(name, std::ios::binary);
        return name;
    }
    int Asked = 0;
    bool NoNames = false;
};

// Lists direct entries only, subfolders included by name. directory_iterator throws when the
// folder does not exist, so call this after a keeper has made it.
std::set<std::string> NamesIn(const std::string& Folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.insert(entry.path().filename().string());
    return names;
}

// Sets access and modification time alike. A failing ASSERT in here leaves only this helper; the
// calling test goes on with the failure recorded.
void SetFileDate(const std::string& Name, TDateTime Date)
{
    const timespec times[2] = {DateTimeToFileTime(Date), DateTimeToFileTime(Date)};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, Name.c_str(), times, 0));
}

// The 16-bit samples of a one-channel TIFF file, row after row from the top, as libtiff reads them.
std::vector<uint16_t> Samples16(const std::string& Name)
{
    std::vector<uint16_t> samples;
    TIFF* tiff = TIFFOpen(Name.c_str(), "r");
    if (!tiff) return samples;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint16_t> row(width);
    // Each row buffer holds exactly one 16-bit sample per pixel. Reading stops at the first
    // scanline that fails, so a damaged file gives a shorter vector, and an unreadable one an
    // empty vector, which then differs from the expected samples.
    for (uint32_t y = 0; y < height && TIFFReadScanline(tiff, row.data(), y) == 1; ++y)
        samples.insert(samples.end(), row.begin(), row.end());
    TIFFClose(tiff);
    return samples;
}

TDateTime FileDateOf(const std::string& Name)
{
    // EXPECT is used because ASSERT cannot return from a function with a result. The zeroed struct
    // gives a defined date even when stat fails.
    struct stat st {};
    EXPECT_EQ(0, ::stat(Name.c_str(), &st));
    return FileTimeToDateTime(st.st_mtim);
}

class SaveLastImagesIntfTest : public ::testing::Test {
protected:
    // Ends in a slash because the tests append file names to it directly.
    std::string Folder() const { return temp.PathOf("kept") + "/"; }
    testing_support::TTempFolder temp{"kept-images"};
    // Being a fixture member, it exists before a test body makes its first keeper. That matters
    // because a keeper may already report an error from its constructor.
    TMessageBoxRecorder boxes;
};

TEST_F(SaveLastImagesIntfTest, TheFolderIsMadeWithItsParentsOrKeepingIsOff)
{
    EXPECT_EQ(temp.PathOf("a/b/c") + "/", TNumberingKeeper(temp.PathOf("a/b/c"), 30).Folder());
    EXPECT_TRUE(DirectoryExists(temp.PathOf("a/b/c")));
    // A slash that is already there must not be doubled.
    EXPECT_EQ(temp.PathOf("a") + "/", TNumberingKeeper(temp.PathOf("a") + "/", 30).Folder());
    EXPECT_EQ(0u, boxes.Count());

    // Below a file, or no folder at all (which must not become the root): one box at start.
    temp.WriteFile("file", "not a folder");
    const TBlockPtr dib = testing::MakeDib(2, 2, 8, [](int, int) { return 7; });
    const std::vector<std::string> folders = {temp.PathOf("file/below"), ""};
    for (size_t i = 0; i < folders.size(); ++i) {
        TNumberingKeeper keeper(folders[i], 30);
        EXPECT_EQ("", keeper.Folder());
        // Saving with a disabled keeper must stay silent. The count below is i + 1, one box for
        // each folder so far, so a second box from this call would fail the test.
        keeper.SaveImage(dib.get(), Now());
        ASSERT_EQ(i + 1, boxes.Count());
        EXPECT_EQ("Unable to create folder for kept images:\r\n\r\n" + folders[i], boxes.Boxes()[i].Text);
        EXPECT_EQ(TMsgDlgType::mtError, boxes.Boxes()[i].DlgType);
    }
}

TEST_F(SaveLastImagesIntfTest, OnlyItsOwnCopiesOlderThanTheKeepDaysGoAtStart)
{
    std::filesystem::create_directories(Folder() + "sub");
    struct TCase {
        std::string Name;
        double AgeDays;
        bool Stays;
    };
    // With 30 keep days, 31 goes and 29 stays, and a date two days in the future counts as young.
    // An own name without extension goes as well. "sub/kept6.tif" is old and has an own name, so
    // it survives only because the subfolder is left alone.
    const std::vector<TCase> cases = {
        {"kept1.tif", 31, false}, {"kept2.tif", 29, true},   {"kept3", 40, false},
        {"kept4.dcm", 0, true},   {"kept5.tif", -2, true},   {"notes.txt", 40, true},
        {"SaveLastImage.lck", 100, true}, {"sub/kept6.tif", 100, true},
    };
    for (const TCase& c : cases) {
        temp.WriteFile("kept/" + c.Name, "x");
        // The date is set after writing, since writing would reset it to the present.
        SetFileDate(Folder() + c.Name, Now() - c.AgeDays);
    }
    // Must follow the loop: creating kept6.tif inside the folder renews the folder's own
    // modification time.
    SetFileDate(Folder() + "sub", Now() - 100);  // folders are not copies, and never entered

    // The old copies are deleted during construction, so the results can be checked straight away
    // without saving anything.
    TNumberingKeeper keeper(Folder(), 30);
    for (const TCase& c : cases) EXPECT_EQ(c.Stays, FileExists(Folder() + c.Name)) << c.Name;
    EXPECT_TRUE(DirectoryExists(Folder() + "sub"));
    EXPECT_EQ(0u, boxes.Count());
}

TEST_F(SaveLastImagesIntfTest, TheRootTheHomeAndTheProgramFolderAreRefused)
{
    const std::string home = temp.PathOf("home");
    std::filesystem::create_directories(home);
    temp.WriteFile("home/kept1.tif", "x");
    // Old and with an own name, this file would be deleted if the purge ran before the folder was
    // refused.
    SetFileDate(home + "/kept1.tif", Now() - 100);
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the text getenv pointed to. Afterwards oldHome serves
    // only to tell whether the variable was set at all.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    // "home/../home" names the same folder with different text, so comparing the strings as given
    // would let it through.
    const std::vector<std::string> refused = {"/", home, home + "/", home + "/../home", program};
    for (const std::string& folder : refused) {
        SCOPED_TRACE(folder);
        const size_t before = boxes.Count();
        TNumberingKeeper keeper(folder, 30);
        EXPECT_EQ("", keeper.Folder());
        ASSERT_EQ(before + 1, boxes.Count());
        EXPECT_EQ(folder + " is no folder of its own for kept images", boxes.Boxes()[before].Text);
    }
    EXPECT_TRUE(FileExists(home + "/kept1.tif")) << "nothing purged in a refused folder";
    EXPECT_EQ(home + "/images/", TNumberingKeeper(home + "/images", 30).Folder()) << "a folder below home is fine";
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
    else ::unsetenv("HOME");
}

TEST_F(SaveLastImagesIntfTest, ADibBecomesATiffWithItsTimeAndPixelSize)
{
    TNumberingKeeper keeper(Folder(), 30);
    // Values reach at most 4 * 40 + 2 = 162, so they fit 8 bits, and all fifteen differ, so a
    // flipped or mirrored image is noticed. Five bytes a row also need three bytes of padding in a
    // DIB.
    const TBlockPtr dib = testing::MakeDib(5, 3, 8, [](int x, int row) { return x * 40 + row; });
    const TDateTime time = EncodeDate(2024, 2, 29) + EncodeTime(13, 14, 15, 0);
    // This call has to come first: the two saves after it pass no pixel size and are still
    // expected to read back as 40.
    keeper.SaveImageWithPixelSize(dib.get(), 40, time);
    keeper.SaveImage(dib.get(), time);  // the header keeps the resolution written before
    keeper.SaveImageOfKind(dib.get(), LastImageKindDib, time);

    for (const char* name : {"kept1.tif", "kept2.tif", "kept3.tif"}) {
        size_t size = 0;
        double x = 0, y = 0;
        bool known = false;
        const TBlockPtr back(
            LoadTiffToDib(Folder() + name, size, true, false, x, y, known, false, 0, TiffMessageRaise));
        ASSERT_NE(nullptr, back) << name;
        EXPECT_EQ(testing::DibPixels(dib.get()), testing::DibPixels(back.get())) << name;
        EXPECT_TRUE(known) << name;
        EXPECT_NEAR(40, x, 0.01) << name;
        EXPECT_NEAR(40, y, 0.01) << name;
        // A TDateTime counts days, so 1.0 / 86400 allows a difference of one second.
        EXPECT_NEAR(time, FileDateOf(Folder() + name), 1.0 / 86400) << name;
    }
}

TEST_F(SaveLastImagesIntfTest, RawPixelsBecomeA16BitTiffAlsoWithoutPixelSize)
{
    TNumberingKeeper keeper(Folder(), 30);
    // Three rows of four pixels, eight bytes a row plus two of padding in the second form.
    std::vector<uint16_t> pixels = {0, 100, 200, 300, 1000, 2000, 3000, 4000, 65535, 1, 2, 3};
    std::vector<uint16_t> padded;
    for (size_t row = 0; row < 3; ++row) {
        padded.insert(padded.end(), pixels.begin() + 4 * row, pixels.begin() + 4 * row + 4);
        // The filler value occurs nowhere among the pixels, so padding taken for image data would
        // show up in the samples.
        padded.push_back(0xAAAA);
    }
    keeper.SaveRaw16(pixels.data(), 4, Now(), 0, 3);
    // Here 10 is the length of a row in bytes: 4 pixels of 2 bytes plus 2 of padding. The 25 is
    // the pixel size in micrometres, which makes 1000000 / 25 = 40000 pixels per metre, or the 400
    // per centimetre expected below.
    keeper.SaveRawTiff(padded.data(), 4, Now(), 25, 10, 3);

    for (const auto& [name, resolution] : {std::pair{"kept1.tif", "0, 0"}, std::pair{"kept2.tif", "400, 400"}}) {
        const std::string file = Folder() + name;
        const std::string info = testing::TiffTool("tiffinfo", file);
        EXPECT_NE(std::string::npos, info.find("Bits/Sample: 16")) << info;
        EXPECT_NE(std::string::npos, info.find("Resolution: " + std::string(resolution) + " pixels/cm")) << info;
        EXPECT_EQ(pixels, Samples16(file)) << name;
    }
    EXPECT_EQ(0u, boxes.Count());
}

TEST_F(SaveLastImagesIntfTest, FilesAndFileBlocksKeepTheirOwnFormat)
{
    TNumberingKeeper keeper(Folder(), 30);
    // A DICOM file has a 128-byte preamble followed by the letters DICM; the rest is filler, since
    // the copy is only compared byte for byte.
    temp.WriteFile("scan.dcm", std::string(128, '\0') + "DICM" + std::string(600, 'd'));
    keeper.CopyImageFile(temp.PathOf("scan.dcm"));
    EXPECT_EQ(testing_support::ReadWholeFile(temp.PathOf("scan.dcm")), testing_support::ReadWholeFile(Folder() + "kept1.dcm"));

    // A memory block has no file name to take an extension from, so ".jpg" can come only from
    // these leading JPEG marker bytes.
    const std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(300, 'j');
    HGLOBAL block = nullptr;
    BufferToGlobalMem(jpeg.data(), jpeg.size(), block);
    keeper.SaveImageOfKind(block, LastImageKindFile, Now());
    // The caller still owns the block after the save and frees it here.
    FreeGlobalMem(block);
    EXPECT_EQ(jpeg, testing_support::ReadWholeFile(Folder() + "kept2.jpg"));

    keeper.SaveImageOfKind(nullptr, 3, Now());  // no such kind: not even a name is asked for
    EXPECT_EQ(2, keeper.Asked);
    EXPECT_EQ(0u, boxes.Count());

    // A copy that fails leaves no empty file behind.
    keeper.CopyImageFile(temp.PathOf("missing.png"));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_TRUE(boxes.Boxes()[0].Text.starts_with("Unable to Copy image file:\r\n\r\n" + temp.PathOf("missing.png") +
                                                  "\r\n\r\n"));
    // The failed copy was the third request, so its freshly created file must be gone again.
    // Comparing the whole set also catches leftovers under any other name.
    EXPECT_EQ((std::set<std::string>{"kept1.dcm", "kept2.jpg"}), NamesIn(Folder()));
}

TEST_F(SaveLastImagesIntfTest, AJpeg2000StreamIsKeptAsItsDecodedImage)
{
    TNumberingKeeper keeper(Folder(), 30);
    const TBlockPtr dib = testing::MakeDib(8, 4, 8, [](int x, int row) { return x * 30 + row * 5; });
    size_t size = 0;
    const TBlockPtr stream(CompressDibToJpeg2000(dib.get(), 0, size, 2));
    ASSERT_NE(nullptr, stream);
    keeper.SaveImageOfKind(stream.get(), LastImageKindJpeg2000, Now());

    double x = 0, y = 0;
    bool known = false;
    const TBlockPtr back(LoadTiffToDib(Folder() + "kept1.tif", size, true, false, x, y, known, false, 0,
                                       TiffMessageRaise));
    ASSERT_NE(nullptr, back);
    // GlobalLock gives the address of the block's contents, and each lock needs the matching
    // GlobalUnlock. The null check above must come before it.
    EXPECT_EQ(8, DibWidth(GlobalLock(back.get())));
    GlobalUnlock(back.get());
}

// The kept picture of a stream OpenJPEG's own coder wrote is the one opj_decompress decodes: the
// bright rows on top stay on top (a kept X-ray upside down could be taken for the other jaw).
TEST_F(SaveLastImagesIntfTest, AKeptJpeg2000ImageIsUprightAsOpenJpegDecodesIt)
{
    // Without the OpenJPEG tools the test fails rather than being skipped.
    ASSERT_TRUE(testing::ToolExists("opj_compress"));
    ASSERT_TRUE(testing::ToolExists("opj_decompress"));
    testing::TScratchDir dir;
    constexpr int kWidth = 16, kHeight = 12;
    std::vector<uint16_t> samples;
    // The top three rows run from 230 down to 215, while the rest stay between 20 and 46. Upside
    // down, the top left pixel would be about 31 instead of 230, far from the limit of 200 checked
    // below.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) samples.push_back(uint16_t(y < 3 ? 230 - x : 20 + x + y));
    testing::WritePnm(dir.File("scan.pgm"), kWidth, kHeight, 1, 255, samples);
    // Three resolution levels: the default six need a larger picture.
    ASSERT_EQ(0, testing::RunTool({"opj_compress", "-i", dir.File("scan.pgm"), "-o", dir.File("scan.j2k"), "-n", "3"}));
    ASSERT_EQ(0, testing::RunTool({"opj_decompress", "-i", dir.File("scan.j2k"), "-o", dir.File("decoded.pgm")}));
    // The decoder's output is the reference, not the samples written above, so the comparison does
    // not depend on the compression being lossless.
    const testing::TPnm decoded = testing::ReadPnm(dir.File("decoded.pgm"));
    ASSERT_EQ(kHeight, decoded.Height);

    const std::vector<uint8_t> stream = testing::ReadBytes(dir.File("scan.j2k"));
    HGLOBAL block = nullptr;
    BufferToGlobalMem(stream.data(), stream.size(), block);
    TNumberingKeeper keeper(Folder(), 30);
    keeper.SaveImageOfKind(block, LastImageKindJpeg2000, Now());
    FreeGlobalMem(block);

    const testing::TPnm kept = testing::ImageMagickPicture(Folder() + "kept1.tif", dir.File("kept.ppm"));
    // The sizes are asserted first so that the pixel loop below never asks for a position outside
    // the kept picture.
    ASSERT_EQ(kWidth, kept.Width);
    ASSERT_EQ(kHeight, kept.Height);
    EXPECT_GT(kept.At(0, 0, 0), 200) << "bright rows on top";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(decoded.At(x, y, 0), kept.At(x, y, 0)) << x << ", " << y;
    EXPECT_EQ(0u, boxes.Count());
}

// Whoever deletes a source once its copy is kept must learn when no copy was written.
TEST_F(SaveLastImagesIntfTest, KeepingAFileCopyTellsWhetherItWasWritten)
{
    // The text starts with the PNG signature and contains no zero byte, so converting the literal
    // to a string keeps all of it.
    const std::string source = temp.WriteFile("scan.png", "\x89PNG\r\n\x1a\n-bytes");
    TNumberingKeeper keeper(Folder(), 30);
    EXPECT_TRUE(keeper.KeepFileCopy(source));
    EXPECT_EQ("\x89PNG\r\n\x1a\n-bytes", testing_support::ReadWholeFile(Folder() + "kept1.png"));
    EXPECT_FALSE(keeper.KeepFileCopy(temp.PathOf("gone.png")));
    EXPECT_FALSE(FileExists(Folder() + "kept2.png")) << "no empty copy stays";
    // The source exists this time, so the false result comes from the missing name alone.
    keeper.NoNames = true;
    EXPECT_FALSE(keeper.KeepFileCopy(source));
}

TEST_F(SaveLastImagesIntfTest, WithoutANameNothingIsKeptAndNothingShown)
{
    TNumberingKeeper keeper(Folder(), 30);
    keeper.NoNames = true;
    const TBlockPtr dib = testing::MakeDib(2, 2, 8, [](int, int) { return 7; });
    keeper.SaveImage(dib.get(), Now());
    // The source does not exist either, yet no box is expected: without a name the keeper must
    // stop before it reports a failed copy.
    keeper.CopyImageFile(temp.PathOf("any.tif"));
    EXPECT_EQ(2, keeper.Asked);
    EXPECT_TRUE(NamesIn(Folder()).empty());
    EXPECT_EQ(0u, boxes.Count());
}

TEST(SaveLastImagesIntf, PixelsPerMetreOfAPixelSize)
{
    // The result is 1000000 divided by the size in micrometres, without the fraction: 40 gives
    // 25000 and 3 gives 333333. Zero and negative sizes give 0, which stands for unknown. So does
    // 1e-4, whose 10000000000 does not fit an int32_t, while 4e6 comes to a quarter pixel and ends
    // as 0.
    const std::vector<std::pair<double, int32_t>> cases = {
        {40, 25000}, {3, 333333}, {0.7, 1428571}, {0, 0}, {-5, 0}, {1e-4, 0}, {1e6, 1}, {4e6, 0},
    };
    for (const auto& [size, expected] : cases) EXPECT_EQ(expected, PixelsPerMetreOf(size)) << size;
}

}  // namespace
}  // namespace orbenta
