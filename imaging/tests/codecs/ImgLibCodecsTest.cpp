// The coding entries of the image codec library, called directly (this test program links the
// library's codec objects), judged by round trips and by the codecs' own command-line tools.
#include "platform/imglib/ImgLibCodecs.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "imaging/tests/CodecTestSupport.h"
#include "platform/imglib/ImgLibGlobalMemory.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/SystemInfo.h"

namespace orbenta {
namespace {

using testing::ReadBytes;
using testing::ReadPnm;
using testing::RunTool;
using testing::TPnm;
using testing::TScratchDir;
using testing::WriteBytes;
using testing::WritePnm;

// A raster of 8-bit or 16-bit samples with a padded row step, top row first, colour in BGR(A).
struct TRaster {
    // The constructor derives the row step and the buffer length from these dimensions once, so a
    // raster has to be built anew for another size. Changing a field afterwards would leave Step
    // and Bytes describing the old image.
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    // Get and Set treat 1 as one byte per sample and any other value as two bytes.
    int SampleBytes = 1;
    // In bytes, not samples. For 4 pixels of 3 one-byte channels it is 4 * 3 + 3 = 15, where bytes
    // 0 to 11 hold pixels and 12 to 14 are padding.
    int Step = 0;
    // Starts as 0xCD throughout, so bytes a decoder leaves alone can be recognized, and a raster
    // that was never filled is still a valid flat image to encode.
    std::vector<uint8_t> Bytes;

    TRaster(int width, int height, int channels, int sampleBytes)
        : Width(width), Height(height), Channels(channels), SampleBytes(sampleBytes),
          Step((width * channels + 3) * sampleBytes),  // padded rows, aligned to the samples
          Bytes(static_cast<size_t>(Step) * height, 0xCD)
    {
    }
    IppiSize Size() const { return {Width, Height}; }
    // Sample c of pixel (x, y) in RGB(A) order.
    int Get(int x, int y, int c) const
    {
        // Swaps red and blue: c = 0 reads slot 2, c = 1 slot 1, c = 2 slot 0. Alpha (c = 3) and
        // gray keep their place. Four-channel CMYK would be swapped as well, so the CMYK test
        // indexes Bytes directly.
        const int slot = Channels >= 3 && c < 3 ? 2 - c : c;
        const size_t i = static_cast<size_t>(y) * Step + (static_cast<size_t>(x) * Channels + slot) * SampleBytes;
        if (SampleBytes == 1) return Bytes[i];
        // The sample is copied out with memcpy because the buffer is an array of bytes; reading it
        // through a uint16_t pointer would break the aliasing rules.
        uint16_t v;
        std::memcpy(&v, &Bytes[i], 2);
        return v;
    }
    void Set(int x, int y, int c, int value)
    {
        // Must stay the same mapping as in Get, or Fill followed by Samples would no longer give
        // back what was put in.
        const int slot = Channels >= 3 && c < 3 ? 2 - c : c;
        const size_t i = static_cast<size_t>(y) * Step + (static_cast<size_t>(x) * Channels + slot) * SampleBytes;
        if (SampleBytes == 1) {
            Bytes[i] = static_cast<uint8_t>(value);
        } else {
            const auto v = static_cast<uint16_t>(value);
            std::memcpy(&Bytes[i], &v, 2);
        }
    }
    // From RGB(A)-ordered samples.
    void Fill(const std::vector<uint16_t>& s)
    {
        // The input is packed, without row padding, and must hold at least Width * Height *
        // Channels samples. In a 61-pixel-wide colour raster, pixel (2, 1) starts at (61 + 2) * 3
        // = 189.
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                for (int c = 0; c < Channels; ++c) Set(x, y, c, s[(static_cast<size_t>(y) * Width + x) * Channels + c]);
            }
        }
    }
    // The inverse of Fill: packed rows in RGB(A) order with the padding left out, so rasters can
    // be compared with each other and with the samples ReadPnm gives.
    std::vector<uint16_t> Samples() const
    {
        std::vector<uint16_t> s;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                for (int c = 0; c < Channels; ++c) s.push_back(static_cast<uint16_t>(Get(x, y, c)));
            }
        }
        return s;
    }
};

// Copies the codec's block into a vector and frees it, so the handle must not be used after the
// call. Each successful encode in these tests passes its block through here once.
std::vector<uint8_t> TakeBlock(HGLOBAL block, int size)
{
    EXPECT_NE(nullptr, block);
    // The reported size has to equal the block's own size exactly; a block allocated larger than
    // the data would fail here.
    EXPECT_EQ(static_cast<size_t>(size), GlobalSize(block));
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    // The copy has to be complete before the unlock and the free, because p points into the block.
    std::vector<uint8_t> bytes(p, p + size);
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

// The largest absolute difference between samples at the same position. Unequal lengths are
// reported as a failure, and then the common part is still compared without reading past the
// shorter vector.
int MaxDifference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    // Both operands are promoted to int before the subtraction, so 3 - 5 gives -2 and counts as 2
    // instead of wrapping round.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

class ImgLibCodecsTest : public ::testing::Test {
protected:
    // Holds the files exchanged with the command-line tools. gtest builds a fresh fixture for each
    // test, so tests do not see each other's files.
    TScratchDir dir_;
};

// ---- JPEG --------------------------------------------------------------------------------------

std::vector<uint8_t> EncodeJpeg(const TRaster& r, int precision, int quality, bool density = false, int dpi = 1)
{
    HGLOBAL block = nullptr;
    int size = 0;
    // The same dpi value goes to both axes, and with density false the flag tells the codec that
    // the resolution is not known.
    const int status = JpegCompress(r.Bytes.data(), r.Step, r.Size(), r.Channels, precision, quality, density ? 1 : 0,
                                    dpi, dpi, &block, &size);
    EXPECT_EQ(0, status) << JpegGetErrorStr(status);
    // After a failed encode there is no block to take; the empty vector lets the calling test go
    // on, with the failure already recorded.
    return status == 0 ? TakeBlock(block, size) : std::vector<uint8_t>{};
}

// Receives what JpegDecompressProps reports of a file. Everything starts at zero, so a value the
// entry failed to write shows up as 0 in the expectations.
struct TJpegProps {
    IppiSize Size{};
    int Channels = 0, Precision = 0, Colour = 0, Process = 0, Arithmetic = 0, Reserved = 0, Unit = 0, DensityX = 0,
        DensityY = 0;
};

// Also fails the running test when the header is refused, so callers can use the result without
// checking a status.
TJpegProps JpegProps(const std::vector<uint8_t>& jpeg)
{
    TJpegProps p;
    const int status = JpegDecompressProps(jpeg.data(), static_cast<int>(jpeg.size()), &p.Size, &p.Channels,
                                           &p.Precision, &p.Colour, &p.Process, &p.Arithmetic, &p.Reserved, &p.Unit,
                                           &p.DensityX, &p.DensityY);
    EXPECT_EQ(0, status) << JpegGetErrorStr(status);
    return p;
}

// Reads the header first to size the raster, then decodes into it, so the size always matches the
// file. Tests of refusals call JpegDecompress themselves, since this helper expects status 0.
TRaster DecodeJpeg(const std::vector<uint8_t>& jpeg, int channels, int precision, int colour)
{
    const TJpegProps p = JpegProps(jpeg);
    // Precisions above 8 need two bytes per sample; this must agree with the precision passed to
    // the decoder below.
    TRaster out(p.Size.width, p.Size.height, channels, precision > 8 ? 2 : 1);
    const int status = JpegDecompress(jpeg.data(), static_cast<int>(jpeg.size()), out.Bytes.data(), out.Step,
                                      out.Size(), channels, precision, colour);
    EXPECT_EQ(0, status) << JpegGetErrorStr(status);
    return out;
}

// 8-bit JPEG decodes to the pixels djpeg gives for the same file, and near the source.
TEST_F(ImgLibCodecsTest, Jpeg8BitMatchesDjpeg)
{
    ASSERT_TRUE(testing::ToolExists("djpeg"));
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        // Neither 61 nor 37 is a multiple of the 8-pixel JPEG block, so the partly filled blocks
        // at the right and bottom edges are covered too.
        TRaster source(61, 37, channels, 1);
        source.Fill(testing::SyntheticSamples(61, 37, channels, 255));
        const std::vector<uint8_t> jpeg = EncodeJpeg(source, 8, 92, true, 300);
        const TJpegProps p = JpegProps(jpeg);
        EXPECT_EQ(61, p.Size.width);
        EXPECT_EQ(37, p.Size.height);
        EXPECT_EQ(channels, p.Channels);
        EXPECT_EQ(8, p.Precision);
        // This is the colour stored in the file, which differs from the code asked for when
        // decoding: a colour file reports 4 and is decoded below with code 3.
        EXPECT_EQ(channels == 1 ? 1 : 4, p.Colour);  // gray or YCbCr
        EXPECT_EQ(1, p.Process);
        EXPECT_EQ(1, p.Unit);
        EXPECT_EQ(300, p.DensityX);
        EXPECT_EQ(300, p.DensityY);

        const TRaster ours = DecodeJpeg(jpeg, channels, 8, channels == 1 ? 1 : 3);
        // The allowance of 12 out of 255 is for the loss at quality 92; the comparison with djpeg
        // below has none.
        EXPECT_LE(MaxDifference(source.Samples(), ours.Samples()), 12);
        WriteBytes(dir_.File("a.jpg"), jpeg.data(), jpeg.size());
        ASSERT_EQ(0, RunTool({"djpeg", "-outfile", dir_.File("a.pnm"), dir_.File("a.jpg")}));
        const TPnm theirs = ReadPnm(dir_.File("a.pnm"));
        // Both sides are packed RGB or gray, so they must be equal sample for sample. Wrapping the
        // comparison in EXPECT_TRUE keeps gtest from printing both vectors when it fails.
        EXPECT_TRUE(theirs.Samples == ours.Samples());
    }
}

// One colour file is decoded with three pairs of channel count and colour code: 3 with 3, 4 with 7
// and 1 with 1. The outputs are then checked against each other instead of against the source, so
// coding loss plays no part.
TEST_F(ImgLibCodecsTest, JpegOutputsGrayColourAndAlphaFromOneFile)
{
    TRaster source(16, 8, 3, 1);
    source.Fill(testing::SyntheticSamples(16, 8, 3, 255));
    const std::vector<uint8_t> jpeg = EncodeJpeg(source, 8, 95);
    const TRaster bgr = DecodeJpeg(jpeg, 3, 8, 3);
    const TRaster bgra = DecodeJpeg(jpeg, 4, 8, 7);
    const TRaster gray = DecodeJpeg(jpeg, 1, 8, 1);
    for (int x = 0; x < 16; ++x) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(bgr.Get(x, 3, c), bgra.Get(x, 3, c));
        // JPEG carries no alpha here, so the decoder has to fill the fourth channel with fully
        // opaque.
        EXPECT_EQ(255, bgra.Get(x, 3, 3));
        // The weights are those JPEG's YCbCr conversion uses for luma. The allowance of 3 covers
        // rounding and clamping on the way to RGB and back.
        const double luma = 0.299 * bgr.Get(x, 3, 0) + 0.587 * bgr.Get(x, 3, 1) + 0.114 * bgr.Get(x, 3, 2);
        EXPECT_NEAR(luma, gray.Get(x, 3, 0), 3);
    }
    // Without a known resolution no density unit is written.
    const TJpegProps p = JpegProps(jpeg);
    EXPECT_EQ(0, p.Unit);
}

TEST_F(ImgLibCodecsTest, Jpeg12BitEncodesAndDecodesWithPrecision12)
{
    // Samples of 12 bits sit in two-byte words, so the values run from 0 to 4095 while the raster
    // could hold 65535.
    TRaster source(70, 41, 1, 2);
    source.Fill(testing::SyntheticSamples(70, 41, 1, 4095));
    const std::vector<uint8_t> jpeg = EncodeJpeg(source, 12, 90);
    const TJpegProps p = JpegProps(jpeg);
    EXPECT_EQ(12, p.Precision);
    EXPECT_EQ(2, p.Process);  // extended sequential
    EXPECT_EQ(1, p.Channels);
    const TRaster decoded = DecodeJpeg(jpeg, 1, 12, 1);
    // 4095 / 40 is 102 in integer division, about 2.5 percent of the range.
    EXPECT_LE(MaxDifference(source.Samples(), decoded.Samples()), 4095 / 40);
    EXPECT_GT(MaxDifference(source.Samples(), decoded.Samples()), 0);  // lossy indeed

    // 12-bit colour.
    TRaster colour(33, 20, 3, 2);
    // Colour gets a wider allowance than gray, 4095 / 30 = 136, although the quality is higher.
    colour.Fill(testing::SyntheticSamples(33, 20, 3, 4095));
    const std::vector<uint8_t> colourJpeg = EncodeJpeg(colour, 12, 95);
    EXPECT_EQ(3, JpegProps(colourJpeg).Channels);
    EXPECT_LE(MaxDifference(colour.Samples(), DecodeJpeg(colourJpeg, 3, 12, 3).Samples()), 4095 / 30);

    // Other precisions are coded as 12 bits: 10-bit samples come back scaled by 4.
    TRaster ten(20, 10, 1, 2);
    ten.Fill(testing::SyntheticSamples(20, 10, 1, 1023));
    const std::vector<uint8_t> tenJpeg = EncodeJpeg(ten, 10, 95);
    EXPECT_EQ(12, JpegProps(tenJpeg).Precision);
    // Decoding asks for precision 12, the one in the file, not the 10 that was passed to the
    // encoder.
    const TRaster tenDecoded = DecodeJpeg(tenJpeg, 1, 12, 1);
    // A source sample of 500 is expected near 2000. The allowance of 40 is on the 12-bit scale,
    // which is 10 steps of the original samples.
    EXPECT_NEAR(ten.Get(10, 5, 0) * 4, tenDecoded.Get(10, 5, 0), 40);
}

// Quality 100 above 8 bits is lossless. The codec codes 12 or 16 bits: other precisions come
// back exactly, scaled to the next of them.
TEST_F(ImgLibCodecsTest, JpegQuality100AboveEightBitsIsLossless)
{
    struct Case {
        int channels, precision, filePrecision;
    };
    // The last two cases have precisions between those the codec writes: 9 goes up to 12 and 14
    // goes up to 16.
    for (const Case& c : {Case{1, 16, 16}, Case{1, 12, 12}, Case{3, 16, 16}, Case{3, 12, 12}, Case{1, 9, 12},
                          Case{1, 14, 16}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.precision << " bits");
        // For 9 bits this is 511, for 16 bits 65535.
        const int maxValue = (1 << c.precision) - 1;
        TRaster source(57, 33, c.channels, 2);
        source.Fill(testing::SyntheticSamples(57, 33, c.channels, maxValue, 11));
        // Puts the two ends of the range next to each other, so the lossless predictor meets the
        // largest possible step as well as the extreme values.
        source.Set(0, 0, 0, maxValue);
        source.Set(1, 0, 0, 0);
        const std::vector<uint8_t> jpeg = EncodeJpeg(source, c.precision, 100);
        const TJpegProps p = JpegProps(jpeg);
        // Process 4 is the lossless one; an encoder that fell back to the 12-bit lossy process
        // would report 2, as the previous test shows.
        EXPECT_EQ(4, p.Process);
        EXPECT_EQ(c.filePrecision, p.Precision);
        const TRaster decoded = DecodeJpeg(jpeg, c.channels, c.filePrecision, c.channels == 1 ? 1 : 3);
        std::vector<uint16_t> expected = source.Samples();
        // Scaling is a plain shift with zeros entering at the bottom: a 9-bit 511 becomes 511 << 3
        // = 4088, not 4095. Where both precisions agree the shift is 0.
        for (uint16_t& v : expected) v = static_cast<uint16_t>(v << (c.filePrecision - c.precision));
        EXPECT_TRUE(expected == decoded.Samples());
    }
}

TEST_F(ImgLibCodecsTest, JpegCmykFilesDecodeToCmyk)
{
    // A YCCK file with an Adobe marker, as TurboJPEG writes four-channel samples. Adobe files
    // hold inverted inks, so CMYK output gives 255 minus the stored values.
    const int width = 16, height = 8;
    std::vector<uint8_t> inks(static_cast<size_t>(width) * height * 4);
    // Gives values from 40 to 189, well away from 0 and 255, so small coding errors are not hidden
    // by clamping.
    for (size_t i = 0; i < inks.size(); ++i) inks[i] = static_cast<uint8_t>(40 + (i * 13) % 150);
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long length = 0;
    // Quality 100 without chroma subsampling keeps the loss down to rounding, which the tight
    // limit of 3 below depends on. The pitch of 0 means packed rows.
    ASSERT_EQ(0, tjCompress2(h, inks.data(), width, 0, height, TJPF_CMYK, &out, &length, TJSAMP_444, 100, 0));
    // The data is copied before tjFree, because TurboJPEG allocated the buffer and it has to go
    // back through its own free function.
    const std::vector<uint8_t> jpeg(out, out + length);
    tjFree(out);
    tjDestroy(h);

    const TJpegProps p = JpegProps(jpeg);
    EXPECT_EQ(4, p.Channels);
    EXPECT_EQ(6, p.Colour);  // YCCK
    const TRaster cmyk = DecodeJpeg(jpeg, 4, 8, 5);
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int stored = inks[(static_cast<size_t>(y) * width + x) * 4 + c];
                // Reads the bytes in file order, since Get would exchange the first and third ink.
                // The first stored value, 40, is expected back as 255 - 40 = 215.
                worst = std::max(worst, std::abs(255 - stored - cmyk.Bytes[static_cast<size_t>(y) * cmyk.Step + x * 4 + c]));
            }
        }
    }
    EXPECT_LE(worst, 3);

    // CMYK output of a YCbCr file, and colour output of a CMYK file, are refused.
    TRaster source(16, 16, 3, 1);
    // The source was never filled; a flat image will do, as this file is decoded only to be
    // refused.
    const std::vector<uint8_t> rgb = EncodeJpeg(source, 8, 95);
    TRaster four(16, 16, 4, 1);
    EXPECT_EQ(kCodecUnsupported,
              JpegDecompress(rgb.data(), static_cast<int>(rgb.size()), four.Bytes.data(), four.Step, four.Size(), 4, 8, 5));
    // The detailed text belongs to the last failure with this status, so it has to be read before
    // the next failing call replaces it.
    EXPECT_NE(std::string::npos, std::string(JpegGetErrorStr(kCodecUnsupported)).find("not a CMYK image"));
    TRaster bgr(width, height, 3, 1);
    EXPECT_EQ(kCodecUnsupported, JpegDecompress(jpeg.data(), static_cast<int>(jpeg.size()), bgr.Bytes.data(), bgr.Step,
                                                bgr.Size(), 3, 8, 3));
}

// Each refusal is checked for both its status and its text, decoder first and encoder after. The
// texts must name the entry that failed, which is why the loop also checks the prefix.
TEST_F(ImgLibCodecsTest, JpegFailuresGiveStatusAndText)
{
    TRaster source(20, 20, 1, 1);
    source.Fill(testing::SyntheticSamples(20, 20, 1, 255));
    const std::vector<uint8_t> jpeg = EncodeJpeg(source, 8, 90);
    TRaster out(20, 20, 1, 1);
    // A lossless file whose frame header claims 155 bits per sample (the lossless process has 2
    // to 16, and the 16-bit library would take the claim).
    TRaster deepSource(20, 20, 1, 2);
    // Deep samples with quality 100 make the encoder choose the lossless process, whose frame
    // header carries the marker looked for below.
    deepSource.Fill(testing::SyntheticSamples(20, 20, 1, 65535));
    std::vector<uint8_t> badPrecision = EncodeJpeg(deepSource, 16, 100);
    // Starts behind the two bytes of the start-of-image marker. The bound keeps the precision byte
    // at i + 4 inside the file.
    for (size_t i = 2; i + 4 < badPrecision.size(); ++i) {
        if (badPrecision[i] == 0xFF && badPrecision[i + 1] == 0xC3) {
            // FF C3 opens a lossless frame header; two length bytes follow, then the precision.
            // For a marker at offset 20 the byte changed is at 24.
            badPrecision[i + 4] = 155;
            break;
        }
    }
    // One decoder call with its expected outcome. size, channels, precision and colour are what
    // the caller claims, which several cases set against what the file holds.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        IppiSize size;
        int channels, precision, colour;
        int status;
        const char* text;
    };
    // All cases share the 20 x 20 gray 8-bit raster out, whose row step is 23 bytes. Requests that
    // would need longer rows, such as 3 channels (60 bytes) or 16 bits (40 bytes), must therefore
    // be refused before any pixel is written.
    const Case cases[] = {
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, {20, 20}, 1, 8, 1, kCodecCorruptData, "no start-of-image"},
        {"truncated header", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30), {20, 20}, 1, 8, 1,
         kCodecCorruptData, "truncated"},
        {"truncated data", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 100), {20, 20}, 1, 8, 1, kCodecCorruptData,
         "Premature end of JPEG file"},
        {"size mismatch", jpeg, {19, 20}, 1, 8, 1, kCodecSizeMismatch, "the image 20 x 20"},
        {"channels for the colour", jpeg, {20, 20}, 3, 8, 1, kCodecBadArgument, "needs 1 channels"},
        {"unknown colour", jpeg, {20, 20}, 1, 8, 9, kCodecUnsupported, "colour code 9"},
        {"precision class", jpeg, {20, 20}, 1, 12, 1, kCodecUnsupported, "8 bits per sample"},
        {"empty", {}, {20, 20}, 1, 8, 1, kCodecBadArgument, "no data"},
        {"lossless precision", badPrecision, {20, 20}, 1, 16, 1, kCodecUnsupported, "lossless JPEG with 155 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty case passes a null pointer explicitly, because data() of an empty vector may
        // or may not be null.
        const int status = JpegDecompress(c.data.empty() ? nullptr : c.data.data(), static_cast<int>(c.data.size()),
                                          out.Bytes.data(), out.Step, c.size, c.channels, c.precision, c.colour);
        EXPECT_EQ(c.status, status);
        const std::string text = JpegGetErrorStr(status);
        // find must return 0, not merely succeed: the entry's name has to stand at the very start
        // of the text.
        EXPECT_EQ(0u, text.find("JpegDecompress: ")) << text;
        EXPECT_NE(std::string::npos, text.find(c.text)) << text;
    }
    IppiSize claimed{};
    int precision = 0;
    // The header query must refuse the impossible precision as well, so a caller never sizes a
    // buffer by it. Outputs that are not wanted are passed as null.
    EXPECT_EQ(kCodecUnsupported, JpegDecompressProps(badPrecision.data(), static_cast<int>(badPrecision.size()), &claimed,
                                                     nullptr, &precision, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr));
    // Encoder arguments.
    HGLOBAL block = nullptr;
    int size = 0;
    EXPECT_EQ(kCodecUnsupported, JpegCompress(source.Bytes.data(), source.Step, source.Size(), 2, 8, 90, 0, 1, 1, &block, &size));
    // A row of 20 one-byte samples does not fit in a step of 10 bytes.
    EXPECT_EQ(kCodecBadArgument, JpegCompress(source.Bytes.data(), 10, source.Size(), 1, 8, 90, 0, 1, 1, &block, &size));
    EXPECT_EQ(kCodecBadArgument, JpegCompress(nullptr, source.Step, source.Size(), 1, 8, 90, 0, 1, 1, &block, &size));
    TRaster deep(20, 20, 1, 2);
    // deep.Step is (20 + 3) * 2 = 46, so 47 is long enough but odd, which two-byte samples cannot
    // have.
    EXPECT_EQ(kCodecBadArgument, JpegCompress(deep.Bytes.data(), deep.Step + 1, deep.Size(), 1, 12, 90, 0, 1, 1, &block, &size));
    EXPECT_NE(std::string::npos, std::string(JpegGetErrorStr(kCodecBadArgument)).find("even address and row step"));
    // None of the refused calls above may leave a handle behind, otherwise the caller could not
    // tell whether there is something to free.
    EXPECT_EQ(nullptr, block);
    // Texts of statuses that are not the last failure.
    EXPECT_STREQ("No error", JpegGetErrorStr(0));
    // The last failure was kCodecBadArgument, so this status gets its general text, without an
    // entry name or sizes.
    EXPECT_STREQ("The destination size does not match the image", JpegGetErrorStr(kCodecSizeMismatch));
    EXPECT_STREQ("The codec is not supported by this build of the image library", JpegGetErrorStr(-9999));
}

// The log callback receives just the text, with no context pointer, so the lines are collected in
// a global. Tests clear it before the part they want to count.
std::vector<std::string> g_logged;
void CaptureLog(const char* text) { g_logged.emplace_back(text); }

// The offset of the entropy-coded data of the first scan.
size_t ScanStart(const std::vector<uint8_t>& jpeg)
{
    // Skips the start-of-image marker, then steps from segment to segment until FF DA. The two
    // length bytes count themselves but not the marker: a segment of length 67 moves pos by 2 + 67
    // = 69.
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && !(jpeg[pos] == 0xFF && jpeg[pos + 1] == 0xDA)) pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    // The scan header has a length too. With length 8, as for one component, the coded data begins
    // 10 bytes after the marker.
    return pos + 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
}

// 64 one-bits in the middle of the scan: no Huffman table has a code that long.
std::vector<uint8_t> WithBadHuffmanCode(std::vector<uint8_t> jpeg)
{
    // For a scan starting at 600 in a file of 1000 bytes this is 800. If byte 799 is FF, byte 800
    // is the zero stuffed after it, so the position moves on to 801 and the pair stays whole.
    size_t at = (ScanStart(jpeg) + jpeg.size()) / 2;
    while (jpeg[at - 1] == 0xFF) ++at;  // not inside a stuffed byte
    // Inside a scan an FF data byte must be followed by 00, or it would be read as a marker. Eight
    // such pairs overwrite 16 bytes and decode to 8 * 8 = 64 one-bits; the file length does not
    // change.
    for (int i = 0; i < 8; ++i) {
        jpeg[at + 2 * i] = 0xFF;
        jpeg[at + 2 * i + 1] = 0x00;
    }
    return jpeg;
}

// Bytes between the scan's end and the end-of-image marker: odd, but the image is whole.
std::vector<uint8_t> WithExtraneousBytes(std::vector<uint8_t> jpeg)
{
    // Inserts before the last two bytes, the end-of-image marker. The filler contains no FF, so it
    // cannot be taken for a marker itself.
    jpeg.insert(jpeg.end() - 2, 64, 0x5A);
    return jpeg;
}

// Every build of the decoder (8-bit, 12-bit, lossless 16-bit) refuses data that ends early or
// entropy-coded data that does not decode, where the library alone would fill the rest with gray;
// djpeg reports the same files with warnings. Other warnings reach the host's log and the image
// decodes as it is.
TEST_F(ImgLibCodecsTest, DamagedJpegDataFailsOtherWarningsGoToTheLog)
{
    struct Build {
        const char* name;
        int channels, precision, quality, colour;
    };
    // One row for each decoder build, plus colour for the 8-bit one. The quality of 100 in the
    // last row is what selects the lossless process.
    const Build builds[] = {
        {"8-bit gray", 1, 8, 90, 1},
        {"8-bit colour", 3, 8, 90, 3},
        {"12-bit", 1, 12, 90, 1},
        {"lossless 16-bit", 1, 16, 100, 1},
    };
    // The codec keeps the pointer, not a copy, as the check at the end of the test shows by
    // getting the same address back. The struct therefore has to live until the caller is reset.
    const TImgLibCaller logging{HostGlobalMemory(), &CaptureLog};
    ImgLibSetCaller(&logging);
    for (const Build& b : builds) {
        SCOPED_TRACE(b.name);
        TRaster source(61, 43, b.channels, b.precision > 8 ? 2 : 1);
        source.Fill(testing::SyntheticSamples(61, 43, b.channels, (1 << b.precision) - 1));
        const std::vector<uint8_t> jpeg = EncodeJpeg(source, b.precision, b.quality);
        // The decode of the undamaged file is the reference for the file with extra bytes further
        // down; comparing with the source would bring the coding loss in.
        const TRaster clean = DecodeJpeg(jpeg, b.channels, b.precision, b.colour);
        struct Damage {
            const char* name;
            std::vector<uint8_t> data;
            const char* text;
        };
        // The first two differ in where the data ends: one shortens the scan, the other drops the
        // last 40 bytes of the file, end marker included. They must give different texts.
        const Damage damages[] = {
            {"scan cut short", testing::CutScanData(jpeg), "Corrupt JPEG data: premature end of data segment"},
            {"file cut short", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 40), "Premature end of JPEG file"},
            {"bad Huffman code", WithBadHuffmanCode(jpeg), "Corrupt JPEG data: bad Huffman code"},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.name);
            // djpeg is consulted for the 8-bit files alone.
            if (b.precision == 8) {
                WriteBytes(dir_.File("damaged.jpg"), d.data.data(), d.data.size());
                // djpeg exits with 2 when it finished with warnings, which proves that the file
                // really is damaged and yet not rejected outright by the library.
                EXPECT_EQ(2, RunTool({"djpeg", "-outfile", dir_.File("damaged.pnm"), dir_.File("damaged.jpg")}))
                    << "djpeg sees no damage";
            }
            TRaster out(61, 43, b.channels, b.precision > 8 ? 2 : 1);
            const int status = JpegDecompress(d.data.data(), static_cast<int>(d.data.size()), out.Bytes.data(),
                                              out.Step, out.Size(), b.channels, b.precision, b.colour);
            EXPECT_EQ(kCodecCorruptData, status);
            // The whole text is compared, so the entry's prefix, the decoder's prefix and the
            // library's message each have to appear exactly once and in this order.
            EXPECT_EQ(std::string("JpegDecompress: JPEG decoder: ") + d.text, JpegGetErrorStr(status));
        }
        // Drops whatever the damaged files may have logged, so the count below covers this one
        // decode.
        g_logged.clear();
        const TRaster odd = DecodeJpeg(WithExtraneousBytes(jpeg), b.channels, b.precision, b.colour);
        EXPECT_EQ(clean.Samples(), odd.Samples());
        // DecodeJpeg reads the header and then decodes, and the two calls together must log one
        // line. ASSERT is needed because the next lines index the first element.
        ASSERT_EQ(1u, g_logged.size());
        // A logged warning starts with the decoder's prefix, without the entry name that the error
        // texts carry.
        EXPECT_EQ(0u, g_logged[0].find("JPEG decoder: Corrupt JPEG data: ")) << g_logged[0];
        EXPECT_NE(std::string::npos, g_logged[0].find("extraneous bytes before marker 0xd9")) << g_logged[0];
    }
    // Setting a caller returns the one set before, so this both ends the loan and confirms that
    // the struct was still in place.
    EXPECT_EQ(&logging, ImgLibSetCaller(nullptr));
    g_logged.clear();
    // The same odd file again with no caller set: the decode still has to succeed, since
    // DecodeJpeg expects status 0.
    DecodeJpeg(WithExtraneousBytes(EncodeJpeg(TRaster(16, 16, 1, 1), 8, 90)), 1, 8, 1);
    EXPECT_TRUE(g_logged.empty()) << "no log lent: dropped";
}

TEST_F(ImgLibCodecsTest, DecodersAskThePixelBufferGate)
{
    TRaster source(100, 100, 1, 1);
    source.Fill(testing::SyntheticSamples(100, 100, 1, 255));
    const std::vector<uint8_t> jpeg = EncodeJpeg(source, 8, 90);
    // The image needs 100 * 100 * 1 = 10000 bytes, twice the limit. The encoding is done
    // beforehand, so the limit applies to the decode alone.
    SetPixelBufferLimit(5000);
    TRaster out(100, 100, 1, 1);
    const int status = JpegDecompress(jpeg.data(), static_cast<int>(jpeg.size()), out.Bytes.data(), out.Step,
                                      out.Size(), 1, 8, 1);
    // The limit stays in force across calls, so it is reset straight after the decode, ahead of
    // the checks and of the tests that follow.
    SetPixelBufferLimit(0);
    EXPECT_EQ(kCodecTooLarge, status);
    EXPECT_NE(std::string::npos, std::string(JpegGetErrorStr(status)).find("JpegDecompress: JPEG decoder: image of 100 x 100 pixels (1 bytes per pixel) exceeds the limit of 5000 bytes"))
        << JpegGetErrorStr(status);
}

// ---- blocks through the host's functions -------------------------------------------------------

int g_allocations = 0;
// Counts the call and hands it on to GlobalAlloc, so the block is a real one that TakeBlock can
// lock, measure and free in the usual way.
HGLOBAL CountingAlloc(uint32_t flags, size_t bytes)
{
    ++g_allocations;
    return GlobalAlloc(flags, bytes);
}

TEST_F(ImgLibCodecsTest, BlocksComeFromTheLentGlobalMemory)
{
    TImgLibCaller counting{HostGlobalMemory(), nullptr};
    // Just the allocation function is replaced; the other functions stay those of the host and
    // match the blocks it returns.
    counting.Memory.Alloc = &CountingAlloc;
    // A null result means no caller was set on this thread, so it also checks that earlier tests
    // took theirs back.
    EXPECT_EQ(nullptr, ImgLibSetCaller(&counting));
    TRaster source(8, 8, 1, 1);
    // The counter is global and never reset, so the checks compare with this starting value.
    const int before = g_allocations;
    HGLOBAL block = nullptr;
    int size = 0;
    EXPECT_EQ(0, PngCompress(source.Bytes.data(), source.Step, source.Size(), 1, 8, 1, 100, 0, 0, &block, &size));
    // Exactly one allocation per encode: the finished block must not come about through a series
    // of trial blocks.
    EXPECT_EQ(before + 1, g_allocations);
    TakeBlock(block, size);
    // Another thread's calls do not see this thread's caller.
    std::thread([&] {
        // Runs on a thread that has set no caller and so must get its block without the counting
        // function. The join right after the lambda makes it safe to read the counter and the
        // captured raster afterwards.
        HGLOBAL other = nullptr;
        int otherSize = 0;
        EXPECT_EQ(0, PngCompress(source.Bytes.data(), source.Step, source.Size(), 1, 8, 1, 100, 0, 0, &other, &otherSize));
        TakeBlock(other, otherSize);
    }).join();
    EXPECT_EQ(before + 1, g_allocations);
    EXPECT_EQ(&counting, ImgLibSetCaller(nullptr));
    // With the caller taken back, the entry still has to work and the counter has to stand still.
    EXPECT_EQ(0, PngCompress(source.Bytes.data(), source.Step, source.Size(), 1, 8, 1, 100, 0, 0, &block, &size));
    EXPECT_EQ(before + 1, g_allocations);
    TakeBlock(block, size);
}

// ---- JPEG 2000 ---------------------------------------------------------------------------------

std::vector<uint8_t> EncodeJ2k(const TRaster& r, int precision, int quality, int ppm = 0)
{
    // Works like EncodeJpeg, but with a resolution in pixels per metre, where 0 stands for none.
    // The JPEG 2000 entries report their texts through JpegGetErrorStr too.
    HGLOBAL block = nullptr;
    int size = 0;
    const int status = Jpeg2kCompress(r.Bytes.data(), r.Step, r.Size(), r.Channels, precision, r.Channels == 3 ? 3 : 1,
                                      quality, ppm, ppm, &block, &size);
    EXPECT_EQ(0, status) << JpegGetErrorStr(status);
    return status == 0 ? TakeBlock(block, size) : std::vector<uint8_t>{};
}

struct TJ2kProps {
    IppiSize Size{};
    int Channels = 0, Precision = 0, Colour = 0;
    // Starts at -1 because 0 is a real answer, given when the file has no resolution; an output
    // left unwritten would show as -1.
    double PixelX = -1, PixelY = -1;
};

TJ2kProps J2kProps(const std::vector<uint8_t>& data)
{
    TJ2kProps p;
    const int status = Jpeg2kDecompressProps(data.data(), static_cast<int>(data.size()), &p.Size, &p.Channels,
                                             &p.Precision, &p.Colour, &p.PixelX, &p.PixelY);
    EXPECT_EQ(0, status) << JpegGetErrorStr(status);
    return p;
}

// Follows the same two steps as DecodeJpeg: the header gives the size of the raster, and the
// precision its sample width.
TRaster DecodeJ2k(const std::vector<uint8_t>& data, int channels, int precision, int colour)
{
    const TJ2kProps p = J2kProps(data);
    TRaster out(p.Size.width, p.Size.height, channels, precision > 8 ? 2 : 1);
    const int status = Jpeg2kDecompress(data.data(), static_cast<int>(data.size()), out.Bytes.data(), out.Step,
                                        out.Size(), channels, precision, colour);
    EXPECT_EQ(0, status) << JpegGetErrorStr(status);
    return out;
}

// Quality 100 is lossless: opj_decompress gives back the source exactly, and so do we.
TEST_F(ImgLibCodecsTest, Jpeg2kQuality100DecodesBitExactWithOpjDecompress)
{
    ASSERT_TRUE(testing::ToolExists("opj_decompress"));
    struct Case {
        int channels, precision, maxValue;
    };
    for (const Case& c : {Case{1, 8, 255}, Case{3, 8, 255}, Case{1, 16, 65535}, Case{1, 12, 4095}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.precision << " bits");
        TRaster source(75, 49, c.channels, c.precision > 8 ? 2 : 1);
        source.Fill(testing::SyntheticSamples(75, 49, c.channels, c.maxValue, 5));
        const std::vector<uint8_t> jp2 = EncodeJ2k(source, c.precision, 100, 11811);
        WriteBytes(dir_.File("a.jp2"), jp2.data(), jp2.size());
        // opj_decompress picks its output format by the file name's ending, PGM for one channel
        // and PPM for three.
        const std::string out = dir_.File(c.channels == 1 ? "a.pgm" : "a.ppm");
        ASSERT_EQ(0, RunTool({"opj_decompress", "-i", dir_.File("a.jp2"), "-o", out}));
        const TPnm theirs = ReadPnm(out);
        // Compared with the source, not with our own decoder, so an error that our encoder and
        // decoder share cannot cancel out.
        EXPECT_TRUE(theirs.Samples == source.Samples());

        const TJ2kProps p = J2kProps(jp2);
        EXPECT_EQ(c.channels, p.Channels);
        EXPECT_EQ(c.precision, p.Precision);
        EXPECT_EQ(c.channels == 1 ? 1 : 3, p.Colour);
        // The resolution goes in as pixels per metre and comes back as the pixel size in
        // micrometres: 1000000 / 11811 is about 84.67, which corresponds to 300 dpi.
        EXPECT_NEAR(1e6 / 11811, p.PixelX, 1e-9);
        EXPECT_NEAR(1e6 / 11811, p.PixelY, 1e-9);
        EXPECT_TRUE(DecodeJ2k(jp2, c.channels, c.precision, c.channels == 1 ? 1 : 3).Samples() == source.Samples());
    }
}

TEST_F(ImgLibCodecsTest, Jpeg2kLossyAndAlpha)
{
    TRaster source(64, 64, 3, 1);
    source.Fill(testing::SyntheticSamples(64, 64, 3, 255));
    const std::vector<uint8_t> lossless = EncodeJ2k(source, 8, 100);
    const std::vector<uint8_t> lossy = EncodeJ2k(source, 8, 80);
    // The file at quality 80 must be less than a third of the lossless one, which shows that the
    // quality value takes effect.
    EXPECT_LT(lossy.size() * 3, lossless.size());
    const TRaster decoded = DecodeJ2k(lossy, 3, 8, 3);
    EXPECT_LE(MaxDifference(source.Samples(), decoded.Samples()), 40);
    EXPECT_EQ(0, J2kProps(lossy).PixelX);  // no resolution given

    TRaster bgra(10, 10, 4, 1);
    bgra.Fill(testing::SyntheticSamples(10, 10, 4, 255));
    HGLOBAL block = nullptr;
    int size = 0;
    // Colour argument 1 is passed along with 4 channels, and the file is still expected to report
    // 7, colour with alpha.
    ASSERT_EQ(0, Jpeg2kCompress(bgra.Bytes.data(), bgra.Step, bgra.Size(), 4, 8, 1, 100, 0, 0, &block, &size));
    const std::vector<uint8_t> withAlpha = TakeBlock(block, size);
    EXPECT_EQ(7, J2kProps(withAlpha).Colour);
    EXPECT_TRUE(DecodeJ2k(withAlpha, 4, 8, 7).Samples() == bgra.Samples());
    // Gray output of a colour image.
    const TRaster gray = DecodeJ2k(lossless, 1, 8, 1);
    const double luma = 0.299 * source.Get(5, 5, 0) + 0.587 * source.Get(5, 5, 1) + 0.114 * source.Get(5, 5, 2);
    // The lossless file is used here, so the source pixel itself can serve for the expected luma,
    // with 1 left for rounding.
    EXPECT_NEAR(luma, gray.Get(5, 5, 0), 1);
}

// sYCC 4:2:0 files of the reference encoder, with even and odd origins, decode as
// opj_decompress decodes them (the first column and row of an odd origin have no chroma of their
// own; we take the nearest one).
// The coders start as many threads as the processors the calling thread may run on, within the
// limit a caller set: narrowed to one processor, or limited to one thread, the codec adds at most
// one worker while it codes (the machine's count would add one per processor). The threads are
// counted by a watcher while the image is coded.
TEST_F(ImgLibCodecsTest, Jpeg2kCodingThreadsFollowTheAffinityMaskAndTheLimit)
{
    // The mask as found is kept, so it can be put back after each case; the test may itself be
    // running under a restricted mask.
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(all), &all));
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor that is allowed, as processor 0 need not be in the mask.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // Linux lists each thread of the process as an entry in this directory. With the error code, a
    // failure to open it gives an empty range and a count of 0 instead of an exception.
    auto threads = [] {
        std::error_code ec;
        return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task", ec),
                                              std::filesystem::directory_iterator()));
    };
    // Large enough to keep the coders busy while the watcher, which sleeps 200 microseconds
    // between counts, takes its samples.
    TRaster source(1024, 768, 1, 2);
    source.Fill(testing::SyntheticSamples(1024, 768, 1, 4095, 3));
    struct Case {
        const char* name;
        bool narrowMask;
        int limit;
    };
    // Each case uses one of the two restrictions and leaves the other open, so neither can hide a
    // failure of the other.
    for (const Case& c : {Case{"one processor", true, 0}, Case{"limit of one thread", false, 1}}) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> done{false};
        std::atomic<int> most{0};
        std::thread watcher([&] {
            while (!done.load()) {
                // Loading and storing separately is enough, because the watcher is the one thread
                // that writes this value. The test reads it after the join.
                most.store(std::max(most.load(), threads()));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        // Counted after the watcher has started and before any coding, so threads that were
        // already there are not held against the codec.
        const int before = threads();  // with the watcher
        ImgLibSetCodecThreadLimit(c.limit);
        if (c.narrowMask) {
            // A mask of 0 as thread id means the calling thread. Threads started from here on
            // inherit the narrow mask, while the watcher, started earlier, keeps the full one and
            // can go on counting.
            ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
        }
        const std::vector<uint8_t> jp2 = EncodeJ2k(source, 12, 100);
        const TRaster decoded = DecodeJ2k(jp2, 1, 12, 1);
        // Mask and limit are put back before the results are judged, so the next case starts from
        // the normal state.
        ASSERT_EQ(0, sched_setaffinity(0, sizeof(all), &all));
        ImgLibSetCodecThreadLimit(0);
        done.store(true);
        watcher.join();
        EXPECT_TRUE(decoded.Samples() == source.Samples());
        // An allowance of one worker on top of the starting count. On a machine with 8 processors,
        // one worker per processor would exceed it.
        EXPECT_LE(most.load(), before + 1);
    }
    ImgLibSetCodecThreadLimit(3);
    // The limit caps the count and does not raise it: with 2 usable processors the answer is 2,
    // with 8 it is 3.
    EXPECT_EQ(std::min(3, UsableProcessorCount()), ImgLibCodecThreadCount());
    ImgLibSetCodecThreadLimit(0);
    // A limit of 0 lifts the cap, so the count follows the processors again.
    EXPECT_EQ(UsableProcessorCount(), ImgLibCodecThreadCount());
}

// The input is raw planar data, which gives full control over the chroma samples, and the
// reference tools make and decode the file. Our decoder is then compared pixel by pixel, without
// tolerance.
TEST_F(ImgLibCodecsTest, Jpeg2kReferenceSyccFiles)
{
    ASSERT_TRUE(testing::ToolExists("opj_compress"));
    const int width = 37, height = 23;
    for (const char* origin : {"0,0", "1,1"}) {
        SCOPED_TRACE(origin);
        const bool odd = origin[0] == '1';
        // The raw input holds ceil(size / 2) chroma samples whatever the origin.
        const int cw = (width + 1) / 2;
        // For 37 x 23 the chroma planes are 19 x 12, so the raw file has 851 + 2 * 228 = 1307
        // bytes.
        const int ch = (height + 1) / 2;
        std::vector<uint8_t> raw;
        for (int i = 0; i < width * height; ++i) raw.push_back(static_cast<uint8_t>((i * 7) % 251));
        for (int k = 0; k < 2; ++k) {
            // The two planes get separate ranges, 100 to 139 and 150 to 189, so exchanging them
            // would change the colours visibly.
            for (int i = 0; i < cw * ch; ++i) raw.push_back(static_cast<uint8_t>(100 + k * 50 + i % 40));
        }
        WriteBytes(dir_.File("in.raw"), raw.data(), raw.size());
        ASSERT_EQ(0, RunTool({"opj_compress", "-i", dir_.File("in.raw"), "-o", dir_.File("s.jp2"), "-F",
                              "37,23,3,8,u@1x1:2x2:2x2", "-n", "3", "-d", origin}));
        ASSERT_EQ(0, RunTool({"opj_decompress", "-i", dir_.File("s.jp2"), "-o", dir_.File("s.ppm")}));
        // opj_decompress has already converted to RGB for the PPM file, so this comparison covers
        // both the chroma upsampling and the colour conversion.
        const TPnm theirs = ReadPnm(dir_.File("s.ppm"));
        const std::vector<uint8_t> jp2 = ReadBytes(dir_.File("s.jp2"));
        const TJ2kProps p = J2kProps(jp2);
        EXPECT_EQ(width, p.Size.width);
        EXPECT_EQ(3, p.Channels);
        const TRaster ours = DecodeJ2k(jp2, 3, 8, 3);
        // With the odd origin the comparison starts at (1, 1), skipping the first row and column,
        // where the two decoders are meant to differ.
        for (int y = odd ? 1 : 0; y < height; ++y) {
            for (int x = odd ? 1 : 0; x < width; ++x) {
                // ASSERT stops at the first difference; with EXPECT one wrong formula could report
                // up to 37 * 23 * 3 = 2553 failures.
                for (int c = 0; c < 3; ++c) ASSERT_EQ(theirs.At(x, y, c), ours.Get(x, y, c)) << x << "," << y;
            }
        }
    }
}

TEST_F(ImgLibCodecsTest, Jpeg2kFailures)
{
    TRaster out(10, 10, 1, 1);
    // Begins with the markers of a raw codestream and its size segment, so it is recognized as
    // JPEG 2000 and fails when the header is read.
    const std::vector<uint8_t> garbage = {0xFF, 0x4F, 0xFF, 0x51, 1, 2, 3, 4, 5};
    int status = Jpeg2kDecompress(garbage.data(), static_cast<int>(garbage.size()), out.Bytes.data(), out.Step,
                                  out.Size(), 1, 8, 1);
    EXPECT_EQ(kCodecCorruptData, status);
    EXPECT_EQ(0u, std::string(JpegGetErrorStr(status)).find("Jpeg2kDecompress: failed to read the header"));

    TRaster source(10, 10, 1, 1);
    const std::vector<uint8_t> jp2 = EncodeJ2k(source, 8, 100);
    TRaster wrong(11, 10, 1, 1);
    EXPECT_EQ(kCodecSizeMismatch, Jpeg2kDecompress(jp2.data(), static_cast<int>(jp2.size()), wrong.Bytes.data(),
                                                   wrong.Step, wrong.Size(), 1, 8, 1));
    // A codestream claiming more than 2^31 pixels a side has no size the entries can give.
    std::vector<uint8_t> huge;
    // Looks for the box that holds the codestream: four length bytes, the type jp2c, then the
    // data. Copying from i + 8 leaves a bare codestream, without boxes that state a size of their
    // own.
    for (size_t i = 0; i + 8 < jp2.size(); ++i) {
        if (std::memcmp(&jp2[i + 4], "jp2c", 4) == 0) huge.assign(jp2.begin() + static_cast<std::ptrdiff_t>(i + 8), jp2.end());
    }
    for (size_t i = 0; i + 30 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0x51) {  // SIZ: Xsiz, Ysiz at 6, XTsiz, YTsiz at 22
            // Image and tile size are raised together, so the header still describes an image
            // covered by a single tile and the size is the one thing to object to.
            for (size_t at : {i + 6, i + 10, i + 22, i + 26}) {
                // Big-endian 0x80000010, that is 2147483648 + 16 = 2147483664, just beyond what a
                // signed 32-bit int can hold.
                const uint8_t side[4] = {0x80, 0, 0, 0x10};
                std::memcpy(&huge[at], side, 4);
            }
            break;
        }
    }
    IppiSize claimed{};
    status = Jpeg2kDecompressProps(huge.data(), static_cast<int>(huge.size()), &claimed, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    EXPECT_EQ(kCodecTooLarge, status);
    EXPECT_NE(std::string::npos, std::string(JpegGetErrorStr(status)).find("2147483664 x 2147483664")) << JpegGetErrorStr(status);
    // On refusal the size output must stay untouched and not receive the value wrapped to a
    // negative number.
    EXPECT_EQ(0, claimed.width);

    // Truncated: an error, never a hang.
    const std::vector<uint8_t> cut(jp2.begin(), jp2.begin() + static_cast<std::ptrdiff_t>(jp2.size() / 2));
    status = Jpeg2kDecompress(cut.data(), static_cast<int>(cut.size()), out.Bytes.data(), out.Step, out.Size(), 1, 8, 1);
    // A decode that succeeds on the shortened data is accepted as well as a refusal for corrupt
    // data; any other status fails the test.
    EXPECT_TRUE(status == 0 || status == kCodecCorruptData) << status;
    HGLOBAL block = nullptr;
    int size = 0;
    // The refusal concerns the combination of 3 channels and 12 bits, so the one-channel 8-bit
    // buffer is never meant to be read in that layout.
    EXPECT_EQ(kCodecUnsupported, Jpeg2kCompress(source.Bytes.data(), source.Step, source.Size(), 3, 12, 1, 100, 0, 0,
                                                &block, &size));
}

// ---- PNG ---------------------------------------------------------------------------------------

TEST_F(ImgLibCodecsTest, PngRoundTripsEveryFormat)
{
    struct Case {
        int channels, precision, colour, maxValue;
    };
    // PNG has no bit depth of 12, so the last case also checks that the file records the
    // significant bits and gives 12 back, not 16.
    for (const Case& c : {Case{1, 8, 1, 255}, Case{3, 8, 3, 255}, Case{4, 8, 7, 255}, Case{1, 16, 1, 65535},
                          Case{1, 12, 1, 4095}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.precision << " bits");
        TRaster source(29, 17, c.channels, c.precision > 8 ? 2 : 1);
        source.Fill(testing::SyntheticSamples(29, 17, c.channels, c.maxValue));
        HGLOBAL block = nullptr;
        int size = 0;
        // 3937 pixels per metre is 100 dpi. PNG stores whole pixels per metre, so the value is
        // expected back exactly.
        ASSERT_EQ(0, PngCompress(source.Bytes.data(), source.Step, source.Size(), c.channels, c.precision, c.colour, 100,
                                 3937, 3937, &block, &size));
        const std::vector<uint8_t> png = TakeBlock(block, size);
        IppiSize props{};
        int channels = 0, precision = 0, colour = 0, ppmX = 0, ppmY = 0;
        ASSERT_EQ(0, PngDecompressProps(png.data(), static_cast<int>(png.size()), &props, &channels, &precision, &colour,
                                        &ppmX, &ppmY));
        EXPECT_EQ(29, props.width);
        EXPECT_EQ(c.channels, channels);
        EXPECT_EQ(c.precision, precision);
        EXPECT_EQ(c.colour, colour);
        EXPECT_EQ(3937, ppmX);
        TRaster decoded(29, 17, c.channels, c.precision > 8 ? 2 : 1);
        ASSERT_EQ(0, PngDecompress(png.data(), static_cast<int>(png.size()), decoded.Bytes.data(), decoded.Step,
                                   decoded.Size(), c.channels, c.precision, c.colour));
        EXPECT_TRUE(source.Samples() == decoded.Samples());
    }
}

// A palette image and a gray image with alpha, written by libpng itself.
TEST_F(ImgLibCodecsTest, PngPaletteAndGrayAlphaFiles)
{
    // Builds the test files with libpng's simplified interface, so the decoder meets formats that
    // our encoder's round-trip test does not produce.
    auto write = [](png_uint_32 format, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& colormap,
                    int entries) {
        png_image image;
        // libpng requires the structure to be zeroed with the version set; leftover bytes would be
        // taken for pointers or flags.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 2;
        image.format = format;
        image.colormap_entries = static_cast<png_uint_32>(entries);
        png_alloc_size_t size = 0;
        // A first call without a buffer just computes the size needed; the second call does the
        // writing.
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, colormap.empty() ? nullptr : colormap.data());
        std::vector<uint8_t> out(size);
        EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                              colormap.empty() ? nullptr : colormap.data()));
        // libpng sets size to the number of bytes really written, so the vector is cut to that
        // length.
        out.resize(size);
        return out;
    };
    // Eight indices in two rows of four, then three RGB entries: 0 is red, 1 green and 2 blue. The
    // first row is therefore red, green, blue, green.
    const std::vector<uint8_t> palette = write(PNG_FORMAT_RGB_COLORMAP, {0, 1, 2, 1, 2, 1, 0, 0},
                                               {255, 0, 0, 0, 255, 0, 0, 0, 255}, 3);
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0;
    ASSERT_EQ(0, PngDecompressProps(palette.data(), static_cast<int>(palette.size()), &size, &channels, &precision,
                                    &colour, nullptr, nullptr));
    EXPECT_EQ(3, channels);
    EXPECT_EQ(8, precision);
    TRaster bgr(4, 2, 3, 1);
    ASSERT_EQ(0, PngDecompress(palette.data(), static_cast<int>(palette.size()), bgr.Bytes.data(), bgr.Step, bgr.Size(),
                               3, 8, 3));
    EXPECT_EQ(255, bgr.Get(0, 0, 0));  // red
    EXPECT_EQ(0, bgr.Get(0, 0, 1));
    EXPECT_EQ(255, bgr.Get(1, 0, 1));  // green
    EXPECT_EQ(255, bgr.Get(2, 0, 2));  // blue

    const std::vector<uint8_t> grayAlpha = write(PNG_FORMAT_GA, {10, 255, 20, 0, 30, 128, 40, 255, 50, 1, 60, 2, 70, 3, 80, 4}, {}, 0);
    ASSERT_EQ(0, PngDecompressProps(grayAlpha.data(), static_cast<int>(grayAlpha.size()), &size, &channels, &precision,
                                    &colour, nullptr, nullptr));
    EXPECT_EQ(1, channels);  // the alpha channel is dropped
    TRaster gray(4, 2, 1, 1);
    ASSERT_EQ(0, PngDecompress(grayAlpha.data(), static_cast<int>(grayAlpha.size()), gray.Bytes.data(), gray.Step,
                               gray.Size(), 1, 8, 1));
    EXPECT_EQ(10, gray.Get(0, 0, 0));
    // This pixel has an alpha of 4 and still comes back as 80: the alpha is dropped, not blended
    // in, which would have left the gray almost black.
    EXPECT_EQ(80, gray.Get(3, 1, 0));

    // Transparent palette entries expand to alpha: kept for 4 channels, dropped for 3 and 1.
    const std::vector<uint8_t> transparent = write(PNG_FORMAT_RGBA_COLORMAP, {0, 1, 2, 1, 2, 1, 0, 0},
                                                   {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, 3);
    ASSERT_EQ(0, PngDecompressProps(transparent.data(), static_cast<int>(transparent.size()), &size, &channels,
                                    &precision, &colour, nullptr, nullptr));
    // The header query reports 3 channels even with transparency in the palette; a caller who
    // wants the alpha has to ask for 4.
    EXPECT_EQ(3, channels);
    TRaster opaque(4, 2, 3, 1);
    ASSERT_EQ(0, PngDecompress(transparent.data(), static_cast<int>(transparent.size()), opaque.Bytes.data(),
                               opaque.Step, opaque.Size(), 3, 8, 3));
    EXPECT_EQ(255, opaque.Get(1, 0, 1));  // green
    // Four pixels of three bytes end at byte 11, so byte 12 is the first padding byte and must
    // still hold the initial 0xCD. A decoder expanding to four channels in place would have
    // overwritten it.
    EXPECT_EQ(0xCD, opaque.Bytes[12]);    // the row padding is not written
    TRaster withAlpha(4, 2, 4, 1);
    ASSERT_EQ(0, PngDecompress(transparent.data(), static_cast<int>(transparent.size()), withAlpha.Bytes.data(),
                               withAlpha.Step, withAlpha.Size(), 4, 8, 7));
    EXPECT_EQ(255, withAlpha.Get(0, 0, 3));
    EXPECT_EQ(128, withAlpha.Get(1, 0, 3));
    EXPECT_EQ(0, withAlpha.Get(2, 0, 3));
    // The palette entry is fully transparent, yet its colour must survive unchanged next to the
    // alpha of 0.
    EXPECT_EQ(255, withAlpha.Get(2, 0, 2));  // blue
    TRaster grayOfPalette(4, 2, 1, 1);
    ASSERT_EQ(0, PngDecompress(transparent.data(), static_cast<int>(transparent.size()), grayOfPalette.Bytes.data(),
                               grayOfPalette.Step, grayOfPalette.Size(), 1, 8, 1));

    // The closing IEND chunk takes 12 bytes, so removing 20 also cuts 8 bytes off the chunk before
    // it.
    const std::vector<uint8_t> cut(palette.begin(), palette.end() - 20);
    EXPECT_EQ(kCodecCorruptData, PngDecompress(cut.data(), static_cast<int>(cut.size()), bgr.Bytes.data(), bgr.Step,
                                               bgr.Size(), 3, 8, 3));
    // Ten bytes are enough to hold the 8-byte PNG signature, so the refusal comes from the content
    // and not from the length.
    const std::vector<uint8_t> notPng = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(kCodecCorruptData, PngDecompressProps(notPng.data(), 10, &size, &channels, &precision, &colour, nullptr,
                                                    nullptr));
}

}  // namespace
}  // namespace orbenta
