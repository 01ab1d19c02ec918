// The fake vendor kit the package tests drive: the asymmetric picture in its forms (Qt's own BMP
// reader judges the file), the scripted fake library's steps, and the program that records the
// arguments it was started with.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/tests/ChildProcess.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "tests/fakesdk/FakeImages.h"
#include "tests/fakesdk/FakeSdk.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// The fake picture gets brighter from pixel to pixel in reading order. Strictly rising grey values
// over the decoded file therefore rule out a picture that is flipped, mirrored or shifted.
TEST(FakeKitTest, TheBitmapFileShowsThePictureUpright)
{
    const std::vector<uint16_t> raw = fakesdk::FakeRaw16(7, 5);
    // BMP rows are padded to a multiple of four bytes, so at 8 bits per pixel a row of 7 takes 8
    // bytes. A width that needs no padding would not test this.
    const std::vector<uint8_t> bmp = fakesdk::FakeBmp8(raw, 7, 5);
    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP"));
    ASSERT_EQ(QSize(7, 5), image.size());
    // Starts below the darkest grey, as the first pixel may well be 0 and still has to count as
    // greater.
    int previous = -1;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_GT(qGray(image.pixel(x, y)), previous) << x << "," << y;
            previous = qGray(image.pixel(x, y));
        }
}

// The block starts directly with the bitmap information header, without a file header: width at
// byte 4, height at 8, horizontal resolution at 24, and the samples from byte 40.
TEST(FakeKitTest, TheDibKeepsItsRowsBottomUpWithThePixelSize)
{
    const std::vector<uint16_t> raw = fakesdk::FakeRaw16(7, 5);
    const std::vector<uint8_t> dib = fakesdk::FakeDib16(raw, 7, 5, 18.5);
    int32_t width = 0, height = 0, ppm = 0;
    // Copied byte by byte, since the buffer holds plain bytes and no properly typed integers.
    std::memcpy(&width, &dib[4], 4);
    std::memcpy(&height, &dib[8], 4);
    std::memcpy(&ppm, &dib[24], 4);
    EXPECT_EQ(7, width);
    EXPECT_EQ(5, height);
    // Resolution is stored in whole pixels per metre: 1000000 / 18.5 = 54054.05, which becomes
    // 54054.
    EXPECT_EQ(54054, ppm);
    uint16_t firstStored = 0;
    std::memcpy(&firstStored, &dib[40], 2);
    EXPECT_EQ(raw[4 * 7], firstStored);  // the bottom row first
}

// tiffinfo, libtiff's own tool, reads the file: its size, samples, resolution and first samples.
TEST(FakeKitTest, TheTiffFileIsReadByLibtiffWithItsPixelSize)
{
    testing_support::TTempFolder folder("faketiff");
    const std::vector<uint16_t> raw = fakesdk::FakeRaw16(7, 5);
    const std::vector<uint8_t> tiff = fakesdk::FakeTiff16(raw, 7, 5, 18.5);
    const std::string file = folder.WriteFile("picture.tif", std::string(tiff.begin(), tiff.end()));
    // The option -d makes the tool print the image data in hexadecimal as well, which the last
    // check relies on. The expected resolution is 10000 / 18.5 = 540.541 pixels per centimetre.
    const testing_support::TToolResult info = testing_support::RunToolCapture({"tiffinfo", "-d", file});
    ASSERT_EQ(0, info.ExitCode) << info.Output;
    for (const char* expected : {"Image Width: 7 Image Length: 5", "Bits/Sample: 16", "min-is-black",
                                 "Resolution: 540.541, 540.541 pixels/cm"})
        EXPECT_NE(std::string::npos, info.Output.find(expected)) << expected << "\n" << info.Output;
    // The first strip's bytes: sample 0 (0), then sample 1 (1911 = 0x0777), little-endian.
    EXPECT_NE(std::string::npos, info.Output.find(" 00 00 77 07")) << info.Output;
}

// Puts the fake library where the loader looks for a vendor's SDK, so the tests load it by the
// same route as a real one.
class FakeSdkScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = VendorSdkFolder(FakeSdkFolderName);
        // Copying a file doesn't create its folder, so this comes first. An old copy left by an
        // interrupted run is overwritten.
        fs::create_directories(folder);
        fs::copy_file(OB_FAKE_SDK_LIBRARY, folder + "/" + FakeSdkFileName, fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        ::unsetenv(FakeSdkScriptVariable);
        // Removes the folder above the SDK folder with all it contains, not just the copied
        // library.
        fs::remove_all(fs::path(VendorSdkFolder(FakeSdkFolderName)).parent_path());
    }

    testing_support::TTempFolder folder_{"fakesdk"};
};

TEST_F(FakeSdkScriptTest, EachTriggerTakesTheNextStepOfTheScript)
{
    ::setenv(FakeSdkScriptVariable, folder_.WriteFile("script", "image 4 3 20\nerror 7\n").c_str(), 1);
    // The script variable is set before the library is opened, because opening is what reads the
    // script.
    TVendorLibrary library(FakeSdkFolderName, FakeSdkFileName);
    TFakeSdkOpen open = nullptr;
    TFakeSdkTrigger trigger = nullptr;
    TFakeSdkFreeImage freeImage = nullptr;
    // Load fills the three function pointers by name. Nothing may be called through them unless it
    // succeeds, hence the assertion.
    ASSERT_TRUE(library.Load({{"FakeSdkOpen", reinterpret_cast<void**>(&open)},
                              {"FakeSdkTrigger", reinterpret_cast<void**>(&trigger)},
                              {"FakeSdkFreeImage", reinterpret_cast<void**>(&freeImage)}}))
        << library.Problem();
    ASSERT_EQ(0, open());
    TFakeSdkImage image{};
    ASSERT_EQ(0, trigger(&image));
    EXPECT_EQ(4, image.Width);
    EXPECT_EQ(3, image.Height);
    EXPECT_DOUBLE_EQ(20, image.PixelSizeUm);
    // 4 by 3 pixels make 12 samples. They are copied and compared before freeImage gives the
    // buffer back to the library.
    EXPECT_EQ(fakesdk::FakeRaw16(4, 3), std::vector<uint16_t>(image.Pixels, image.Pixels + 12));
    freeImage(&image);
    // The second step, "error 7", comes back as a negative code. After it the script is used up,
    // and a further trigger says so instead of starting again.
    EXPECT_EQ(-7, trigger(&image));
    EXPECT_EQ(FakeSdkNoMoreSteps, trigger(&image));
    ::setenv(FakeSdkScriptVariable, folder_.PathOf("missing").c_str(), 1);
    // Opening reads the variable anew, so a script file that doesn't exist makes it fail with -1.
    EXPECT_EQ(-1, open());
}

TEST(FakeKitTest, TheFakeProgramRecordsItsArgumentVector)
{
    testing_support::TTempFolder folder("fakeprogram");
    const std::string record = folder.PathOf("argv");
    ::setenv("OB_FAKEPROGRAM_ARGV", record.c_str(), 1);
    ::setenv("OB_FAKEPROGRAM_EXIT", "3", 1);
    // The first argument contains a space and must arrive as one argument. The environment is set
    // beforehand because the child inherits it when it starts.
    testing_support::TChildProcess program(OB_FAKE_VENDOR_PROGRAM, {"/patient:a b", "--x"});
    // The wait must come before the record is read, or the file could be missing or incomplete.
    EXPECT_EQ(3, program.Wait());
    ::unsetenv("OB_FAKEPROGRAM_ARGV");
    ::unsetenv("OB_FAKEPROGRAM_EXIT");
    std::ifstream in(record);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // One argument per line, beginning with the program's own path.
    EXPECT_EQ(std::string(OB_FAKE_VENDOR_PROGRAM) + "\n/patient:a b\n--x\n", text);
}

}  // namespace
}  // namespace orbenta
