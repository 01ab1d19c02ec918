// The intake of the files a Digora scanner leaves: raw 16-bit rows and 8-bit bitmaps into 8-bit
// DIBs, the pre-filters and the gamma of the bitmap road, the categories of image types.
#include <gtest/gtest.h>

#include <cstring>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "plugins/xray_modules/MxSensDigora/DsdImage.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"

namespace orbenta::MxSensDigora::test {
namespace {

// Frees a DIB the test was handed.
struct TDib {
    explicit TDib(HGLOBAL H = nullptr) : Handle(H) {}
    ~TDib() { GlobalFree(Handle); }
    // The struct owns its handle, and a copy would free the same memory twice.
    TDib(const TDib&) = delete;
    TDib& operator=(const TDib&) = delete;
    // The pixel at X of the image's row Y (0 = top), whatever the row order.
    uint8_t Pixel(int32_t X, int32_t Y) const
    {
        const TLockedDib locked(Handle);
        const TBitmapInfoHeader* info = locked.Info();
        const int32_t height = std::abs(info->biHeight);
        // A positive biHeight means that the bottom row is stored first: with 4 rows, Y = 0 is
        // stored row 3. With a negative height the rows are stored from the top.
        const int32_t row = info->biHeight > 0 ? height - 1 - Y : Y;
        // X counts bytes, which equals pixels at 8 bits. The row is widened to 64 bits before it
        // is multiplied, so the offset cannot overflow 32 bits.
        return static_cast<const uint8_t*>(DibGetBits(locked.Dib()))[int64_t(row) * DibRowBytes(locked.Dib()) + X];
    }
    // The temporary lock lives to the end of the expression, so the header stays locked while it
    // is read.
    int32_t Width() const { return DibWidth(TLockedDib(Handle).Dib()); }
    int32_t Height() const { return DibHeight(TLockedDib(Handle).Dib()); }
    HGLOBAL Handle;
};

// An 8-bit gray DIB of one row holding Pixels.
HGLOBAL GrayDib(const std::vector<uint8_t>& Pixels)
{
    size_t size = 0;
    // The caller owns the handle; the tests wrap it in a TDib.
    HGLOBAL dib = DibCreateGrayHandle(static_cast<int32_t>(Pixels.size()), 1, 8, size);
    std::memcpy(DibGetBits(TLockedDib(dib).Dib()), Pixels.data(), Pixels.size());
    return dib;
}

// The same with palette entry i = (Red(i), 0, 0): the gamma reads red alone.
HGLOBAL PaletteDib(const std::vector<uint8_t>& Pixels, uint8_t (*Red)(int))
{
    HGLOBAL dib = GrayDib(Pixels);
    const TLockedDib locked(dib);
    auto* palette = static_cast<TRGBQuad*>(DibGetPalette(locked.Dib()));
    // The entries are stored as blue, green, red and a reserved byte, so red is the third value.
    for (int i = 0; i < 256; ++i) palette[i] = {0, 0, Red(i), 0};
    return dib;
}

uint8_t Identity(int i) { return static_cast<uint8_t>(i); }

class DsdImageTest : public DigoraTest {
protected:
    // A raw file of Width x Height pixels, the top row Top, the others Rest, cut to Bytes bytes
    // (-1: whole).
    TDsdImageParms RawFile(int32_t Width, int32_t Height, uint16_t Top, uint16_t Rest, int64_t Bytes = -1)
    {
        std::string bytes;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const uint16_t v = y == 0 ? Top : Rest;
                // Low byte first: 60000 is 0xEA60 and is written as 60 EA.
                bytes += static_cast<char>(v & 0xFF);
                bytes += static_cast<char>(v >> 8);
            }
        // resize both cuts and lengthens: a 4 x 3 image has 24 bytes, so 23 lacks one and 40 adds
        // 16 zero bytes.
        if (Bytes >= 0) bytes.resize(static_cast<size_t>(Bytes));
        TDsdImageParms params;
        // The file name is the same for each call, so a second RawFile overwrites the first; an
        // image has to be read before the next one is made.
        params.FileName = folder_.WriteFile("image.raw", bytes);
        params.Format = DsdFormatRaw;
        params.Bits = 16;
        params.Width = Width;
        params.Height = Height;
        params.PixelSizeH = params.PixelSizeV = 40;
        return params;
    }
    // An 8-bit bitmap file of one row holding Pixels.
    TDsdImageParms BitmapFile(const std::vector<uint8_t>& Pixels)
    {
        const TDib dib(GrayDib(Pixels));
        TDsdImageParms params;
        params.FileName = folder_.PathOf("image.bmp");
        EXPECT_EQ(0, SaveDibToBitmapFile(dib.Handle, params.FileName, false, 0));
        params.Format = DsdFormatBitmap;
        params.Bits = 8;
        params.Width = static_cast<int32_t>(Pixels.size());
        params.Height = 1;
        // Differs from the 40 of the raw files, so the keeper test can tell which size was passed
        // on.
        params.PixelSizeH = params.PixelSizeV = 85;
        return params;
    }
};

// The expected values follow 256 * (red / 255) ^ (1 - gamma), rounded and limited to 255. For
// gamma 0.5 and red 200 that is 256 * 0.8856 = 226.7, so 227.
TEST_F(DsdImageTest, GammaMapsEachPixelThroughItsPalettesRedAndLeavesAGrayRamp)
{
    const std::vector<uint8_t> pixels = {0, 1, 16, 64, 128, 200, 254, 255};
    const struct {
        double Gamma;
        std::vector<uint8_t> Expected;
    } cases[] = {
        // Exponent 2.5: mid-gray 128 becomes 46; a red of 0 counts as 1 and still gives 0.
        {-1.5, {0, 0, 0, 8, 46, 139, 253, 255}},
        {0.5, {16, 16, 64, 128, 181, 227, 255, 255}},
        // Exponent 0: every entry 256, limited to 255.
        {1.0, {255, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        const TDib dib(PaletteDib(pixels, Identity));
        EXPECT_FALSE(ApplyDibGamma(dib.Handle, c.Gamma));
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(c.Expected[i], dib.Pixel(static_cast<int32_t>(i), 0)) << c.Gamma << " pixel " << int(pixels[i]);
        // The pixels now hold the mapped values themselves, so the palette must be a plain ramp;
        // the old one would map them a second time.
        EXPECT_TRUE(DibHasIdentityGrayTable(TLockedDib(dib.Handle).Dib()));
    }
}

TEST_F(DsdImageTest, GammaReadsThePaletteNotThePixelValue)
{
    // Entry i shows 255 - i: pixel 127 has red 128.
    const TDib dib(PaletteDib({127, 255}, [](int i) { return static_cast<uint8_t>(255 - i); }));
    ApplyDibGamma(dib.Handle, -1.5);
    EXPECT_EQ(46, dib.Pixel(0, 0));
    // Pixel 255 has red 0, which counts as 1 and rounds down to 0.
    EXPECT_EQ(0, dib.Pixel(1, 0));
}

TEST_F(DsdImageTest, GammaZeroOrADibThatIsNot8BitChangesNothing)
{
    const TDib gray(PaletteDib({128}, Identity));
    // The result does not tell whether the pixels changed: gamma 0 gives true and leaves them
    // alone, while the mapped images above gave false.
    EXPECT_TRUE(ApplyDibGamma(gray.Handle, 0));
    EXPECT_EQ(128, gray.Pixel(0, 0));

    size_t size = 0;
    const TDib colour(DibCreateHandle(1, 1, 24, 0, size));
    static_cast<uint8_t*>(DibGetBits(TLockedDib(colour.Handle).Dib()))[0] = 128;
    EXPECT_FALSE(ApplyDibGamma(colour.Handle, -1.5));
    EXPECT_EQ(128, colour.Pixel(0, 0));
}

TEST_F(DsdImageTest, ARawFileShorterThanItsPixelsIsRefused)
{
    EXPECT_EQ(nullptr, ReadDsdImageFile(RawFile(4, 3, 60000, 1000, 23), nullptr));
    EXPECT_TRUE(Logged("DSD raw image refused: 23 bytes cannot hold 4 x 3 pixels of 16 bits"));
    EXPECT_EQ(nullptr, ReadDsdImageFile(RawFile(4, 3, 60000, 1000, 0), nullptr));
    TDsdImageParms noSize = RawFile(4, 3, 60000, 1000);
    // With no width the pixels need 0 bytes and any file would be long enough, so the size is
    // checked on its own.
    noSize.Width = 0;
    EXPECT_EQ(nullptr, ReadDsdImageFile(noSize, nullptr));

    // Exactly the pixels, or more, is read.
    const TDib exact(ReadDsdImageFile(RawFile(4, 3, 60000, 1000), nullptr));
    ASSERT_NE(nullptr, exact.Handle);
    EXPECT_EQ(4, exact.Width());
    EXPECT_EQ(3, exact.Height());
    // The 16 bytes after the pixels do not stop the reading.
    const TDib longer(ReadDsdImageFile(RawFile(4, 3, 60000, 1000, 40), nullptr));
    EXPECT_NE(nullptr, longer.Handle);
}

TEST_F(DsdImageTest, ARawFileBecomesAnUpright8BitDibConvertedByTheImageLibraryAlone)
{
    // The whole log is compared below, so entries from before must go.
    link_.Log.clear();
    // Five pixels do not fill a multiple of 4 bytes: a DIB row of 5 takes 8, while the rows in the
    // file follow each other without a gap. Equal lower rows show that the two lengths are kept
    // apart.
    const TDib dib(ReadDsdImageFile(RawFile(5, 4, 60000, 1000), nullptr));
    ASSERT_NE(nullptr, dib.Handle);
    EXPECT_EQ(8, DibBitCount(TLockedDib(dib.Handle).Dib()));
    // The bright row is the first in the file and must be the top one of the image.
    EXPECT_GT(dib.Pixel(0, 0), dib.Pixel(0, 3));
    EXPECT_EQ(dib.Pixel(0, 1), dib.Pixel(0, 3));
    const std::string file = folder_.PathOf("image.raw");
    EXPECT_EQ((std::vector<std::string>{"Reading DSD image received as RAW: " + file, "Loading raw image",
                                        "Converting image to 8 bits"}),
              link_.Log);
}

TEST_F(DsdImageTest, ARawFileWithFiltersIsIlluminatedAndFiltered)
{
    // A configuration without changes still takes the filter road, whereas nullptr skips it; this
    // image is the base for comparing the negative.
    TPreFiltersCfg plain("Intra");
    const TDib unfiltered(ReadDsdImageFile(RawFile(5, 4, 60000, 1000), &plain));
    EXPECT_TRUE(Logged("Applying Orbenta filters to image"));
    TPreFiltersCfg negative("Intra");
    negative.Negative = true;
    const TDib inverted(ReadDsdImageFile(RawFile(5, 4, 60000, 1000), &negative));
    ASSERT_NE(nullptr, unfiltered.Handle);
    ASSERT_NE(nullptr, inverted.Handle);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(255 - unfiltered.Pixel(2, y), inverted.Pixel(2, y)) << y;
}

TEST_F(DsdImageTest, FilesOfOtherDepthsOrFormatsAreNotRead)
{
    // Each case spoils one property of a file that is otherwise readable, so the refusal can be
    // put down to that property.
    TDsdImageParms raw = RawFile(4, 3, 60000, 1000);
    raw.Bits = 11;
    EXPECT_EQ(nullptr, ReadDsdImageFile(raw, nullptr));
    TDsdImageParms bitmap = BitmapFile({1, 2, 3});
    bitmap.Bits = 16;
    EXPECT_EQ(nullptr, ReadDsdImageFile(bitmap, nullptr));
    TDsdImageParms dicom = RawFile(4, 3, 60000, 1000);
    dicom.Format = DsdFormatDicom;
    EXPECT_EQ(nullptr, ReadDsdImageFile(dicom, nullptr));
    TDsdImageParms missing = RawFile(4, 3, 60000, 1000);
    missing.FileName = folder_.PathOf("none.raw");
    EXPECT_EQ(nullptr, ReadDsdImageFile(missing, nullptr));
}

TEST_F(DsdImageTest, ABitmapGetsTheSettingsGammaBeforeItsFilters)
{
    TPreFiltersCfg filters("Pan");
    filters.Gamma = -1.5;
    const TDib dib(ReadDsdImageFile(BitmapFile({128, 255, 0}), &filters));
    ASSERT_NE(nullptr, dib.Handle);
    // The same 128 to 46 as in the gamma test, here reached through the settings.
    EXPECT_EQ(46, dib.Pixel(0, 0));
    EXPECT_EQ(255, dib.Pixel(1, 0));
    EXPECT_TRUE(Logged("Applying Orbenta filters to image"));
    EXPECT_TRUE(Logged("Applying gamma -1.50 on image"));

    link_.Log.clear();
    // Gamma 0 skips the gamma step along with its log line, while the filters still run: 255 - 128
    // = 127.
    filters.Gamma = 0;
    filters.Negative = true;
    const TDib inverted(ReadDsdImageFile(BitmapFile({128, 255, 0}), &filters));
    EXPECT_EQ(127, inverted.Pixel(0, 0));
    EXPECT_TRUE(Logged("Applying Orbenta filters to image"));
    EXPECT_FALSE(Logged("Applying gamma 0.00 on image"));
}

TEST_F(DsdImageTest, TheHostsKeeperGetsTheRawPixelsOrTheBitmap)
{
    link_.WithKeeper = true;
    const TDib raw(ReadDsdImageFile(RawFile(4, 3, 60000, 1000), nullptr));
    const TDib bitmap(ReadDsdImageFile(BitmapFile({1, 2, 3}), nullptr));
    ASSERT_EQ(2u, link_.Keeper_.Calls.size());
    // The keeper gets the 16-bit values as they were in the file, before the conversion to 8 bits.
    EXPECT_EQ("SaveRaw16(4x3,40,first 60000)", link_.Keeper_.Calls[0]);
    // The size of the DIB: 40 bytes of header, 256 palette entries of 4 bytes, and one row of 3
    // pixels padded to 4.
    EXPECT_EQ("SaveImageWithPixelSize(" + std::to_string(40 + 1024 + 4) + ",85)", link_.Keeper_.Calls[1]);
}

TEST_F(DsdImageTest, ImageTypesGiveCategories)
{
    using C = TXrayDeviceCategory;
    // Types 1 to 5 decide by themselves, so {2, 3} is dtPan. For 0 or 6 the fallback is read on
    // the same scale, where 3 is dtCeph and 0 or -1 ends at dtIntraOral.
    const struct {
        int32_t Type, Fallback;
        C Category;
    } cases[] = {{1, 0, C::dtIntraOral}, {2, 0, C::dtPan},      {3, 0, C::dtCeph},       {4, 0, C::dtTomo},
                 {5, 0, C::dtOcclusal},  {0, 0, C::dtIntraOral}, {6, 0, C::dtIntraOral}, {0, 3, C::dtCeph},
                 {0, -1, C::dtIntraOral}, {2, 3, C::dtPan}};
    for (const auto& c : cases)
        EXPECT_EQ(c.Category, DsdImageTypeToCategory(c.Type, c.Fallback)) << c.Type << "," << c.Fallback;
}

TEST_F(DsdImageTest, PreFilterNamesOfCategories)
{
    const std::vector<std::string> names = {"Intra", "Pan", "Ceph", "Tmj", "Tomo", "Occl", "Col", "Doc"};
    for (uint8_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], PreFilterCategoryName(i));
        // The top bit is ignored: 3 | 0x80 is 0x83 and still gives "Tmj".
        EXPECT_EQ(names[i], PreFilterCategoryName(i | 0x80));
    }
    // The first number past the list gives an empty name.
    EXPECT_EQ("", PreFilterCategoryName(8));
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
