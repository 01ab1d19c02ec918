// DicomEncode of the image codec library, as the DICOM export calls it: the files it makes are
// read by dcmtk (dcmdump parses them, dcm2pnm renders their pixels, dcmdjpeg decompresses them)
// and by our own DICOM reader and image loader, with the values the export passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageData.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/dicom/DicomPixelData.h"
#include "imaging/dicom/DicomReader.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tests/DicomTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

constexpr uint32_t kSopInstanceUid = 0x00080018;
// The codec library's statuses for a bad argument and an unsupported combination.
constexpr int kBadArgument = -2;
constexpr int kUnsupported = -3;

// A source image: samples top row first (gray, or red, green, blue).
struct TSource {
    int Width = 0;
    int Height = 0;
    int Samples = 1;
    std::vector<int> Values;
};

TSource MakeSource(int width, int height, int samples)
{
    TSource s{width, height, samples, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < samples; ++c) s.Values.push_back((x * 4 + y * 3 + c * 60 + (x * y) % 7) % 256);
    return s;
}

// The packed DIB the export hands over: header, colour table (gray ramp) for 8 bits, rows padded
// to 4 bytes and already turned so that the first row in memory is the top row.
std::vector<uint8_t> TopDownDib(const TSource& s)
{
    const int bits = s.Samples == 1 ? 8 : 24;
    const int rowBytes = (s.Width * bits + 31) / 32 * 4;
    const int colours = s.Samples == 1 ? 256 : 0;
    std::vector<uint8_t> dib(sizeof(TBitmapInfoHeader) + 4 * colours + static_cast<size_t>(rowBytes) * s.Height, 0);
    TBitmapInfoHeader h{};
    h.biSize = sizeof(h);
    h.biWidth = s.Width;
    h.biHeight = s.Height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biClrUsed = static_cast<uint32_t>(colours);
    std::memcpy(dib.data(), &h, sizeof(h));
    for (int i = 0; i < colours; ++i) std::memset(dib.data() + sizeof(h) + 4 * i, i, 3);
    uint8_t* rows = dib.data() + sizeof(h) + 4 * colours;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            for (int c = 0; c < s.Samples; ++c)
                rows[y * rowBytes + x * s.Samples + (s.Samples == 3 ? 2 - c : c)] =
                    static_cast<uint8_t>(s.Values[(static_cast<size_t>(y) * s.Width + x) * s.Samples + c]);
    return dib;
}

struct TEncoded {
    int Status = 0;
    std::string File;
};

TEncoded Encode(const void* block, int count, const TSource& s, const char* source, const char* target, int quality,
                uint8_t lossy = 0, double ratio = 1.0, const char* root = "1.2.3.4", const char* anatomic = "T-54280",
                const char* ssn = "123-45-6789")
{
    HGLOBAL out = nullptr;
    int size = 0;
    TEncoded e;
    e.Status = DicomEncode(root, "Orbenta 1.0", "Orbenta", "P-17", ssn, "Anna", "Ångström",
                           EncodeDate(1980, 5, 6), "F", "Clinic \\ One", "1.2.840.10008.5.1.4.1.1.1.1.1", "IO", "L",
                           anatomic, "COLUMN", source, block, count, s.Samples, s.Width, s.Height, 8, 8, 7, 0, lossy,
                           ratio, EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 15, 0), 50.0, 40.0, 0, target, quality,
                           &out, &size);
    if (out != nullptr) {
        e.File.assign(static_cast<const char*>(GlobalLock(out)), static_cast<size_t>(size));
        GlobalUnlock(out);
        GlobalFree(out);
    }
    return e;
}

TEncoded EncodeDib(const TSource& s, const char* target, int quality)
{
    const std::vector<uint8_t> dib = TopDownDib(s);
    return Encode(dib.data(), static_cast<int>(dib.size()), s, DicomTransferSyntax::ExplicitLittleEndian, target,
                  quality);
}

// The file's pixels as dcmtk gives them: dcmdump parses the file, dcmdjpeg decompresses it
// (native files pass unchanged), dcm2pnm renders the stored values without windowing (red, green,
// blue).
std::vector<int> RenderedByDcmtk(const testing::TScratchDir& dir, const std::string& file)
{
    const std::string path = dir.File("encoded.dcm"), plain = dir.File("plain.dcm"), pnm = dir.File("encoded.pnm");
    testing::WriteBytes(path, file.data(), file.size());
    EXPECT_EQ(testing::RunTool({"dcmdump", "-q", "-E", path}), 0) << "dcmdump refuses the file";
    EXPECT_EQ(testing::RunTool({"dcmdjpeg", path, plain}), 0);
    EXPECT_EQ(testing::RunTool({"dcm2pnm", "+opn", "8", plain, pnm}), 0);
    const testing::TPnm image = testing::ReadPnm(pnm);
    return {image.Samples.begin(), image.Samples.end()};
}

class DicomEncodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallDicomImageLoader(); }
    testing::TScratchDir dir_;
};

TEST_F(DicomEncodeTest, GrayDibsBecomeLosslessJpegOrNativeFiles)
{
    const TSource s = MakeSource(37, 21, 1);
    for (const char* target : {DicomTransferSyntax::JpegLosslessSV1, DicomTransferSyntax::ExplicitLittleEndian}) {
        SCOPED_TRACE(target);
        const TEncoded e = EncodeDib(s, target, 100);
        ASSERT_EQ(e.Status, 0) << JpegGetErrorStr(e.Status);
        EXPECT_EQ(RenderedByDcmtk(dir_, e.File), s.Values);

        // The values the export passes, as our reader reads them back.
        auto reader = dicomtest::ReadDicom(e.File);
        const TDicomDataElements& el = *reader->DataElements;
        EXPECT_EQ(el.GetUI(DicomTag::TransferSyntaxUID), target);
        EXPECT_EQ(el.GetCS(DicomTag::PhotometricInterpretation), "MONOCHROME2");
        double row = 0, column = 0;
        ASSERT_TRUE(el.GetPixelSpacing(row, column));
        EXPECT_DOUBLE_EQ(row, 0.04);  // between rows: the vertical pixel size
        EXPECT_DOUBLE_EQ(column, 0.05);
        TDateTime when = 0;
        ASSERT_TRUE(el.GetDateTime(DicomTag::ContentDate, DicomTag::ContentTime, when));
        EXPECT_NEAR(when, EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 15, 0), 1e-6);
        EXPECT_EQ(el.GetUI(kSopInstanceUid).rfind("1.2.3.4.", 0), 0u);

        // Our loader reads it back to the same pixels, bottom row first.
        auto image = TImageData::Create(false);
        LoadDicomFromBuf(*image, e.File.data(), static_cast<int64_t>(e.File.size()), false, false);
        EXPECT_EQ(image->GetCore().GetImageRes().X, 50.0);
        EXPECT_EQ(testing::SampleAt(image->GetIppBuffer().get(), 0, s.Height - 1, 0), s.Values[0]);
    }
}

// An 8-bit DIB's pixels are its colour table's entries as gray; an index past a short table takes
// the table's last entry.
TEST_F(DicomEncodeTest, EightBitPixelsGoThroughTheirColourTable)
{
    const TSource s{6, 1, 1, {0, 1, 2, 3, 4, 255}};
    std::vector<uint8_t> dib = TopDownDib(s);
    TBitmapInfoHeader h{};
    std::memcpy(&h, dib.data(), sizeof(h));
    h.biClrUsed = 4;
    std::memcpy(dib.data(), &h, sizeof(h));
    const uint8_t table[4][4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {200, 200, 200, 0}};  // blue, green, red
    std::memcpy(dib.data() + sizeof(h), table, sizeof(table));
    const size_t rows = sizeof(h) + 4 * 256;
    dib.erase(dib.begin() + static_cast<std::ptrdiff_t>(sizeof(h) + 4 * 4), dib.begin() + static_cast<std::ptrdiff_t>(rows));
    const TEncoded e = Encode(dib.data(), static_cast<int>(dib.size()), s, DicomTransferSyntax::ExplicitLittleEndian,
                              DicomTransferSyntax::ExplicitLittleEndian, 100);
    ASSERT_EQ(e.Status, 0) << JpegGetErrorStr(e.Status);
    EXPECT_EQ(RenderedByDcmtk(dir_, e.File), (std::vector<int>{76, 150, 29, 200, 200, 200}));
}

TEST_F(DicomEncodeTest, ColourDibsBecomeJpegBaselineOrRgbFiles)
{
    const TSource s = MakeSource(40, 24, 3);
    const TEncoded lossy = EncodeDib(s, DicomTransferSyntax::JpegBaseline, 80);
    ASSERT_EQ(lossy.Status, 0) << JpegGetErrorStr(lossy.Status);
    // Quality 80, as the export asks, on a pattern with sharp edges: a few levels off on average.
    EXPECT_LT(testing::MeanAbsDiff(RenderedByDcmtk(dir_, lossy.File), s.Values), 8.0);
    auto reader = dicomtest::ReadDicom(lossy.File);
    EXPECT_EQ(reader->DataElements->GetCS(DicomTag::PhotometricInterpretation), "YBR_FULL_422");
    // The frame's JPEG stream, as ImageMagick reads it: the luminance at twice the chroma's width.
    const size_t start = lossy.File.find("\xFF\xD8\xFF"), end = lossy.File.rfind("\xFF\xD9");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string frame = dir_.File("frame.jpg");
    testing::WriteBytes(frame, lossy.File.data() + start, end + 2 - start);
    EXPECT_EQ(testing::ToolOutput({"identify", "-format", "%[jpeg:sampling-factor]", frame}), "2x1,1x1,1x1");
    EXPECT_EQ(reader->DataElements->GetCS(0x00282110), "01");
    // Our loader decodes it as dcmtk does.
    auto image = TImageData::Create(false);
    LoadDicomFromBuf(*image, lossy.File.data(), static_cast<int64_t>(lossy.File.size()), false, false);
    std::vector<int> ours;
    IHvxMemoryIpp* buffer = image->GetIppBuffer().get();
    for (int y = s.Height - 1; y >= 0; --y)
        for (int x = 0; x < s.Width; ++x)
            for (int c = 2; c >= 0; --c) ours.push_back(testing::SampleAt(buffer, x, y, c));
    EXPECT_LE(testing::MeanAbsDiff(ours, RenderedByDcmtk(dir_, lossy.File)), 0.5);

    const TEncoded native = EncodeDib(s, DicomTransferSyntax::ExplicitLittleEndian, 100);
    ASSERT_EQ(native.Status, 0);
    EXPECT_EQ(RenderedByDcmtk(dir_, native.File), s.Values);
}

// Rows padded to 4 bytes (37 pixels of 3 bytes) are coded from the bitmap without their padding,
// in both the lossy and the native file.
TEST_F(DicomEncodeTest, PaddedColourRowsAreCodedWithoutTheirPadding)
{
    const TSource s = MakeSource(37, 5, 3);
    const TEncoded native = EncodeDib(s, DicomTransferSyntax::ExplicitLittleEndian, 100);
    ASSERT_EQ(native.Status, 0) << JpegGetErrorStr(native.Status);
    EXPECT_EQ(RenderedByDcmtk(dir_, native.File), s.Values);
    const TEncoded lossy = EncodeDib(s, DicomTransferSyntax::JpegBaseline, 100);
    ASSERT_EQ(lossy.Status, 0) << JpegGetErrorStr(lossy.Status);
    EXPECT_LT(testing::MeanAbsDiff(RenderedByDcmtk(dir_, lossy.File), s.Values), 8.0);
}

// A stored JPEG image goes into the file unchanged, as the one fragment of the only frame.
TEST_F(DicomEncodeTest, JpegImagesAreKeptAsTheyAre)
{
    const TSource s = MakeSource(32, 16, 3);
    const std::vector<uint8_t> dib = TopDownDib(s);
    const int rowBytes = (s.Width * 24 + 31) / 32 * 4;
    HGLOBAL jpeg = nullptr;
    int jpegSize = 0;
    ASSERT_EQ(JpegCompress(dib.data() + sizeof(TBitmapInfoHeader), rowBytes, IppiSize{s.Width, s.Height}, 3, 8, 90, 0, 1,
                           1, &jpeg, &jpegSize),
              0);
    const std::string stream(static_cast<const char*>(GlobalLock(jpeg)), static_cast<size_t>(jpegSize));
    GlobalUnlock(jpeg);
    GlobalFree(jpeg);

    const TEncoded e = Encode(stream.data(), jpegSize, s, DicomTransferSyntax::JpegBaseline,
                              DicomTransferSyntax::JpegBaseline, 80, 1, 4.5);
    ASSERT_EQ(e.Status, 0) << JpegGetErrorStr(e.Status);
    EXPECT_NE(e.File.find(stream), std::string::npos);
    EXPECT_LT(testing::MeanAbsDiff(RenderedByDcmtk(dir_, e.File), s.Values), 4.0);
    auto reader = dicomtest::ReadDicom(e.File);
    EXPECT_EQ(reader->DataElements->GetCS(0x00282110), "01");
    // Lossy Image Compression Ratio (0028,2112) DS "4.5".
    EXPECT_NE(e.File.find(std::string("\x28\x00\x12\x21" "DS\x04\x00" "4.5 ", 12)), std::string::npos);
}

// The teeth of the image as the items of the Primary Anatomic Structure Sequence, each a SNOMED
// code with the tooth's name, and the social security number as a further patient identifier,
// as dcmdump reads them.
TEST_F(DicomEncodeTest, TheTeethAndTheSocialSecurityNumberAreCodedAttributes)
{
    const TSource s = MakeSource(8, 4, 1);
    const std::vector<uint8_t> dib = TopDownDib(s);
    const auto dump = [&](const TEncoded& e) {
        EXPECT_EQ(e.Status, 0);
        const std::string path = dir_.File("coded.dcm");
        testing::WriteBytes(path, e.File.data(), e.File.size());
        return testing::ToolOutput({"dcmdump", "-q", "-E", "+L", path});
    };
    const std::string coded = dump(Encode(dib.data(), static_cast<int>(dib.size()), s,
                                          DicomTransferSyntax::ExplicitLittleEndian,
                                          DicomTransferSyntax::ExplicitLittleEndian, 100, 0, 1.0, "1.2.3.4",
                                          "T-54210, T-54290,T-54430,T-54520,R-40810", "123-45-6789"));
    // Code value, scheme and meaning of each item, in the order given.
    const char* const items[][2] = {{"T-54210", "Maxillary right third molar tooth"},
                                    {"T-54290", "Maxillary left central incisor tooth"},
                                    {"T-54430", "Mandibular left lateral incisor tooth"},
                                    {"T-54520", "Mandibular right third molar tooth"},
                                    {"R-40810", "R-40810"}};
    size_t at = coded.find("(0008,2228) SQ");
    ASSERT_NE(at, std::string::npos) << coded;
    for (const auto& item : items) {
        SCOPED_TRACE(item[0]);
        for (const std::string& line : {"(0008,0100) SH [" + std::string(item[0]) + "]", std::string("(0008,0102) SH [SRT]"),
                                        "(0008,0104) LO [" + std::string(item[1]) + "]"}) {
            at = coded.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << coded;
        }
    }
    EXPECT_NE(coded.find("(0010,1002) SQ"), std::string::npos) << coded;
    EXPECT_NE(coded.find("(0010,0020) LO [123-45-6789]"), std::string::npos) << coded;
    EXPECT_NE(coded.find("(0010,0022) CS [TEXT]"), std::string::npos) << coded;

    // Neither without a value.
    const std::string plain = dump(Encode(dib.data(), static_cast<int>(dib.size()), s,
                                          DicomTransferSyntax::ExplicitLittleEndian,
                                          DicomTransferSyntax::ExplicitLittleEndian, 100, 0, 1.0, "1.2.3.4", "", ""));
    EXPECT_EQ(plain.find("(0008,2228)"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("(0010,1002)"), std::string::npos) << plain;
}

TEST_F(DicomEncodeTest, RefusesWhatItCannotWrite)
{
    const TSource s = MakeSource(8, 4, 1);
    const std::vector<uint8_t> dib = TopDownDib(s);
    TSource wrongSize = s;
    wrongSize.Width = 9;
    EXPECT_EQ(Encode(dib.data(), static_cast<int>(dib.size()), wrongSize, DicomTransferSyntax::ExplicitLittleEndian,
                     DicomTransferSyntax::ExplicitLittleEndian, 100)
                  .Status,
              kBadArgument);
    EXPECT_EQ(Encode(dib.data(), 100, s, DicomTransferSyntax::ExplicitLittleEndian,
                     DicomTransferSyntax::ExplicitLittleEndian, 100)
                  .Status,
              kBadArgument);
    EXPECT_EQ(Encode(dib.data(), static_cast<int>(dib.size()), s, DicomTransferSyntax::ExplicitLittleEndian,
                     "1.2.840.10008.1.2.4.80", 100)
                  .Status,
              kUnsupported);
    // A missing or malformed organisation root gives UUID-derived UIDs.
    const TEncoded e = Encode(dib.data(), static_cast<int>(dib.size()), s, DicomTransferSyntax::ExplicitLittleEndian,
                              DicomTransferSyntax::ExplicitLittleEndian, 100, 0, 1.0, "not a root");
    ASSERT_EQ(e.Status, 0);
    EXPECT_EQ(dicomtest::ReadDicom(e.File)->DataElements->GetUI(kSopInstanceUid).rfind("2.25.", 0), 0u);
}

}  // namespace
}  // namespace orbenta
