// The ".xyz" reader against a stand-in scanner library in the vendor folder beside this test
// program (where the program looks for it) and against a library without its read call.
#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/vistascan/VistaScanReader.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/Dib.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {
namespace {

class VistaScanReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers mrOk at once, so no message waits for a user. The lambda captures this and must
        // not outlive the fixture; TearDown puts the earlier provider back, even after a failed
        // ASSERT.
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            shown_.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous_); }

    std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes)
    {
        const std::string path = folder_.PathOf(Name);
        // The unnamed stream closes at the end of this statement, so the bytes are written before
        // the path is handed out.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                    static_cast<std::streamsize>(Bytes.size()));
        return path;
    }
    // A file the stand-in library answers for: its two results, size, pixel size and samples.
    std::string WriteLibraryFile(int32_t InfoCode, int32_t ReadCode, int32_t Width, int32_t Height, int32_t PixelWidth,
                                 int32_t PixelHeight, const std::vector<uint16_t>& Samples)
    {
        // The head is 8 marker bytes and six 32-bit numbers, low byte first, so the samples start
        // at byte 32. An InfoCode of -3 is written as FD FF FF FF.
        std::vector<uint8_t> bytes{'F', 'A', 'K', 'E', 'V', 'S', 0, 0};
        for (const int32_t v : {InfoCode, ReadCode, Width, Height, PixelWidth, PixelHeight})
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
        for (const uint16_t s : Samples) {
            bytes.push_back(static_cast<uint8_t>(s));
            bytes.push_back(static_cast<uint8_t>(s >> 8));
        }
        return Write("library.xyz", bytes);
    }
    // Width, height and samples are 16-bit values, low byte first. The sample count is not tied to
    // the size, so a test can make a file that is too short; a full 4 by 2 image takes 4 + 16 = 20
    // bytes.
    static std::vector<uint8_t> RawFile(uint16_t Width, uint16_t Height, const std::vector<uint16_t>& Samples)
    {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(Width), static_cast<uint8_t>(Width >> 8),
                                   static_cast<uint8_t>(Height), static_cast<uint8_t>(Height >> 8)};
        for (const uint16_t s : Samples) {
            bytes.push_back(static_cast<uint8_t>(s));
            bytes.push_back(static_cast<uint8_t>(s >> 8));
        }
        return bytes;
    }

    struct TRead {
        int32_t Width = 0, Height = 0, BitCount = 0, XPels = -1, YPels = -1;
        std::vector<std::vector<int>> RowsTopFirst;
    };
    // Takes over the handle and frees it, so a caller must not use or free it again. One byte is
    // read per pixel, which gives grey levels only for an 8-bit image.
    static TRead Inspect(HGLOBAL Dib)
    {
        TRead result;
        TLockedBlock locked(Dib);
        const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
        result.Width = header->biWidth;
        result.Height = header->biHeight;
        result.BitCount = header->biBitCount;
        result.XPels = header->biXPelsPerMeter;
        result.YPels = header->biYPelsPerMeter;
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Data()));
        const int64_t stride = DibRowBytes(locked.Data());
        // A DIB of positive height stores its bottom row first: with a height of 2, the row at
        // bits + stride is the top one and is taken first. Copying biWidth bytes leaves out any
        // padding at the row's end.
        for (int32_t y = header->biHeight - 1; y >= 0; --y)
            result.RowsTopFirst.emplace_back(bits + y * stride, bits + y * stride + header->biWidth);
        GlobalFree(Dib);
        return result;
    }

    // Four levels twice each, the fullest (the first of the tie, 1000) counted as its empty
    // neighbours: the window runs from 2000 to 5000.
    const std::vector<uint16_t> samples_{1000, 1000, 3000, 3000, 2000, 2000, 5000, 5000};
    testing_support::TTempFolder folder_{"vistascan"};
    std::vector<std::string> shown_;
    TMessageDialogProvider previous_;
};

TEST_F(VistaScanReaderTest, ARawFileIsReadByTheHostWithoutInversionOrResolution)
{
    const std::string file = Write("raw.xyz", RawFile(4, 2, samples_));
    const TRead image = Inspect(ReadVistaScanXyzImage(file));
    EXPECT_EQ(4, image.Width);
    EXPECT_EQ(2, image.Height);
    EXPECT_EQ(8, image.BitCount);
    EXPECT_EQ(0, image.XPels);
    EXPECT_EQ(0, image.YPels);
    // With the window from 2000 to 5000, 3000 becomes (3000 - 2000) * 255 / 3000 = 85, 2000
    // becomes 0 and 5000 becomes 255; 1000 lies below the window and is held at 0.
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 85, 85}, {0, 0, 255, 255}}), image.RowsTopFirst);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(VistaScanReaderTest, TheLibrarysSamplesAreInvertedAndCarryItsPixelSize)
{
    const std::string file = WriteLibraryFile(0, 0, 4, 2, 40000, 20000, samples_);
    const TRead image = Inspect(ReadVistaScanXyzImage(file));
    // The library gives the pixel size in nanometres, so the pixels per metre are 1000000000 /
    // 40000 = 25000 across and 1000000000 / 20000 = 50000 down. Unequal sizes would show the two
    // axes being mixed up.
    EXPECT_EQ(25000, image.XPels);
    EXPECT_EQ(50000, image.YPels);
    // The complement of the raw reading of the same samples.
    EXPECT_EQ((std::vector<std::vector<int>>{{255, 255, 170, 170}, {255, 255, 0, 0}}), image.RowsTopFirst);
    EXPECT_TRUE(shown_.empty());
}

// The library is handed the file that was checked, not its name: a file moved into the name's
// place after the check (the stand-in library does so before it reads) is not what is read.
TEST_F(VistaScanReaderTest, TheLibraryReadsTheCheckedFileEvenWhenItsNameIsTakenOver)
{
    const std::string checked = WriteLibraryFile(0, 0, 4, 2, 40000, 40000, samples_);
    std::vector<uint16_t> other(samples_.rbegin(), samples_.rend());
    const std::string swapped = folder_.PathOf("swapped.xyz");
    // The copy has to be made while library.xyz holds the reversed samples; the next call writes
    // the first samples back to the same path.
    std::filesystem::copy_file(WriteLibraryFile(0, 0, 4, 2, 40000, 40000, other), swapped);
    const std::string original = WriteLibraryFile(0, 0, 4, 2, 40000, 40000, samples_);
    ASSERT_EQ(checked, original);
    ::setenv("FAKE_VISTASCAN_MOVE_FROM", swapped.c_str(), 1);
    ::setenv("FAKE_VISTASCAN_MOVE_TO", checked.c_str(), 1);
    const TRead image = Inspect(ReadVistaScanXyzImage(checked));
    ::unsetenv("FAKE_VISTASCAN_MOVE_FROM");
    ::unsetenv("FAKE_VISTASCAN_MOVE_TO");
    // Without the move the row check would pass and prove nothing. The variables are unset before
    // this ASSERT, because its early return would leave them set for later tests.
    ASSERT_FALSE(std::filesystem::exists(swapped)) << "the stand-in did not move the other file in";
    EXPECT_EQ((std::vector<std::vector<int>>{{255, 255, 170, 170}, {255, 255, 0, 0}}), image.RowsTopFirst);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(VistaScanReaderTest, TheLibraryIsFreedAfterEachFile)
{
    const std::string library =
        (std::filesystem::path(ProgramLibraryFolder()) / "vendor/vistascan" / VistaScanLibraryName).string();
    GlobalFree(ReadVistaScanXyzImage(WriteLibraryFile(0, 0, 4, 2, 0, 0, samples_)));
    // RTLD_NOLOAD gives a handle only for a library already in the process, so null means the
    // reader has let go of it. The path must be the one the reader loads from, as a file never
    // loaded gives null too.
    EXPECT_EQ(nullptr, dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

// The codes -10001 and -10000 only warn, so the image is kept. The read errors -1 and -450 show
// their own text, then a second message with the file. A failed info call gives one message with
// the error text inside it.
TEST_F(VistaScanReaderTest, TheLibrarysAnswersDecideWhatIsShownAndKept)
{
    struct TCase {
        int32_t InfoCode, ReadCode;
        bool Image;
        std::vector<std::string> Shown;  // "%f" stands for the file name
    };
    const TCase cases[] = {
        {0, -10001, true, {"Warning: There are still images in the image directory during an open"}},
        {0, -10000, true, {"Warning: Too much external light during activation"}},
        {0, -1, false, {"File not found", "Unable to read file data:\r\n\r\n%f"}},
        {0, -450, false, {"Error during USB operation", "Unable to read file data:\r\n\r\n%f"}},
        {-3, 0, false, {"Unable to read file info:\r\n\r\nError configuring scanner (Is it turned off?)\r\n\r\n%f"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.InfoCode) + "/" + std::to_string(c.ReadCode));
        shown_.clear();
        const std::string file = WriteLibraryFile(c.InfoCode, c.ReadCode, 4, 2, 40000, 40000, samples_);
        HGLOBAL image = ReadVistaScanXyzImage(file);
        EXPECT_EQ(c.Image, image != nullptr);
        if (image != nullptr) GlobalFree(image);
        std::vector<std::string> expected;
        for (std::string text : c.Shown) {
            if (const size_t at = text.find("%f"); at != std::string::npos) text.replace(at, 2, file);
            expected.push_back(text);
        }
        EXPECT_EQ(expected, shown_);
    }
}

// The files fail at different points: a width of 0, a 4 by 2 image that needs 16 sample bytes but
// has 6, and 2 bytes that end before the height.
TEST_F(VistaScanReaderTest, ARawFileWithoutItsImageIsRefusedWithoutReadingPastItsEnd)
{
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Shown;
    } cases[] = {
        {"zero.xyz", RawFile(0, 2, {}), "Resolution of xyz file is zero"},
        {"short.xyz", RawFile(4, 2, {1, 2, 3}), "Image file is too small"},
        {"header.xyz", {2, 0}, "Image file is too small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        shown_.clear();
        const std::string file = Write(c.Name, c.Bytes);
        EXPECT_EQ(nullptr, ReadVistaScanXyzImage(file));
        EXPECT_EQ(std::vector<std::string>{std::string(c.Shown) + ":\r\n\r\n" + file}, shown_);
    }
}

// What is not a scan is refused before the library is asked and before a byte is read: a link
// in the file's place, a FIFO (which would block) and a file larger than any scan.
TEST_F(VistaScanReaderTest, ALinkAFifoOrAnOversizedFileIsRefusedUnread)
{
    const std::string raw = Write("raw.xyz", RawFile(4, 2, samples_));
    const std::string link = folder_.PathOf("link.xyz");
    std::filesystem::create_symlink(raw, link);
    const std::string fifo = folder_.PathOf("fifo.xyz");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string huge = Write("huge.xyz", RawFile(4, 2, samples_));
    // One byte over 1 GiB. The first 20 bytes are still a complete 4 by 2 raw image, so it is the
    // size that gets the file refused.
    std::filesystem::resize_file(huge, (uintmax_t{1} << 30) + 1);  // sparse: no disk used
    for (const std::string& file : {link, fifo, huge}) {
        SCOPED_TRACE(file);
        shown_.clear();
        EXPECT_EQ(nullptr, ReadVistaScanXyzImage(file));
        ASSERT_EQ(1u, shown_.size());
        EXPECT_EQ(0u, shown_[0].find("Unable to read file data:\r\n\r\n" + file + "\r\n\r\n")) << shown_[0];
    }
}

TEST_F(VistaScanReaderTest, AMissingOrIncompleteLibraryIsSaidAndGivesNoImage)
{
    const std::string file = Write("raw.xyz", RawFile(4, 2, samples_));
    // The host reads raw files itself, yet there is no image here: the library has to load even
    // for a file whose samples it does not supply.
    EXPECT_EQ(nullptr, ReadVistaScanXyzImageFrom(folder_.PathOf("none"), file));
    ASSERT_EQ(1u, shown_.size());
    EXPECT_EQ(0u, shown_[0].rfind("Unable to load xyz library:\r\n\r\n", 0)) << shown_[0];

    shown_.clear();
    EXPECT_EQ(nullptr, ReadVistaScanXyzImageFrom(OB_INCOMPLETE_VISTASCAN_DIR, file));
    const std::string library =
        std::filesystem::canonical(std::filesystem::path(OB_INCOMPLETE_VISTASCAN_DIR) / VistaScanLibraryName);
    EXPECT_EQ(std::vector<std::string>{"VistaScan is missing entry points:\r\n\r\n" + library}, shown_);
}

TEST(VistaScanErrorTextTest, CodesReadAsTheScannerNamesThem)
{
    // The USB text is tested at both ends, -300 and -599, and just outside them: -299 and -600 get
    // the general text, as does the unknown 5.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "No error"},
        {-1, "File not found"},
        {-300, "Error during USB operation"},
        {-450, "Error during USB operation"},
        {-599, "Error during USB operation"},
        {-299, "Error accessing VistaScan"},
        {-600, "Error accessing VistaScan"},
        {5, "Error accessing VistaScan"},
        {-1018, "Image not sufficiently homogeneous"},
        {-10001, "Warning: There are still images in the image directory during an open"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(text, VistaScanErrorText(code)) << code;
}

}  // namespace
}  // namespace orbenta
