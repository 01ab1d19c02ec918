// The built-in medical-file reader on files built here from the formats' layouts: DICOM and
// ACR-NEMA in both byte orders, the Siemens and Picker headers, the refusals with their error
// boxes, and LoadDicomFileToDib with its fallback.
#include "imaging/dicom/ForeignImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DicomTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using namespace dicomtest;

std::string U16(uint16_t v, bool big = false)
{
    return big ? std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}
               : std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Gray image elements; samples of 16 bits unless bitsAllocated is 8.
struct TImageSpec {
    int Rows = 2;
    int Columns = 3;
    int BitsAllocated = 16;
    int BitsStored = 12;
    std::vector<int> Samples;  // file order
    std::string Spacing;       // Pixel Spacing text, none when empty
    int SamplesPerPixel = 1;
    std::string Frames;        // Number of Frames text, none when empty
};

std::string ImageElements(const TImageSpec& s, bool explicitVr, bool big)
{
    TDicomBytes b(explicitVr, big);
    b.Element(0x00080060, "CS", "OT");
    b.Element(0x00280002, "US", U16(static_cast<uint16_t>(s.SamplesPerPixel), big));
    if (!s.Frames.empty()) b.Element(0x00280008, "IS", s.Frames);
    b.Element(0x00280010, "US", U16(static_cast<uint16_t>(s.Rows), big));
    b.Element(0x00280011, "US", U16(static_cast<uint16_t>(s.Columns), big));
    if (!s.Spacing.empty()) b.Element(0x00280030, "DS", s.Spacing);
    b.Element(0x00280100, "US", U16(static_cast<uint16_t>(s.BitsAllocated), big));
    b.Element(0x00280101, "US", U16(static_cast<uint16_t>(s.BitsStored), big));
    std::string pixels;
    for (int v : s.Samples) pixels += s.BitsAllocated == 8 ? std::string(1, static_cast<char>(v)) : U16(v, big);
    b.Element(0x7FE00010, s.BitsAllocated == 8 ? "OB" : "OW", pixels);
    return b.Bytes();
}

// Enough samples (or padding) to pass the 300-byte minimum.
TImageSpec Spec(int rows, int columns, const std::function<int(int)>& sample)
{
    TImageSpec s;
    s.Rows = rows;
    s.Columns = columns;
    for (int i = 0; i < rows * columns; ++i) s.Samples.push_back(sample(i));
    return s;
}

class ForeignImageTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) { return folder_.WriteFile(name, bytes); }

    // The DIB's pixels top row first, and its header.
    struct TDibContent {
        int Width = 0;
        int Height = 0;
        std::vector<int> Pixels;
        int32_t XPelsPerMeter = 0;
        int32_t YPelsPerMeter = 0;
    };
    static TDibContent Content(HGLOBAL dib)
    {
        TDibContent c;
        TLockedDib locked(dib);
        const TBitmapInfoHeader* h = locked.Info();
        c.Width = h->biWidth;
        c.Height = h->biHeight;
        c.XPelsPerMeter = h->biXPelsPerMeter;
        c.YPelsPerMeter = h->biYPelsPerMeter;
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
        for (int y = c.Height - 1; y >= 0; --y)
            for (int x = 0; x < c.Width; ++x) c.Pixels.push_back(bits[y * DibRowBytes(locked.Dib()) + x]);
        GlobalFree(dib);
        return c;
    }

    // The fallback reader's DIB, or the error box's text.
    TDibContent Fallback(const std::string& file, std::string& box, bool& colour)
    {
        TMessageBoxRecorder boxes;
        HGLOBAL dib = LoadForeignImageToDib(file, colour);
        box = boxes.Count() ? boxes.Boxes().back().Text : "";
        return dib ? Content(dib) : TDibContent{};
    }

    TDibContent Fallback(const std::string& file)
    {
        std::string box;
        bool colour = false;
        TDibContent c = Fallback(file, box, colour);
        EXPECT_EQ(box, "");
        return c;
    }

    testing_support::TTempFolder folder_{"foreign"};
};

// 12 bits in 16, samples 100..4095 scaled linearly to 0..255, top row first in the file.
TEST_F(ForeignImageTest, DicomAndAcrNemaInBothByteOrders)
{
    TImageSpec s = Spec(10, 20, [](int i) { return i == 0 ? 100 : i == 199 ? 4095 : 100 + i * 10; });
    s.Spacing = "0.1\\0.2 ";
    const struct {
        const char* Name;
        std::string Bytes;
    } files[] = {
        {"explicit_le.dcm", DicomFile(kExplicitLE, ImageElements(s, true, false))},
        {"implicit_le.dcm", DicomFile(kImplicitLE, ImageElements(s, false, false))},
        {"acr_nema_le.img", ImageElements(s, false, false)},
        // No preamble, big endian: found through the first group read as 0x0800.
        {"acr_nema_be.img", ImageElements(s, false, true)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        const TDibContent c = Fallback(Write(f.Name, f.Bytes));
        ASSERT_EQ(c.Width, 20);
        ASSERT_EQ(c.Height, 10);
        EXPECT_EQ(c.Pixels[0], 0);
        EXPECT_EQ(c.Pixels[199], 255);
        EXPECT_EQ(c.Pixels[1], (110 - 100) * 255 / 3995);
        EXPECT_EQ(c.Pixels[150], (1600 - 100) * 255 / 3995);
        // Row spacing 0.1 mm, column spacing 0.2 mm: 10000 and 5000 pixels per metre.
        EXPECT_EQ(c.XPelsPerMeter, 5000);
        EXPECT_EQ(c.YPelsPerMeter, 10000);
    }
}

// dcmtk writes the same image as an ACR-NEMA data set (no preamble, no meta group) in either
// byte order, and as an explicit big-endian DICOM file: the reader gives the same DIB for each.
TEST_F(ForeignImageTest, AcrNemaWrittenByDcmtkReadsAsTheDicomFile)
{
    TImageSpec s = Spec(12, 17, [](int i) { return (i * 131) % 4096; });
    s.Spacing = "0.3\\0.4 ";
    const std::string dicom = Write("source.dcm", DicomFile(kExplicitLE, ImageElements(s, true, false)));
    const TDibContent expected = Fallback(dicom);
    const std::vector<std::vector<std::string>> conversions = {
        {"-F", "+tb"}, {"-F", "+ti"}, {"-F", "+te"}, {"+tb"}};
    for (size_t i = 0; i < conversions.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string acr = folder_.PathOf("converted" + std::to_string(i) + ".img");
        std::vector<std::string> args = {"dcmconv"};
        args.insert(args.end(), conversions[i].begin(), conversions[i].end());
        args.push_back(dicom);
        args.push_back(acr);
        ASSERT_EQ(testing::RunTool(args), 0);
        const TDibContent c = Fallback(acr);
        EXPECT_EQ(c.Pixels, expected.Pixels);
        EXPECT_EQ(c.XPelsPerMeter, 2500);
        EXPECT_EQ(c.YPelsPerMeter, 3333);
    }
}

TEST_F(ForeignImageTest, PixelLayouts)
{
    // Width 510 stays 510: no padding columns join the picture.
    TImageSpec wide = Spec(2, 510, [](int i) { return i % 2 ? 4095 : 100; });
    EXPECT_EQ(Fallback(Write("wide.dcm", DicomFile(kExplicitLE, ImageElements(wide, true, false)))).Width, 510);

    // 8 bits: the bytes are the pixels, unscaled.
    TImageSpec eight = Spec(15, 20, [](int i) { return (i * 7 + 3) % 200; });
    eight.BitsAllocated = eight.BitsStored = 8;
    const TDibContent c8 = Fallback(Write("eight.dcm", DicomFile(kExplicitLE, ImageElements(eight, true, false))));
    EXPECT_EQ(c8.Pixels, eight.Samples);

    // A flat image is constant, not a division by zero.
    TImageSpec flat = Spec(10, 10, [](int) { return 700; });
    const TDibContent cf = Fallback(Write("flat.dcm", DicomFile(kExplicitLE, ImageElements(flat, true, false))));
    EXPECT_EQ(cf.Pixels, std::vector<int>(100, 0));

    // One spacing value applies to both axes; no spacing leaves the resolution empty.
    TImageSpec single = Spec(10, 10, [](int i) { return i; });
    single.Spacing = "0.25";
    const TDibContent cs = Fallback(Write("single.dcm", DicomFile(kExplicitLE, ImageElements(single, true, false))));
    EXPECT_EQ(cs.XPelsPerMeter, 4000);
    EXPECT_EQ(cs.YPelsPerMeter, 4000);
    EXPECT_EQ(cf.XPelsPerMeter, 0);
}

// 12 bits allocated: two samples in three bytes (first = b0 x 16 + low nibble of b1; second =
// low nibble of b2 x 256 + high nibble of b1 + b2 / 16).
TEST_F(ForeignImageTest, TwelveBitsAllocatedArePacked)
{
    TDicomBytes b(true, false);
    b.Element(0x00280010, "US", U16(1)).Element(0x00280011, "US", U16(4));
    b.Element(0x00280100, "US", U16(12)).Element(0x00280101, "US", U16(12));
    // Samples 0x010, 0x3F5 | 0xFFF, 0x000.
    b.Element(0x7FE00010, "OB", std::string("\x01\x50\x3F\xFF\x0F\x00", 6));
    const std::string bytes = DicomFile(kExplicitLE, b.Bytes() + std::string(200, '\0'));
    // Pixel data counts from its element on; the padding after it is more samples' room.
    const TDibContent c = Fallback(Write("packed.dcm", bytes));
    ASSERT_EQ(c.Pixels.size(), 4u);
    const int first = 0x01 * 16 + 0x0, second = 0xF * 256 + 0x50 + 0x3F / 16, third = 0xFF * 16 + 0xF, fourth = 0;
    const int low = std::min({first, second, third, fourth}), high = std::max({first, second, third, fourth});
    EXPECT_EQ(c.Pixels, (std::vector<int>{(first - low) * 255 / (high - low), (second - low) * 255 / (high - low),
                                          (third - low) * 255 / (high - low), 0}));
}

TEST_F(ForeignImageTest, RefusedFilesShowTheirErrorBox)
{
    TImageSpec gray = Spec(10, 10, [](int i) { return i; });
    TImageSpec rgb = gray;
    rgb.SamplesPerPixel = 3;
    TImageSpec frames = gray;
    frames.Frames = "2 ";
    TDicomBytes jpeg(true, false);
    jpeg.Element(0x00280010, "US", U16(10)).Element(0x00280011, "US", U16(10));
    jpeg.Element(0x00280100, "US", U16(8)).Header(0x7FE00010, "OB", kUndefined);
    jpeg.Item(0).Item(300).Raw(std::string(300, '\x55')).SequenceEnd();
    TImageSpec odd = gray;
    odd.BitsAllocated = 10;
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Box;
        bool Colour;
    } cases[] = {
        {"jpeg.dcm", DicomFile(kJpegBaseline, jpeg.Bytes()), "Dicom error: Error in image", false},
        {"rgb.dcm", DicomFile(kExplicitLE, ImageElements(rgb, true, false)),
         "Dicom error: This software does not read Rgb images.", true},
        {"frames.dcm", DicomFile(kExplicitLE, ImageElements(frames, true, false)),
         "Dicom error: This software does not read sliced images.", false},
        {"short.dcm", std::string(300, '\x02'), "Dicom error: Error in header", false},
        {"cut.dcm", DicomFile(kExplicitLE, ImageElements(gray, true, false)).substr(0, 330),
         "Dicom error: This file does not have enough data for the image size.", false},
        {"bits10.dcm", DicomFile(kExplicitLE, ImageElements(odd, true, false)), "Dicom error: Error in image", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string box;
        bool colour = !c.Colour;
        const TDibContent dib = Fallback(Write(c.Name, c.Bytes), box, colour);
        EXPECT_EQ(dib.Width, 0);
        EXPECT_EQ(box, c.Box);
        EXPECT_EQ(colour, c.Colour);
    }
}

// --- the other formats ------------------------------------------------------------------------

void PutBe32(std::string& file, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
void PutBeDouble(std::string& file, size_t at, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) file[at + i] = static_cast<char>(bits >> (56 - 8 * i));
}
void PutText(std::string& file, size_t at, const std::string& text) { file.replace(at, text.size(), text); }

TEST_F(ForeignImageTest, SiemensAndPickerHeaders)
{
    TForeignImageHeader h;
    // Somatom: 512 x 512 big-endian samples at 6144, field of view as text at 5841.
    std::string somatom(530432, '\0');
    PutText(somatom, 281, "SOMATOM");
    PutText(somatom, 5841, "x25.6/ 99");
    somatom[6144 + 1] = 7;  // first sample 7
    somatom[6144 + 2] = 1;  // second sample 256
    TForeignHeaderResult r = ReadForeignHeader(Write("somatom.ima", somatom), h);
    EXPECT_TRUE(r.HeaderOk && r.ImageOk);
    EXPECT_EQ(h.ImageStart, 6144);
    EXPECT_FALSE(h.LittleEndian);
    EXPECT_DOUBLE_EQ(h.PixelSpacingX, 25.6 / 512);
    const TDibContent cs = Fallback(folder_.PathOf("somatom.ima"));
    EXPECT_EQ(cs.Pixels[0], 7 * 255 / 256);
    EXPECT_EQ(cs.Pixels[1], 255);

    // Somatom Plus: sizes and fields of view at fixed places, samples from 8192.
    std::string plus(8192 + 2 * 64 * 32, '\0');
    PutText(plus, 0, "SIEMENS");
    PutBeDouble(plus, 4992, 32.0);
    PutBeDouble(plus, 5000, 16.0);
    PutBe32(plus, 5340, 64);
    PutBe32(plus, 5344, 32);
    r = ReadForeignHeader(Write("plus.ima", plus), h);
    EXPECT_TRUE(r.HeaderOk && r.ImageOk);
    EXPECT_EQ(h.Columns, 64);
    EXPECT_EQ(h.Rows, 32);
    EXPECT_DOUBLE_EQ(h.PixelSpacingX, 0.5);
    EXPECT_DOUBLE_EQ(h.PixelSpacingY, 0.5);

    // Magnetom Vision: four 256 x 256 tiles make one 512 x 512 mosaic.
    std::string vision(6144 + 4 * 2 * 256 * 256, '\0');
    PutText(vision, 96, "SIEMENS");
    PutBe32(vision, 2864, 256);
    PutBeDouble(vision, 3744, 230.0);
    PutBeDouble(vision, 3752, 240.0);
    r = ReadForeignHeader(Write("vision.ima", vision), h);
    EXPECT_TRUE(r.HeaderOk && r.ImageOk);
    EXPECT_EQ(h.Columns, 512);
    EXPECT_EQ(h.Rows, 512);
    EXPECT_DOUBLE_EQ(h.PixelSpacingY, 230.0 / 256);
    EXPECT_DOUBLE_EQ(h.PixelSpacingX, 240.0 / 256);

    // Picker: the size fixes the matrix; the field of view is the RCNFSIZ record of the table.
    std::string picker(532480, '\0');
    PutText(picker, 0, "*** ");
    PutText(picker, 100, "dbrEc rEcsz=16 nrEcs=3");
    auto record = [&](int index, const std::string& name, uint16_t offset, const std::string& value) {
        const size_t base = 280 + 16 * static_cast<size_t>(index);
        PutText(picker, base, name);
        picker[base + 8] = static_cast<char>(offset >> 8);
        picker[base + 9] = static_cast<char>(offset & 0xFF);
        picker[base + 10] = 0;
        picker[base + 11] = static_cast<char>(value.size());
        PutText(picker, 280 + offset, value);
    };
    record(0, "SCNTHKM", 1000, "2.0");
    record(1, "OTHER", 0, "");
    record(2, "RCNFSIZ", 1100, "250mm");
    r = ReadForeignHeader(Write("picker.img", picker), h);
    EXPECT_TRUE(r.HeaderOk && r.ImageOk);
    EXPECT_EQ(h.Columns, 512);
    EXPECT_EQ(h.ImageStart, 8192);
    EXPECT_DOUBLE_EQ(h.PixelSpacingX, 250.0 / 512);
    EXPECT_DOUBLE_EQ(h.PixelSpacingY, 250.0 / 512);
}

// Header sizes beyond what a 64-bit count holds: a Magnetom Vision tile of 4294967040 squared
// pixels, which makes a slice of 2147483647 squared 16-bit pixels, is refused, not multiplied.
TEST_F(ForeignImageTest, SizesBeyondA64BitCountAreRefused)
{
    std::string vision(6144 + 2 * 64, '\0');
    PutText(vision, 96, "SIEMENS");
    PutBe32(vision, 2864, 0xFFFFFF00u);
    TForeignImageHeader h;
    const TForeignHeaderResult r = ReadForeignHeader(Write("huge.ima", vision), h);
    EXPECT_TRUE(r.HeaderOk);
    EXPECT_EQ(h.Columns, INT32_MAX);
    std::string box;
    bool colour = true;
    EXPECT_EQ(Fallback(folder_.PathOf("huge.ima"), box, colour).Width, 0);
    EXPECT_NE(box.find("Makedib with bad AllocSLiceSz"), std::string::npos) << box;
}

TEST_F(ForeignImageTest, FormatReadersComplainInMessageBoxes)
{
    TMessageBoxRecorder boxes;
    TForeignImageHeader h;
    std::string picker(100000, '\0');
    PutText(picker, 0, "*** ");
    EXPECT_FALSE(ReadForeignHeader(Write("bad.img", picker), h).HeaderOk);
    std::string vision(5000, '\0');
    PutText(vision, 96, "SIEMENS");
    EXPECT_FALSE(ReadForeignHeader(Write("small.ima", vision), h).HeaderOk);
    std::string large = DicomFile(kExplicitLE, "");
    TDicomBytes b(true, false);
    b.Header(0x00091010, "OB", 0x00100000);  // a megabyte of private data in the header
    large += b.Bytes() + std::string(0x00100000, '\0');
    EXPECT_FALSE(ReadForeignHeader(Write("large.dcm", large), h).HeaderOk);
    const std::vector<TMessageDlgRequest> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, "This file is the incorrect size to be a Picker image.");
    EXPECT_EQ(shown[1].Text, "This file is to small to be a Siemens Magnetom Vision image.");
    EXPECT_EQ(shown[2].Text.find("Very large DICOM header: is this really a DICOM file? "), 0u);
    EXPECT_FALSE(ReadForeignHeader(folder_.PathOf("missing.dcm"), h).ImageOk);
}

// --- LoadDicomFileToDib ---------------------------------------------------------------------------

TEST_F(ForeignImageTest, LoadDicomFileToDibFallsBackToTheBuiltInReader)
{
    InstallDicomImageLoader();
    TCoreTestDouble core;
    TImageSpec s = Spec(20, 30, [](int i) { return 1000 + i * 5; });
    bool colour = true;

    // A DICOM file: the image data path, 16 bits stretched through the histogram into 8-bit gray.
    HGLOBAL dib = LoadDicomFileToDib(Write("good.dcm", DicomFile(kExplicitLE, ImageElements(s, true, false))), colour);
    ASSERT_NE(dib, nullptr);
    EXPECT_FALSE(colour);
    const TDibContent good = Content(dib);
    EXPECT_EQ(good.Width, 30);
    EXPECT_EQ(good.Height, 20);
    // Top left is the ramp's dark end; the image data path took it (nothing logged as failed).
    EXPECT_LT(good.Pixels.front() + 100, good.Pixels.back());
    auto failedFirstPath = [&] {
        for (const auto& line : core.Logs())
            if (line.Text.rfind("Error loading Dicom file with HvxImgLib: ", 0) == 0) return true;
        return false;
    };
    EXPECT_FALSE(failedFirstPath());

    // ACR-NEMA has no "DICM": the image data refuses it, the built-in reader reads it.
    dib = LoadDicomFileToDib(Write("old.img", ImageElements(s, false, true)), colour);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(Content(dib).Pixels.back(), 255);
    EXPECT_TRUE(failedFirstPath());

    // Neither path: the fallback's error box, no DIB.
    TMessageBoxRecorder boxes;
    EXPECT_EQ(LoadDicomFileToDib(Write("noise.bin", std::string(4000, '\x11')), colour), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Dicom error: Error in header");
}

}  // namespace
}  // namespace orbenta
