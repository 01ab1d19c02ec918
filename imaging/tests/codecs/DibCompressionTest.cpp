#include "imaging/codecs/DibCompression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/GlobalMem.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing::DibPixels;
using testing::MakeDib;
using testing::TBlockPtr;

// Smooth content (what lossy coders keep well) that tells top from bottom and left from right.
TBlockPtr Picture(int bits, int width = 48, int height = 32)
{
    return MakeDib(width, height, bits, [bits](int x, int row) -> uint32_t {
        // Gentle slopes that stay inside 0..255 for the default size.
        const uint32_t level = static_cast<uint32_t>(20 + 2 * x + 3 * row);
        if (bits == 8) return level;
        return level << 16 | static_cast<uint32_t>(200 - 2 * x) << 8 | static_cast<uint32_t>(60 + 4 * row);
    });
}

// The largest difference of any sample between two DIBs of the same size and kind.
int MaxSampleDifference(HGLOBAL a, HGLOBAL b)
{
    const std::vector<uint32_t> pa = DibPixels(a), pb = DibPixels(b);
    EXPECT_EQ(pa.size(), pb.size());
    int worst = 0;
    for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        for (int shift : {0, 8, 16}) {
            worst = std::max(worst, std::abs(static_cast<int>(pa[i] >> shift & 0xFF) - static_cast<int>(pb[i] >> shift & 0xFF)));
        }
    }
    return worst;
}

std::string ReportedFailure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.Message;
    }
    return "";
}

std::vector<uint8_t> BlockBytes(HGLOBAL block)
{
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(data, data + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// JPEG blocks are JFIF files that djpeg decodes to the DIB's picture, upright, with the density.
TEST(DibCompressionTest, JpegBlocksDecodeWithDjpeg)
{
    ASSERT_TRUE(testing::ToolExists("djpeg"));
    testing::TScratchDir dir;
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        TBlockPtr dib = Picture(bits);
        testing::SetResolution(dib.get(), 3937, 3937);  // 254 micrometres: 100 dpi
        size_t size = 0;
        TBlockPtr jpeg(CompressDibToJpeg(dib.get(), 95, size, ErrorModeRaise));
        ASSERT_TRUE(jpeg);
        const std::vector<uint8_t> bytes = BlockBytes(jpeg.get());
        ASSERT_EQ(size, bytes.size());
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(1, bytes[13]);  // JFIF density unit: dots per inch
        EXPECT_EQ(100, bytes[14] << 8 | bytes[15]);
        EXPECT_EQ(100, bytes[16] << 8 | bytes[17]);
        const std::string file = dir.File("image" + std::to_string(bits) + ".jpg");
        testing::WriteBytes(file, bytes.data(), bytes.size());
        const std::string decoded = dir.File("image" + std::to_string(bits) + ".pnm");
        ASSERT_EQ(0, testing::RunTool({"djpeg", "-pnm", "-outfile", decoded, file}));
        const testing::TPnm pnm = testing::ReadPnm(decoded);
        ASSERT_EQ(bits == 8 ? 1 : 3, pnm.Channels);
        const void* d = GlobalLock(dib.get());
        int worst = 0;
        for (int y = 0; y < pnm.Height; ++y) {
            for (int x = 0; x < pnm.Width; ++x) {
                const uint32_t c = testing::DibColourAt(d, x, pnm.Height - 1 - y);  // top row first
                for (int k = 0; k < pnm.Channels; ++k) {
                    const int want = bits == 8 ? static_cast<int>(c & 0xFF) : static_cast<int>(c >> (16 - 8 * k) & 0xFF);
                    worst = std::max(worst, std::abs(want - pnm.At(x, y, k)));
                }
            }
        }
        GlobalUnlock(dib.get());
        EXPECT_LE(worst, 6);
        // And back through the image data, the same DIB.
        TBlockPtr back(DecodeImageHandleToDib(jpeg.get(), size, ErrorModeRaise));
        ASSERT_TRUE(back);
        EXPECT_LE(MaxSampleDifference(dib.get(), back.get()), 6);
    }
    // Without a resolution: no density; 32-bit DIBs are refused.
    TBlockPtr plain = Picture(24);
    size_t size = 0;
    TBlockPtr jpeg(CompressDibToJpeg(plain.get(), 80, size, ErrorModeRaise));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(0, BlockBytes(jpeg.get())[13]);
    TBlockPtr deep = MakeDib(4, 4, 32, [](int, int) { return 0; });
    EXPECT_EQ("Fatal error: can't compress 32 bpp images.",
              ReportedFailure([&] { CompressDibToJpeg(deep.get(), 80, size, ErrorModeRaise); }));
    EXPECT_EQ(nullptr, CompressDibToJpeg(deep.get(), 80, size, ErrorModeSilent));
}

// JPEG rows of every combination of bits 3 and 13, judged by libjpeg's own tools: the JPEG the
// program stores for an image is the file djpeg shows upright (bit 13) or upside down (rows as they
// lie, bit 13 clear; an older row's upside-down rows count once more), and a file cjpeg coded is
// expanded by the same rule. The fixture has bright rows on top of a dark field.
TEST(DibCompressionTest, JpegRowsOfEveryFlagCombinationAgainstLibjpegTools)
{
    ASSERT_TRUE(testing::ToolExists("djpeg"));
    ASSERT_TRUE(testing::ToolExists("cjpeg"));
    testing::TScratchDir dir;
    constexpr int kWidth = 32, kHeight = 32, kBright = 8;
    // The picture at (x, y), y from the top.
    const auto picture = [](int, int y) -> uint32_t { return y < kBright ? 240 : 30; };
    const auto brightOnTop = [&](const testing::TPnm& pnm) {
        return pnm.Height == kHeight && pnm.At(kWidth / 2, 1, 0) > 200 && pnm.At(kWidth / 2, kHeight - 2, 0) < 80;
    };
    const auto brightAtBottom = [&](const testing::TPnm& pnm) {
        return pnm.Height == kHeight && pnm.At(kWidth / 2, 1, 0) < 80 && pnm.At(kWidth / 2, kHeight - 2, 0) > 200;
    };
    // The expanded DIB's top row (stored rows run bottom-up).
    const auto dibTop = [&](HGLOBAL dib) {
        return int(DibPixels(dib)[size_t(kWidth) * (kHeight - 1) + kWidth / 2] & 0xFF);
    };
    const struct {
        bool bit3, bit13;
        bool fileUpright;  // what djpeg shows of the image's JPEG
    } cases[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
        {false, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const uint32_t flags = (c.bit3 ? ImageFlagNormalRows : 0) | (c.bit13 ? ImageFlagJpegData : 0);
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << flags);
        const std::string name = dir.File("row" + std::to_string(++n));

        // Storing: the row's DIB (upside down for an older row) coded as the flags say.
        TBlockPtr dib = MakeDib(kWidth, kHeight, 8, [&](int x, int row) {
            return picture(x, c.bit3 ? kHeight - 1 - row : row);
        });
        size_t size = 0;
        TBlockPtr jpeg(CompressDibToStoredJpeg(dib.get(), 95, flags, size, ErrorModeRaise));
        ASSERT_TRUE(jpeg);
        const std::vector<uint8_t> bytes = BlockBytes(jpeg.get());
        testing::WriteBytes(name + ".jpg", bytes.data(), size);
        ASSERT_EQ(0, testing::RunTool({"djpeg", "-pnm", "-outfile", name + ".pnm", name + ".jpg"}));
        const testing::TPnm shown = testing::ReadPnm(name + ".pnm");
        EXPECT_TRUE(c.fileUpright ? brightOnTop(shown) : brightAtBottom(shown)) << "djpeg of the stored JPEG";
        HGLOBAL expanded = nullptr;
        size_t expandedSize = 0;
        ASSERT_TRUE(
            GetExpandedDib(flags, jpeg.get(), size, expandedSize, StoredFormatJpeg, expanded, true, ErrorModeRaise));
        TBlockPtr back(expanded);
        EXPECT_GT(dibTop(back.get()), 200) << "the stored JPEG expands upright";

        // Reading: a file cjpeg coded from the upright picture.
        std::vector<uint16_t> samples;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) samples.push_back(uint16_t(picture(x, y)));
        testing::WritePnm(name + "-in.pgm", kWidth, kHeight, 1, 255, samples);
        ASSERT_EQ(0, testing::RunTool({"cjpeg", "-quality", "95", "-outfile", name + "-in.jpg", name + "-in.pgm"}));
        const std::vector<uint8_t> file = testing::ReadBytes(name + "-in.jpg");
        TBlockPtr row(GlobalAlloc(GMEM_MOVEABLE, file.size()));
        std::memcpy(GlobalLock(row.get()), file.data(), file.size());
        GlobalUnlock(row.get());
        ASSERT_TRUE(GetExpandedDib(flags, row.get(), file.size(), expandedSize, StoredFormatJpeg, expanded, true,
                                   ErrorModeRaise));
        TBlockPtr read(expanded);
        EXPECT_EQ(c.fileUpright, dibTop(read.get()) > 200) << "an upright file is expanded as the flags say";
    }
}

// Quality layers as opj_dump reads them from the codestream header.
int LayersOf(const std::string& dump)
{
    const size_t at = dump.find("numlayers=");
    return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + 10);
}

TEST(DibCompressionTest, Jpeg2000LayersAndLosslessRoundTrip)
{
    ASSERT_TRUE(testing::ToolExists("opj_dump"));
    testing::TScratchDir dir;
    struct Case {
        int bits;
        int quality;
        int layers;
    };
    for (const Case& c : {Case{24, 90, 3}, Case{8, 90, 1}, Case{24, 100, 1}, Case{8, 100, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, quality " << c.quality);
        TBlockPtr dib = Picture(c.bits);
        size_t size = 0;
        TBlockPtr j2k(CompressDibToJpeg2000(dib.get(), c.quality, size, ErrorModeRaise));
        ASSERT_TRUE(j2k);
        const std::vector<uint8_t> bytes = BlockBytes(j2k.get());
        ASSERT_EQ(size, bytes.size());
        EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x4F}), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2));  // SOC
        const std::string file = dir.File("image.j2k");
        testing::WriteBytes(file, bytes.data(), bytes.size());
        const std::string dump = testing::ToolOutput({"opj_dump", "-i", file});
        EXPECT_EQ(c.layers, LayersOf(dump)) << dump;
        TBlockPtr back(DecompressJpeg2000ToDib(j2k.get(), size, ErrorModeRaise));
        ASSERT_TRUE(back);
        EXPECT_EQ(static_cast<size_t>(DibHandleTotalSize(back.get())), size);
        if (c.quality == 100) {
            EXPECT_EQ(DibPixels(dib.get()), DibPixels(back.get()));
        } else {
            EXPECT_LE(MaxSampleDifference(dib.get(), back.get()), 24);  // rate 10:1
        }
        // Upright: opj_decompress shows the DIB's top row first.
        const std::string decoded = dir.File(c.bits == 8 ? "image.pgm" : "image.ppm");
        ASSERT_EQ(0, testing::RunTool({"opj_decompress", "-i", file, "-o", decoded}));
        const testing::TPnm pnm = testing::ReadPnm(decoded);
        const void* d = GlobalLock(dib.get());
        EXPECT_NEAR(static_cast<int>(testing::DibColourAt(d, 0, pnm.Height - 1) >> 16 & 0xFF), pnm.At(0, 0, 0), 12);
        GlobalUnlock(dib.get());
    }
    // An image smaller than six resolution levels need.
    TBlockPtr small = Picture(24, 5, 3);
    size_t size = 0;
    TBlockPtr smallJ2k(CompressDibToJpeg2000(small.get(), 100, size, ErrorModeRaise));
    ASSERT_TRUE(smallJ2k);
    TBlockPtr smallBack(DecompressJpeg2000ToDib(smallJ2k.get(), size, ErrorModeRaise));
    EXPECT_EQ(DibPixels(small.get()), DibPixels(smallBack.get()));
}

TEST(DibCompressionTest, Jpeg2000Refusals)
{
    size_t size = 0;
    TBlockPtr deep = MakeDib(8, 8, 32, [](int, int) { return 0; });
    const std::string compress = ReportedFailure([&] { CompressDibToJpeg2000(deep.get(), 90, size, ErrorModeRaise); });
    EXPECT_EQ(0u, compress.find("Error compressing JPEG2000 image.\r\n\r\nRaw image format not supported")) << compress;

    // A 12-bit gray codestream cannot become a DIB.
    ASSERT_TRUE(testing::ToolExists("opj_compress"));
    testing::TScratchDir dir;
    std::vector<uint16_t> samples(64 * 64);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(i * 13 % 4096);
    testing::WritePnm(dir.File("gray12.pgm"), 64, 64, 1, 4095, samples);
    ASSERT_EQ(0, testing::RunTool({"opj_compress", "-i", dir.File("gray12.pgm"), "-o", dir.File("gray12.j2k")}));
    const std::vector<uint8_t> bytes = testing::ReadBytes(dir.File("gray12.j2k"));
    HGLOBAL block = nullptr;
    BufferToGlobalMem(bytes.data(), bytes.size(), block);
    TBlockPtr j2k(block);
    const std::string decompress = ReportedFailure([&] { DecompressJpeg2000ToDib(j2k.get(), size, ErrorModeRaise); });
    EXPECT_EQ("Error decompressing JPEG2000 image.\r\n\r\nFor gray level images 12 bitsperchannel is not supported",
              decompress);
    TBlockPtr empty(GlobalAlloc(GHND, 0));
    EXPECT_EQ(nullptr, DecompressJpeg2000ToDib(empty.get(), size, ErrorModeRaise));
}

TEST(DibCompressionTest, ZipRoundTripAndDamage)
{
    TBlockPtr dib = Picture(24);
    size_t zipped = 0;
    TBlockPtr zip(ZipDibHandle(dib.get(), 0, zipped, ErrorModeRaise));
    ASSERT_TRUE(zip);
    const std::vector<uint8_t> bytes = BlockBytes(zip.get());
    EXPECT_EQ(0x78, bytes[0]);
    EXPECT_EQ(0xDA, bytes[1]);  // level 9
    size_t size = 0;
    TBlockPtr back(UnzipDibHandle(zip.get(), zipped, size, ErrorModeRaise));
    ASSERT_TRUE(back);
    EXPECT_EQ(BlockBytes(dib.get()), BlockBytes(back.get()));

    // Cut short, one bit flipped in the data or the checksum, or more bytes asked than there are.
    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t count;
    };
    std::vector<uint8_t> flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x10;
    std::vector<uint8_t> badSum = bytes;
    badSum.back() ^= 0x01;
    const Damage cases[] = {
        {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.end() - 9), 0},
        {"bit flipped", flipped, 0},
        {"checksum", badSum, 0},
        {"count beyond the block", bytes, bytes.size() + 1},
        {"no bitmap inside", std::vector<uint8_t>{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 0},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        HGLOBAL block = nullptr;
        BufferToGlobalMem(d.bytes.data(), d.bytes.size(), block);
        TBlockPtr damaged(block);
        EXPECT_EQ("Error UNZIPPING image",
                  ReportedFailure([&] { UnzipDibHandle(damaged.get(), d.count, size, ErrorModeRaise); }));
        EXPECT_EQ(nullptr, UnzipDibHandle(damaged.get(), d.count, size, ErrorModeSilent));
    }
    EXPECT_EQ("Error ZIPPING image", ReportedFailure([&] { ZipDibHandle(dib.get(), 1u << 30, size, ErrorModeRaise); }));
}

TEST(DibCompressionTest, GrayJpegContentIsMadeGrayWithoutRecompression)
{
    TBlockPtr grayContent = MakeDib(32, 16, 24, [](int x, int) { return 0x010101u * static_cast<uint32_t>(x * 7); });
    TBlockPtr colourContent = Picture(24);
    TBlockPtr grayFile = Picture(8);
    size_t size = 0;
    TBlockPtr grayJpeg(CompressDibToJpeg(grayContent.get(), 95, size, ErrorModeRaise));
    TBlockPtr colourJpeg(CompressDibToJpeg(colourContent.get(), 95, size, ErrorModeRaise));
    TBlockPtr eightBitJpeg(CompressDibToJpeg(grayFile.get(), 95, size, ErrorModeRaise));
    EXPECT_TRUE(IsImageHandleGray(grayJpeg.get()));
    EXPECT_FALSE(IsImageHandleGray(colourJpeg.get()));
    EXPECT_FALSE(IsImageHandleGray(eightBitJpeg.get()));  // already a gray file: it has a colour table
    HGLOBAL block = grayJpeg.release();
    ASSERT_TRUE(JpegTransformInPlace(block, size));
    grayJpeg.reset(block);
    EXPECT_EQ(GlobalSize(block), size);
    TBlockPtr decoded(DecodeImageHandleToDib(grayJpeg.get(), size, ErrorModeRaise));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(8, testing::DibHeaderOf(decoded.get()).biBitCount);
    TBlockPtr notJpeg = MakeDib(4, 4, 8, [](int, int) { return 0; });
    block = notJpeg.get();
    EXPECT_FALSE(JpegTransformInPlace(block, size));
    EXPECT_EQ(notJpeg.get(), block);
}

// Store, then expand: for every stored kind and every combination of bits 3 and 13 the expanded
// DIB is the source again. The storing side writes the picture as the flags describe it: bit 3
// clear means the stored DIB is upside down; a JPEG is coded from it as bit 13 says.
TEST(DibCompressionTest, StoreAndExpandKeepTheOrientation)
{
    testing::TProgramVersionScope version;
    struct Kind {
        int32_t code;
        int bits;
        int tolerance;
    };
    for (const Kind& kind : {Kind{0, 24, 0}, Kind{2, 8, 0}, Kind{1, 24, 8}, Kind{1, 8, 6}, Kind{3, 24, 0},
                             Kind{4, 24, 0}, Kind{6, 8, 0}}) {
        for (uint32_t flags : {0u, 0x8u, 0x2000u, 0x2008u}) {
            SCOPED_TRACE(::testing::Message() << "format " << kind.code << ", " << kind.bits << " bits, flags 0x"
                                              << std::hex << flags);
            TBlockPtr source = Picture(kind.bits);
            const bool legacyRows = (flags & 0x8) == 0;
            TBlockPtr stored(CopyDibHandle(source.get()));
            if (legacyRows) DibFlipVertical(stored.get());
            size_t size = GlobalSize(stored.get());
            switch (kind.code) {
            case 1: stored.reset(CompressDibToStoredJpeg(stored.get(), 97, flags, size, ErrorModeRaise)); break;
            case 3: stored.reset(ZipDibHandle(stored.get(), 0, size, ErrorModeRaise)); break;
            case 4:
            case 6: stored.reset(CompressDibToJpeg2000(stored.get(), 100, size, ErrorModeRaise)); break;
            default: break;
            }
            ASSERT_TRUE(stored);
            HGLOBAL dib = nullptr;
            size_t dibSize = 0;
            ASSERT_TRUE(GetExpandedDib(flags, stored.get(), size, dibSize, kind.code, dib, true, ErrorModeRaise));
            TBlockPtr expanded(dib);
            EXPECT_NE(stored.get(), dib);
            EXPECT_EQ(static_cast<size_t>(DibHandleTotalSize(dib)), dibSize);
            EXPECT_LE(MaxSampleDifference(source.get(), expanded.get()), kind.tolerance);
        }
    }
    // Without the copy flag a DIB block is expanded in place; unknown codes are refused.
    TBlockPtr source = Picture(8);
    const std::vector<uint32_t> before = DibPixels(source.get());
    HGLOBAL dib = nullptr;
    size_t dibSize = 0;
    ASSERT_TRUE(GetExpandedDib(0, source.get(), 77, dibSize, 0, dib, false, ErrorModeRaise));
    EXPECT_EQ(source.get(), dib);
    EXPECT_EQ(77u, dibSize);
    EXPECT_NE(before, DibPixels(source.get()));  // bit 3 clear: turned in place
    EXPECT_EQ("GetExpandedDib: Unexpected error: unknown image file Format!",
              ReportedFailure([&] { GetExpandedDib(8, source.get(), 0, dibSize, 5, dib, true, ErrorModeRaise); }));
    EXPECT_FALSE(GetExpandedDib(8, source.get(), 0, dibSize, 5, dib, true, ErrorModeSilent));
    EXPECT_EQ(nullptr, dib);
    EXPECT_FALSE(GetExpandedDib(8, nullptr, 0, dibSize, 0, dib, true, ErrorModeSilent));
}

}  // namespace
}  // namespace orbenta
