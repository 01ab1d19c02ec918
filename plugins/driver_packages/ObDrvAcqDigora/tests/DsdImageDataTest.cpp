// The conversion of the files a Digora scanner leaves, and the settings view of the drivers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraSettings.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DsdImageData.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"

namespace orbenta::ObDrvAcqDigora {
namespace {

namespace fs = std::filesystem;
using MxSensDigora::TDsdImageParms;

// Gives each test its own temporary folder and the steps they share: write a file, describe it in
// a TDsdImageParms, run DsdImageToImageData and look at the resulting buffer or at the error text.
class DsdImageDataTest : public ::testing::Test {
protected:
    std::string Write(const std::string& Name, const std::string& Bytes)
    {
        const std::string path = folder_.PathOf(Name);
        std::ofstream(path, std::ios::binary) << Bytes;
        return path;
    }
    // Describes a headerless file. The two pixel sizes differ (30 and 40) so that a conversion
    // that swaps the horizontal and vertical resolution is noticed.
    static TDsdImageParms Raw(const std::string& File, int32_t Width, int32_t Height, int32_t Bits = 12)
    {
        TDsdImageParms parms;
        parms.FileName = File;
        parms.Bits = Bits;
        parms.Format = MxSensDigora::DsdFormatRaw;
        parms.Width = Width;
        parms.Height = Height;
        parms.PixelSizeH = 30;
        parms.PixelSizeV = 40;
        return parms;
    }
    // Runs a conversion for its error alone: the exception's text comes back, or an empty string
    // when nothing was thrown, so an expected "" means that the file was accepted.
    static std::string Message(const TDsdImageParms& Parms)
    {
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        try {
            DsdImageToImageData(Parms, *image);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    // The sample at (X, Y) counted from the top.
    static uint16_t Sample(TObImageData& Image, int X, int Y)
    {
        const IntfPtr<IHvxMemoryIpp> buffer = Image.GetIppBuffer();
        const int height = buffer->GetDimensions().Y;
        uint16_t value = 0;
        // The buffer keeps its bottom row first, so row Y from the top is stored as row height - 1
        // - Y: with two rows, Y = 0 reads at one whole step. The step counts bytes, hence 2 * X
        // for a 16-bit sample, and the copy avoids reading through a cast pointer.
        std::memcpy(&value,
                    static_cast<const uint8_t*>(buffer->GetData()) + static_cast<size_t>((height - 1 - Y) * buffer->GetStep() + 2 * X), 2);
        return value;
    }

    testing_support::TTempFolder folder_{"dsdimage"};
};

TEST_F(DsdImageDataTest, RawRowsBecome16BitSamplesTimes16WithTheFirstFileRowAtTheBottom)
{
    // 4 x 2: the first file row 1, 2, 3, 4; the second 4095, 0, 16, 256.
    const std::string bytes("\x01\x00\x02\x00\x03\x00\x04\x00\xFF\x0F\x00\x00\x10\x00\x00\x01", 16);
    // The length 16 is given with the literal because the bytes contain zeros, which would
    // otherwise end the string at its second byte. Samples are little-endian: FF 0F is 4095.
    TDsdImageParms parms = Raw(Write("DsdImage.raw", bytes), 4, 2);
    parms.ImageType = 3;
    parms.MagFactor = 1.1;
    parms.Params = {"PIXELSIZEH=0,030", "IMAGETYPE=Cephalometric"};
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    DsdImageToImageData(parms, *image);
    ASSERT_TRUE(image->HasData());
    EXPECT_EQ(IppFormat16uC1, image->GetIppBuffer()->GetPixelFormat());
    // Each 12-bit sample is multiplied by 16 to fill the 16-bit range: 4095 becomes 65520 and 256
    // becomes 4096. The top row therefore holds the second file row and the bottom row the first.
    const uint16_t top[] = {65520, 0, 256, 4096}, bottom[] = {16, 32, 48, 64};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(top[x], Sample(*image, x, 0)) << x;
        EXPECT_EQ(bottom[x], Sample(*image, x, 1)) << x;
    }
    EXPECT_DOUBLE_EQ(30, image->GetCore().GetImageRes().X);
    EXPECT_DOUBLE_EQ(40, image->GetCore().GetImageRes().Y);
    EXPECT_EQ("Ceph", image->GetImageMeta().GetModality());
    EXPECT_DOUBLE_EQ(1.1, image->GetImageMeta().GetScaleFactor());
    EXPECT_EQ("PIXELSIZEH=0,030\r\nIMAGETYPE=Cephalometric", image->GetImageMeta().GetNotes());
}

TEST_F(DsdImageDataTest, ARawImageMustBe12BitsOfSidesThatFitTheFile)
{
    // One byte short of what 4 x 2 samples of two bytes need, so the size check fails by the
    // smallest possible margin.
    const std::string file = Write("short.raw", std::string(15, '\1'));
    // Depth and sides are judged before the file size: 65536 x 1 would also be too big for these
    // 15 bytes, yet the format message is expected. The last case needs 65535 * 65535 * 2 =
    // 8589672450 bytes, which does not fit in 32 bits.
    const struct {
        int32_t Width, Height, Bits;
        std::string Message;
    } cases[] = {
        {4, 2, 12, "Dsd 16-bits ImageData size is too small (filesize:15, should be: 16)"},
        {4, 2, 16, "Digora image has wrong format: BitCnt=16, ImgFmt=1"},
        {0, 2, 12, "Digora image has wrong format: BitCnt=12, ImgFmt=1"},
        {65536, 1, 12, "Digora image has wrong format: BitCnt=12, ImgFmt=1"},
        // The largest sides: their product is computed without overflow and far beyond the file.
        {65535, 65535, 12, "Dsd 16-bits ImageData size is too small (filesize:15, should be: 8589672450)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Message, Message(Raw(file, c.Width, c.Height, c.Bits))) << c.Width;
}

TEST_F(DsdImageDataTest, OnlyARegularFileIsRead)
{
    // Exactly the 16 bytes a 4 x 2 image needs. The last expectation converts it by its real name,
    // which shows that the link is refused for being a link and not for its content.
    const std::string target = Write("real.raw", std::string(16, '\1'));
    const std::string link = folder_.PathOf("link.raw");
    fs::create_symlink(target, link);
    EXPECT_EQ("Cannot open the DSD image file " + link + ": Too many levels of symbolic links", Message(Raw(link, 4, 2)));
    const std::string fifo = folder_.PathOf("fifo.raw");
    // Nobody writes to this pipe. An ordinary blocking open for reading would wait for a writer,
    // so a converter that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ("The DSD image file " + fifo + " is not a regular file", Message(Raw(fifo, 4, 2)));
    EXPECT_EQ("", Message(Raw(target, 4, 2)));
}

TEST_F(DsdImageDataTest, ABitmapIsLoadedAsItIsAndImageTypeZeroKeepsTheModality)
{
    const std::string file = folder_.PathOf("DsdImage.bmp");
    ASSERT_TRUE(MxSensDigora::test::WriteFakePicture(file, 9, 6));
    // Width, Height and ImageType stay at their defaults: the 9 x 6 checked below has to come from
    // the bitmap itself.
    TDsdImageParms parms;
    parms.FileName = file;
    parms.Bits = 8;
    parms.Format = MxSensDigora::DsdFormatBitmap;
    parms.PixelSizeH = parms.PixelSizeV = 70;
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    // Set beforehand so that a modality left alone can be told from one that was overwritten or
    // cleared.
    image->GetImageMeta().SetModality("Pan");
    DsdImageToImageData(parms, *image);
    ASSERT_TRUE(image->HasData());
    EXPECT_EQ(9, image->GetIppBuffer()->GetDimensions().X);
    EXPECT_EQ(6, image->GetIppBuffer()->GetDimensions().Y);
    EXPECT_EQ("Pan", image->GetImageMeta().GetModality());
    EXPECT_DOUBLE_EQ(70, image->GetCore().GetImageRes().X);
}

TEST(DigoraSettingsTest, MissingOrUnreadableValuesGiveTheirDefaultsAndTheOffsetIsLimited)
{
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("Settings");
    // The settings object is built once and the values are changed afterwards; the later
    // expectations hold only if each getter reads the store anew.
    const TDigoraSettings settings(values);
    EXPECT_EQ(60000, settings.GetCloseIfNotUsedTimeOut());
    EXPECT_TRUE(settings.GetAutoScanImagePlates());
    EXPECT_TRUE(settings.GetBrightnessSliderVisible());
    EXPECT_FALSE(settings.GetUseLocking());
    const IntfPtr<IPersistentValues> text = TPersistentValues::Create("Settings");
    text->SetString("CloseIfNotUsedTimeOut", "soon");
    EXPECT_EQ(60000, TDigoraSettings(text).GetCloseIfNotUsedTimeOut());
    // A negative time-out is replaced by the default of 60000, not raised to zero.
    values->SetInteger("CloseIfNotUsedTimeOut", -5);
    EXPECT_EQ(60000, settings.GetCloseIfNotUsedTimeOut());
    values->SetInteger("CloseIfNotUsedTimeOut", 30000);
    EXPECT_EQ(30000, settings.GetCloseIfNotUsedTimeOut());
    // The offset, unlike the time-out, is clamped to -99..99: 150 reads as 99, while -20 passes
    // unchanged.
    for (const auto& [stored, read] : {std::pair{150, 99}, {-150, -99}, {-20, -20}}) {
        values->SetInteger("BrightnessOffset", stored);
        EXPECT_EQ(read, settings.GetBrightnessOffset()) << stored;
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqDigora
