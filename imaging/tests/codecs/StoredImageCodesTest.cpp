/*
 * Checks how stored codes and settings turn into decisions about an image: which compression a
 * stored format stands for, which setting a kind of DIB gets, how it is turned and whether it is
 * flipped after expansion. The compression settings are one shared object that
 * ImageCompressionSettings() returns by reference. A test that assigns to it therefore holds a
 * scope object that puts the old value back. The DIBs are built in memory and owned by TBlockPtr,
 * so a handle that a call replaces must be released first and wrapped again at the end.
 */
#include "imaging/codecs/StoredImageCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/dib/DibGeometry.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

using testing::MakeDib;
using testing::TBlockPtr;

TEST(StoredImageCodesTest, FormatsCompressionsAndNames)
{
    // The index is the stored format code and the entry its compression code. Code 3 gives 2, the
    // number of "Zip" in the names below, while codes 4 and 6 both give 3, "JPEG2000". Codes
    // without a compression of their own give 0.
    const int32_t compression[] = {0, 1, 0, 2, 3, 0, 3, 0};
    for (int32_t code = 0; code < 8; ++code) EXPECT_EQ(compression[code], StoredFormatToCompression(code)) << code;
    EXPECT_EQ(0, StoredFormatToCompression(-1));
    const char* names[] = {"None", "JPEG", "Zip", "JPEG2000", "(unknown)"};
    // Code 4 is the first one past the known names and -1 lies below them; both must give
    // "(unknown)" and not an index outside the names.
    for (int32_t code = 0; code < 5; ++code) EXPECT_EQ(names[code], CompressionTypeName(code));
    EXPECT_EQ("(unknown)", CompressionTypeName(-1));
    TCompressionSetting setting;
    MakeCompressionParams(2, 77, setting);
    EXPECT_EQ((TCompressionSetting{2, 77}), setting);
}

// Restores the program's settings after a test changed them.
class TSettingsScope {
public:
    // Takes a copy of the settings, because a kept reference would show the new values as soon as
    // the test assigns them.
    TSettingsScope() : saved_(ImageCompressionSettings()) {}
    ~TSettingsScope() { ImageCompressionSettings() = saved_; }

private:
    TImageCompressionSettings saved_;
};

// The settings read from section "Images", and the setting each kind of DIB gets from them.
TEST(StoredImageCodesTest, CompressionParameterTable)
{
    testing::TScratchDir dir;
    TBlockPtr gray8 = MakeDib(4, 4, 8, [](int, int) { return 1; });
    TBlockPtr gray4 = MakeDib(4, 4, 4, [](int, int) { return 1; });
    TBlockPtr colour = MakeDib(4, 4, 24, [](int, int) { return 1; });
    TBlockPtr wide = MakeDib(4, 4, 16, [](int, int) { return 1; });
    // The three components differ, so no entry is gray and the 8-bit DIB using this table counts
    // as a colour palette image.
    std::vector<TRGBQuad> tinted(256, TRGBQuad{1, 2, 3, 0});
    TBlockPtr palette = MakeDib(4, 4, 8, [](int, int) { return 1; }, tinted);
    using S = TCompressionSetting;
    struct Case {
        const char* name;
        const char* ini;
        TImageCompressionSettings settings;
        S forGrayHandle;    // GetCompressionParamsForDibHandle of an 8-bit gray DIB
        S forColourHandle;  // ... of a 24-bit DIB
    };
    // The members stand in the order of the ini keys: XR, IO, IOLargeThumb, Doc.
    const TImageCompressionSettings preset{{1, 90}, {1, 80}, {1, 75}, {2, 60}};
    // The document quality tells the two fallbacks apart: the preset has 60, but a section with an
    // X-ray mode and no document keys gives 75. In "every key" the X-ray mode 3 and camera mode 2
    // are not JPEG, and the handle variant answers JPEG with 90 for gray and 85 for colour
    // instead. The mode 257 keeps its low byte, 257 - 256 = 1.
    const Case cases[] = {
        {"no section: the preset", "", preset, {1, 90}, {1, 80}},
        {"9999 ignores the other keys", "[Images]\nXRImageCompressMode=9999\nXRImageCompressFact=20\nDocCompressMode=3\n",
         preset, {1, 90}, {1, 80}},
        {"x-ray mode set, the rest defaults", "[Images]\nXRImageCompressMode=1\nXRImageCompressFact=70\n",
         {{1, 70}, {1, 80}, {1, 75}, {2, 75}}, {1, 70}, {1, 80}},
        {"every key", "[Images]\nXRImageCompressMode=3\nXRImageCompressFact=1\nIOImageCompressMode=2\n"
                      "IOImageCompressFact=50\nIOLargeThumbCompressMode=0\nIOLargeThumbCompressFact=9\n"
                      "DocCompressMode=1\nDocCompressFact=33\n",
         {{3, 1}, {2, 50}, {0, 9}, {1, 33}}, {1, 90}, {1, 85}},
        {"a mode is a byte", "[Images]\nXRImageCompressMode=257\nXRImageCompressFact=60\n",
         {{1, 60}, {1, 80}, {1, 75}, {2, 75}}, {1, 60}, {1, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each case starts from the settings that were there before
        // the test.
        TSettingsScope scope;
        const std::string file = dir.File("program.ini");
        testing::WriteBytes(file, c.ini, std::strlen(c.ini));
        TMemIniFile ini(file);
        // Assigns through the returned reference; the calls below take no settings argument and
        // read this shared object.
        ImageCompressionSettings() = ReadImageCompressionSettings(ini);
        EXPECT_EQ(c.settings, ImageCompressionSettings());
        EXPECT_EQ(c.forGrayHandle, GetCompressionParamsForDibHandle(gray8.get()));
        EXPECT_EQ(c.forColourHandle, GetCompressionParamsForDibHandle(colour.get()));
        // By kind of DIB, when compression is wanted.
        EXPECT_EQ(S{}, GetCompressionParamsForDib(gray8.get(), false));
        EXPECT_EQ(c.settings.XRay, GetCompressionParamsForDib(gray8.get(), true));
        // Bit count and colour table choose the setting: 8-bit gray takes the X-ray one, 4-bit
        // gray the document one and 24-bit the camera one. The 16-bit and the tinted 8-bit DIB get
        // the empty setting even though compression is wanted.
        EXPECT_EQ(c.settings.Document, GetCompressionParamsForDib(gray4.get(), true));
        EXPECT_EQ(c.settings.Camera, GetCompressionParamsForDib(colour.get(), true));
        EXPECT_EQ(S{}, GetCompressionParamsForDib(wide.get(), true));
        EXPECT_EQ(S{}, GetCompressionParamsForDib(palette.get(), true));
    }
}

TEST(StoredImageCodesTest, OrientationFlagsKeepTheOtherBits)
{
    for (int32_t rotation = 0; rotation < 4; ++rotation) {
        for (int mirrors = 0; mirrors < 4; ++mirrors) {
            uint32_t flags = 0xFFF83FFFu;  // every bit outside 14-18 set
            // Bit 0 of the counter is the first mirror flag and bit 1 the second, so the two loops
            // cover 4 x 4 = 16 combinations.
            EncodeOrientationFlags(flags, rotation, mirrors & 1, mirrors & 2);
            EXPECT_EQ(0xFFF83FFFu, flags & ~0x7C000u);
            // No rotation is -1, so an output that the decoder leaves unwritten shows up.
            int32_t r = -1;
            bool x = false, y = false;
            DecodeOrientationFlags(flags, r, x, y);
            EXPECT_EQ(rotation, r);
            EXPECT_EQ((mirrors & 1) != 0, x);
            EXPECT_EQ((mirrors & 2) != 0, y);
        }
    }
    uint32_t flags = 0;
    EncodeOrientationFlags(flags, 2, true, false);
    // The rotation starts at bit 14: 2 << 14 is 0x8000. The first mirror flag is bit 17, 0x20000.
    EXPECT_EQ(0x8000u | 0x20000u, flags);
}

TEST(StoredImageCodesTest, ApplyOrientationFlagsTurnsThenMirrors)
{
    // The values x + 10 * row differ for all 15 pixels, so a pixel in a wrong place cannot go
    // unnoticed.
    TBlockPtr source = MakeDib(5, 3, 8, [](int x, int row) { return static_cast<uint32_t>(x + 10 * row); });
    uint32_t flags = 0;
    EncodeOrientationFlags(flags, 1, true, true);
    HGLOBAL turned = RotateMirrorDib(source.get(), 0, false);  // a copy
    ApplyOrientationFlags(flags, turned);
    TBlockPtr result(turned);
    TBlockPtr expected(RotateMirrorDib(source.get(), 3, false));
    // Ownership leaves the smart pointer here, because each following call returns the handle to
    // go on with and only the last one is wrapped again. Rotation code 1 corresponds to operation
    // 3, followed by the two mirrors as operations 1 and 2.
    HGLOBAL step = expected.release();
    step = RotateMirrorDib(step, 1, true);
    step = RotateMirrorDib(step, 2, true);
    expected.reset(step);
    EXPECT_EQ(testing::DibPixels(expected.get()), testing::DibPixels(result.get()));
    // The source is 5 wide and 3 high, so a quarter turn makes the result 3 wide.
    EXPECT_EQ(3, testing::DibHeaderOf(result.get()).biWidth);
}

// A JPEG's file is mirrored to show the image when exactly one of bits 3 and 13 is set (bit 13
// clear: the rows as they lie); every other format only when bit 3 is clear. The other bits do
// not count.
TEST(StoredImageCodesTest, Bits3And13DecideWhetherTheExpandedDibIsFlipped)
{
    const struct {
        bool bit3, bit13;
        bool jpegFlips, otherFlips;
    } cases[] = {
        {true, true, false, false},
        {true, false, true, false},
        {false, true, true, true},
        {false, false, false, true},
    };
    for (const auto& c : cases) {
        // Runs the table once with the other 30 bits clear and once with them set, to show that
        // they have no influence.
        for (const uint32_t others : {0u, 0xFFFFFFFFu & ~(ImageFlagNormalRows | ImageFlagJpegData)}) {
            const uint32_t flags = others | (c.bit3 ? ImageFlagNormalRows : 0) | (c.bit13 ? ImageFlagJpegData : 0);
            SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << flags);
            EXPECT_EQ(c.jpegFlips, ExpandedDibNeedsFlip(flags, StoredFormatJpeg));
            for (const int32_t format : {StoredFormatDib, StoredFormatDib2, StoredFormatZip, StoredFormatJpeg2000,
                                         StoredFormatJpeg2000b})
                EXPECT_EQ(c.otherFlips, ExpandedDibNeedsFlip(flags, format)) << format;
        }
    }
}

// The settings count their modes as stored formats' compression codes do: the documents' default
// mode 2 names zlib, the X-ray default mode 1 JPEG; the preset and the ini defaults agree.
TEST(StoredImageCodesTest, DefaultSettingsUseTheCompressionNumbering)
{
    const TImageCompressionSettings preset;
    EXPECT_EQ((TCompressionSetting{CompressionJpeg, 90}), preset.XRay);
    EXPECT_EQ((TCompressionSetting{CompressionZip, 60}), preset.Document);
    EXPECT_EQ("JPEG", CompressionTypeName(preset.XRay.Mode));
    EXPECT_EQ("Zip", CompressionTypeName(preset.Document.Mode));
    EXPECT_EQ(CompressionZip, StoredFormatToCompression(StoredFormatZip));
    EXPECT_EQ(CompressionJpeg2000, StoredFormatToCompression(StoredFormatJpeg2000));

    testing::TScratchDir dir;
    const std::string file = dir.File("program.ini");
    // One X-ray mode key is enough to leave the preset behind, so the document mode read below is
    // the ini default and not the preset's value.
    const std::string text = "[Images]\nXRImageCompressMode=1\n";
    testing::WriteBytes(file, text.data(), text.size());
    TMemIniFile ini(file);
    const TImageCompressionSettings read = ReadImageCompressionSettings(ini);
    EXPECT_EQ("Zip", CompressionTypeName(read.Document.Mode)) << "\"DocCompressMode\" defaults to 2";
    EXPECT_EQ("JPEG", CompressionTypeName(read.XRay.Mode));
}

}  // namespace
}  // namespace orbenta
