// The DICOM image loader on files built here from the standard's layouts: pixel layouts, the
// values it takes over, RLE frames and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageData.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/dicom/DicomPixelData.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DicomTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "imaging/tests/PeakMemory.h"
#include "platform/imglib/ImgLibCodecs.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {
namespace {

using namespace dicomtest;

std::string U16(uint16_t value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

std::string U16s(const std::vector<uint16_t>& values)
{
    std::string out;
    for (uint16_t v : values) out += U16(v);
    return out;
}

// The image elements of a gray or colour image; pixels appended by the caller.
TDicomBytes ImageHeader(int rows, int columns, int samples, int allocated, int stored, const char* photometric,
                        bool explicitVr = true)
{
    TDicomBytes b(explicitVr);
    b.Element(0x00280002, "US", U16(static_cast<uint16_t>(samples)));
    std::string text = photometric;
    if (text.size() % 2) text += ' ';
    b.Element(0x00280004, "CS", text);
    b.Element(0x00280010, "US", U16(static_cast<uint16_t>(rows)));
    b.Element(0x00280011, "US", U16(static_cast<uint16_t>(columns)));
    b.Element(0x00280100, "US", U16(static_cast<uint16_t>(allocated)));
    if (stored > 0) {
        b.Element(0x00280101, "US", U16(static_cast<uint16_t>(stored)));
        b.Element(0x00280102, "US", U16(static_cast<uint16_t>(stored - 1)));
    }
    return b;
}

std::unique_ptr<TImageData> LoadBytes(const std::string& file, bool expand = false, bool detect = false)
{
    auto image = TImageData::Create(false);
    LoadDicomFromBuf(*image, file.data(), static_cast<int64_t>(file.size()), expand, detect);
    return image;
}

std::string LoadError(const std::string& file)
{
    try {
        LoadBytes(file);
    } catch (const Exception& e) {
        return e.Message;
    }
    return "<loaded>";
}

// Rows of the buffer in file order (top row first).
std::vector<int> TopDown(IHvxMemoryIpp* buffer)
{
    const TPoint size = buffer->GetDimensions();
    std::vector<int> out;
    for (int y = size.Y - 1; y >= 0; --y)
        for (int x = 0; x < size.X; ++x) out.push_back(testing::SampleAt(buffer, x, y, 0));
    return out;
}

TEST(DicomImageLoader, EightBitRowsComeBottomFirst)
{
    TDicomBytes b = ImageHeader(2, 3, 1, 8, 8, "MONOCHROME2");
    b.Element(0x7FE00010, "OB", std::string("\x01\x02\x03\x04\x05\x06", 6));
    auto image = LoadBytes(DicomFile(kExplicitLE, b.Bytes()));
    IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetPixelFormat(), IppFormat8uC1);
    EXPECT_EQ(testing::SampleAt(buffer.get(), 0, 0, 0), 4);  // the file's bottom row first
    EXPECT_EQ(TopDown(buffer.get()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(image->GetCore().GetPrecision(), 8);
    EXPECT_EQ(image->GetCore().GetOrgPrecision(), 8);
}

// 12 bits in 16: the expand flag moves them to the top bits (by High Bit, or by the bits the
// data really uses with the detect flag).
TEST(DicomImageLoader, PrecisionAndExpansion)
{
    const std::vector<uint16_t> samples = {0, 1, 4095, 100};
    const struct {
        bool expand, detect;
        int stored;  // 0: Bits Stored and High Bit absent
        std::vector<int> expected;
        int orgPrecision;
    } cases[] = {
        {false, false, 12, {0, 1, 4095, 100}, 12},
        {true, false, 12, {0, 16, 65520, 1600}, 12},
        {true, true, 12, {0, 16, 65520, 1600}, 12},
        {false, false, 0, {0, 1, 4095, 100}, 16},
        {true, false, 0, {0, 1, 4095, 100}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.expand << c.detect << c.stored);
        TDicomBytes b = ImageHeader(2, 2, 1, 16, c.stored, "MONOCHROME2");
        b.Element(0x7FE00010, "OW", U16s(samples));
        auto image = LoadBytes(DicomFile(kExplicitLE, b.Bytes()), c.expand, c.detect);
        EXPECT_EQ(TopDown(image->GetIppBuffer().get()), c.expected);
        EXPECT_EQ(image->GetCore().GetPrecision(), 16);
        EXPECT_EQ(image->GetCore().GetOrgPrecision(), c.orgPrecision);
    }
    // Detected precision: samples that use 10 bits move up by 6.
    TDicomBytes b = ImageHeader(1, 2, 1, 16, 12, "MONOCHROME2");
    b.Element(0x7FE00010, "OW", U16s({1, 1000}));
    EXPECT_EQ(TopDown(LoadBytes(DicomFile(kExplicitLE, b.Bytes()), true, true)->GetIppBuffer().get()),
              (std::vector<int>{64, 64000}));
}

TEST(DicomImageLoader, ShortPixelData)
{
    // OW shorter than Rows x Columns x 2 fails; OB is loaded with the rest zero.
    TDicomBytes ow = ImageHeader(2, 2, 1, 16, 16, "MONOCHROME2");
    ow.Element(0x7FE00010, "OW", U16s({1, 2, 3}));
    EXPECT_EQ(LoadError(DicomFile(kExplicitLE, ow.Bytes())), "Error loading DICOM image slice 0: not enough data available");

    TDicomBytes ob = ImageHeader(2, 3, 1, 8, 8, "MONOCHROME2");
    ob.Element(0x7FE00010, "OB", std::string("\x09\x08\x07\x06", 4));
    EXPECT_EQ(TopDown(LoadBytes(DicomFile(kExplicitLE, ob.Bytes()))->GetIppBuffer().get()),
              (std::vector<int>{9, 8, 7, 6, 0, 0}));

    TDicomBytes none = ImageHeader(2, 3, 1, 8, 8, "MONOCHROME2");
    EXPECT_EQ(LoadError(DicomFile(kExplicitLE, none.Bytes())),
              "Error loading DICOM image slice 0: the file holds no pixel data");
}

// A JPEG of a few pixels whose frame header claims rows x columns.
std::string JpegClaiming(int rows, int columns)
{
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    HGLOBAL block = nullptr;
    int count = 0;
    if (JpegCompress(pixels, 4, IppiSize{4, 4}, 1, 8, 90, 0, 0, 0, &block, &count) != 0) return {};
    std::string jpeg(static_cast<const char*>(GlobalLock(block)), static_cast<size_t>(count));
    GlobalUnlock(block);
    GlobalFree(block);
    const size_t sof = jpeg.find("\xFF\xC0");
    if (sof == std::string::npos) return {};
    jpeg[sof + 5] = static_cast<char>(rows >> 8);
    jpeg[sof + 6] = static_cast<char>(rows & 0xFF);
    jpeg[sof + 7] = static_cast<char>(columns >> 8);
    jpeg[sof + 8] = static_cast<char>(columns & 0xFF);
    return jpeg;
}

// A file of a few hundred bytes declaring a 30000 x 30000 frame is refused before anything is
// allocated for the frame, read from memory or from the file: the peak memory stays far below
// the frame's 900 MB to 1.8 GB.
TEST(DicomImageLoader, FramesBeyondTheDataAreRefusedUnallocated)
{
    constexpr int kSide = 30000;
    constexpr const char* kShort = "Error loading DICOM image slice 0: not enough data available";
    auto encapsulated = [](TDicomBytes header, const std::string& frame, const char* syntax) {
        std::string data = frame;
        if (data.size() % 2) data += '\0';
        TDicomBytes pixels;
        pixels.Item(0).Item(static_cast<uint32_t>(data.size())).Raw(data).SequenceEnd();
        header.Header(0x7FE00010, "OB", kUndefined).Raw(pixels.Bytes());
        return DicomFile(syntax, header.Bytes());
    };
    TDicomBytes ob = ImageHeader(kSide, kSide, 1, 16, 12, "MONOCHROME2");
    ob.Element(0x7FE00010, "OB", std::string(200, '\x11'));
    std::string rle(64, '\0');
    rle[0] = 1;
    rle[4] = 64;
    rle += std::string("\x81\x00", 2);
    const struct {
        const char* name;
        std::string file;
        std::string message;  // the start of the error
    } cases[] = {
        {"short OB data", DicomFile(kExplicitLE, ob.Bytes()), kShort},
        {"RLE frame", encapsulated(ImageHeader(kSide, kSide, 1, 8, 8, "MONOCHROME2"), rle, "1.2.840.10008.1.2.5"), kShort},
        {"uncompressed fragments", encapsulated(ImageHeader(kSide, kSide, 1, 8, 8, "MONOCHROME2"), "abcd", kExplicitLE),
         kShort},
        {"JPEG", encapsulated(ImageHeader(kSide, kSide, 1, 8, 8, "MONOCHROME2"), JpegClaiming(kSide, kSide), kJpegBaseline),
         "LoadDicomFromBuf: error decompressing image."},
    };
    testing::TScratchDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size(), 1000u);
        const std::string path = folder.File("crafted.dcm");
        testing::WriteBytes(path, c.file.data(), c.file.size());
        std::string fromMemory, fromFile;
        const int64_t growth = testing::PeakMemoryGrowth([&] {
            fromMemory = LoadError(c.file);
            try {
                auto image = TImageData::Create(false);
                LoadDicomFromFile(*image, path, false, false);
            } catch (const Exception& e) {
                fromFile = e.Message;
            }
        });
        EXPECT_EQ(fromMemory.rfind(c.message, 0), 0u) << fromMemory;
        EXPECT_EQ(fromFile.rfind(c.message, 0), 0u) << fromFile;
        EXPECT_LT(growth, int64_t{64} << 20);
    }
}

// Pixel Spacing holds the row spacing (vertical) first: X takes the second value. Without it,
// Imager Pixel Spacing; both may sit in the shared functional groups of enhanced files.
TEST(DicomImageLoader, PixelSpacing)
{
    auto spacingOf = [](const std::function<void(TDicomBytes&)>& add) {
        TDicomBytes b;
        add(b);
        TDicomBytes image = ImageHeader(1, 1, 1, 8, 8, "MONOCHROME2");
        b.Raw(image.Bytes());
        b.Element(0x7FE00010, "OB", std::string("\x01\x00", 2));
        return LoadBytes(DicomFile(kExplicitLE, b.Bytes()))->GetCore().GetImageRes();
    };
    TDPoint res = spacingOf([](TDicomBytes& b) { b.Element(0x00181164, "DS", "0.05\\0.05 "); });
    EXPECT_DOUBLE_EQ(res.X, 50.0);
    EXPECT_DOUBLE_EQ(res.Y, 50.0);

    TDicomBytes plain = ImageHeader(1, 1, 1, 8, 8, "MONOCHROME2");
    plain.Element(0x00280030, "DS", "0.1\\0.25").Element(0x7FE00010, "OB", std::string("\x01\x00", 2));
    res = LoadBytes(DicomFile(kExplicitLE, plain.Bytes()))->GetCore().GetImageRes();
    EXPECT_DOUBLE_EQ(res.X, 250.0);
    EXPECT_DOUBLE_EQ(res.Y, 100.0);

    TDicomBytes measures;
    measures.Item().Element(0x00280030, "DS", "0.2\\0.3 ").ItemEnd().SequenceEnd();
    TDicomBytes groups;
    groups.Item().Header(0x00289110, "SQ", kUndefined).Raw(measures.Bytes()).ItemEnd().SequenceEnd();
    TDicomBytes enhanced = ImageHeader(1, 1, 1, 8, 8, "MONOCHROME2");
    enhanced.Header(0x52009229, "SQ", kUndefined).Raw(groups.Bytes());
    enhanced.Element(0x7FE00010, "OB", std::string("\x01\x00", 2));
    res = LoadBytes(DicomFile(kExplicitLE, enhanced.Bytes()))->GetCore().GetImageRes();
    EXPECT_DOUBLE_EQ(res.X, 300.0);
    EXPECT_DOUBLE_EQ(res.Y, 200.0);
}

TEST(DicomImageLoader, ImageTime)
{
    const struct {
        std::vector<std::pair<uint32_t, std::string>> elements;
        TDateTime expected;
    } cases[] = {
        {{{0x00080021, "20200102"}, {0x00080023, "20240229"}, {0x00080031, "080000"}, {0x00080033, "103000"}},
         EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 0, 0)},
        // Content Date without Content Time: the series date and time.
        {{{0x00080021, "20200102"}, {0x00080023, "20240229"}, {0x00080031, "080000"}},
         EncodeDate(2020, 1, 2) + EncodeTime(8, 0, 0, 0)},
        {{{0x00080021, "20200102"}}, EncodeDate(2020, 1, 2)},
        {{}, 0},
    };
    for (const auto& c : cases) {
        TDicomBytes b;
        for (const auto& [tag, value] : c.elements) b.Element(tag, (tag & 0xFF) < 0x30 ? "DA" : "TM", value);
        b.Raw(ImageHeader(1, 1, 1, 8, 8, "MONOCHROME2").Bytes());
        b.Element(0x7FE00010, "OB", std::string("\x01\x00", 2));
        EXPECT_DOUBLE_EQ(LoadBytes(DicomFile(kExplicitLE, b.Bytes()))->GetMeta().GetImageTime(), c.expected);
    }
}

// An RLE frame of two segments (high bytes, then low bytes) for a 16-bit image.
std::string RleFrame16(const std::vector<uint16_t>& samples)
{
    std::string high, low;
    high += static_cast<char>(samples.size() - 1);
    low += static_cast<char>(samples.size() - 1);
    for (uint16_t v : samples) {
        high += static_cast<char>(v >> 8);
        low += static_cast<char>(v & 0xFF);
    }
    std::string header(64, '\0');
    auto put = [&](int at, uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
    put(0, 2);
    put(4, 64);
    put(8, static_cast<uint32_t>(64 + high.size()));
    return header + high + low;
}

std::string RleFile(const std::string& frame, const char* frames, int rows, int columns)
{
    TDicomBytes b = ImageHeader(rows, columns, 1, 16, 16, "MONOCHROME2");
    std::string data = frame;
    if (data.size() % 2) data += '\0';
    if (frames) b.Element(0x00280008, "IS", frames);
    TDicomBytes pixels;
    pixels.Item(0).Item(static_cast<uint32_t>(data.size())).Raw(data).SequenceEnd();
    b.Header(0x7FE00010, "OB", kUndefined).Raw(pixels.Bytes());
    return DicomFile("1.2.840.10008.1.2.5", b.Bytes());
}

TEST(DicomImageLoader, RleFrames)
{
    const std::vector<uint16_t> samples = {0x0102, 0xFFEE, 0x0000, 0x1234, 0x8001, 0x00FF};
    // One fragment, two segments: the same samples as the native file. Number of Frames may be
    // absent (a single frame); 0 is refused.
    EXPECT_EQ(TopDown(LoadBytes(RleFile(RleFrame16(samples), nullptr, 2, 3))->GetIppBuffer().get()),
              std::vector<int>(samples.begin(), samples.end()));
    EXPECT_EQ(TopDown(LoadBytes(RleFile(RleFrame16(samples), "1 ", 2, 3))->GetIppBuffer().get()),
              std::vector<int>(samples.begin(), samples.end()));
    EXPECT_EQ(LoadError(RleFile(RleFrame16(samples), "0 ", 2, 3)), "Encapsulated pixel data must have minimal 1 frame");

    std::string frame = RleFrame16(samples);
    frame[4] = 20;  // first segment offset below the header
    EXPECT_EQ(LoadError(RleFile(frame, nullptr, 2, 3)), "RLE data segment 1/14 has invalid offset '20'");
}

// Data that does not fill the image is reported and kept as decoded.
TEST(DicomImageLoader, CorruptRleIsReportedAndKept)
{
    TCoreTestDouble core;
    const std::vector<uint16_t> samples = {1, 2, 3, 4};
    auto image = LoadBytes(RleFile(RleFrame16(samples), nullptr, 2, 3));
    EXPECT_EQ(TopDown(image->GetIppBuffer().get()), (std::vector<int>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(core.LogsAt(1), (std::vector<std::string>(2, "Decompressed RLE data smaller then output buffer")));
    EXPECT_EQ(core.LogsAt(2), (std::vector<std::string>{"Probably Dicom RLE data is corrupt"}));
}

TEST(DicomImageLoader, FileLoading)
{
    testing::TScratchDir folder;
    // A file that is no DICOM file fails; the error is not swallowed.
    const std::string junk = folder.File("junk.dcm");
    testing::WriteBytes(junk, "random bytes, not an image", 26);
    auto image = TImageData::Create(false);
    EXPECT_THROW(LoadDicomFromFile(*image, junk, false, false), Exception);
    try {
        LoadDicomFromFile(*image, folder.File("missing.dcm"), false, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "LoadDicomFromFile: unable to read file: " + folder.File("missing.dcm"));
    }
    // Without a date in the data set the image time is the file's date.
    TDicomBytes b = ImageHeader(1, 2, 1, 8, 8, "MONOCHROME2");
    b.Element(0x7FE00010, "OB", std::string("\x05\x06", 2));
    const std::string file = DicomFile(kExplicitLE, b.Bytes());
    const std::string path = folder.File("image.dcm");
    testing::WriteBytes(path, file.data(), file.size());
    LoadDicomFromFile(*image, path, false, false);
    EXPECT_GT(image->GetMeta().GetImageTime(), EncodeDate(2020, 1, 1));
    EXPECT_EQ(TopDown(image->GetIppBuffer().get()), (std::vector<int>{5, 6}));
}

// Through the image data's detection, once the loader is installed.
TEST(DicomImageLoader, InstalledIntoTheImageData)
{
    InstallDicomImageLoader();
    // Detection needs 666 bytes: a row of 250 pixels.
    TDicomBytes b = ImageHeader(1, 250, 3, 8, 8, "RGB");
    std::string pixels = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";
    pixels.resize(750, '\0');
    b.Element(0x7FE00010, "OB", pixels);
    const std::string file = DicomFile(kExplicitLE, b.Bytes());
    auto image = TImageData::Create(false);
    image->LoadFromMemory(file.data(), static_cast<int64_t>(file.size()));
    IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetPixelFormat(), IppFormat8uC3);
    // Blue, green, red in the buffer.
    EXPECT_EQ(testing::SampleAt(buffer.get(), 0, 0, 0), 3);
    EXPECT_EQ(testing::SampleAt(buffer.get(), 0, 0, 2), 1);
    EXPECT_EQ(testing::SampleAt(buffer.get(), 2, 0, 0), 9);
}

}  // namespace
}  // namespace orbenta
