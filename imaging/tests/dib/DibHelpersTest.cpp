/*
 * Checks the basic DIB arithmetic (row, table and total sizes), the making and locking of DIB
 * blocks, gray and colour tables, row copying, size fitting and the Gaussian blur, and finally a
 * stream over fixed memory. Functions that take a pointer mostly get packed DIBs in byte vectors
 * from InfoDib and CoreDib, while those that take a handle get global memory blocks. Many expected
 * values are written out as numbers, so they do not depend on the helpers under test. Damaged
 * headers matter as much as good ones: a size stated in a header must not lead beyond the block.
 */
#include "imaging/dib/DibHelpers.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/codecs/MemoryPointerStream.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// A packed DIB in ordinary memory: header, colour table, rows.
std::vector<uint8_t> InfoDib(int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed = 0,
                             uint32_t sizeImage = 0, uint32_t compression = BI_RGB)
{
    // Zeroed first, so the fields not set below, such as the resolution, read as 0.
    TBitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = compression;
    h.biSizeImage = sizeImage;
    h.biClrUsed = clrUsed;
    // The buffer has a fixed size, whatever the header claims, and is larger than the DIBs
    // measured here. Its zeros also serve as a black colour table.
    std::vector<uint8_t> dib(4096, 0);
    std::memcpy(dib.data(), &h, sizeof(h));
    return dib;
}

std::vector<uint8_t> CoreDib(uint16_t width, uint16_t height, uint16_t bitCount)
{
    // A core header is 12 bytes long, with 16-bit sides and no fields for compression, image size
    // or colour count, so those have to follow from the bit count.
    TBitmapCoreHeader h{12, width, height, 1, bitCount};
    std::vector<uint8_t> dib(4096, 0);
    std::memcpy(dib.data(), &h, sizeof(h));
    return dib;
}

TEST(DibHelpersTest, WidthBytesPadsRowsToFourBytes)
{
    struct Case {
        int64_t bits;
        int64_t bytes;
    };
    // 33 bits need a second group of 32, hence 8 bytes, and three 24-bit pixels take 72 bits,
    // hence 12 bytes. The last case has 2400000000 bits, more than a 32-bit integer holds, so the
    // calculation must stay in 64 bits.
    for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{24, 4}, Case{32, 4}, Case{33, 8}, Case{24 * 3, 12},
                          Case{int64_t{24} * 100000000, 300000000}}) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(c.bytes, DibWidthBytes(c.bits));
    }
}

// Every measure of a DIB in one table: header kind, colour count, table and total sizes.
TEST(DibHelpersTest, MeasuresOfInfoAndCoreHeaders)
{
    // The expected values build on each other: header and table give the offset of the pixels, and
    // adding the image size gives the total.
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
        bool core;
        int32_t numColors;
        int64_t paletteSize;
        int64_t headerAndPalette;
        int64_t rowBytes;
        int64_t imageSize;
        int64_t totalSize;
        int32_t samples;
    };
    // For 8 bits with 16 colours used, the table takes 16 x 4 = 64 bytes, the pixels start at 104,
    // three rows of 8 bytes make 24, and the total is 128. A stated image size wins over the
    // calculated one: 100 instead of 24. Bit fields add 12 bytes of masks to the header without
    // counting as a table, and core tables have 3 bytes per entry, so 256 entries take 768.
    const Case cases[] = {
        {"24-bit 3x2 without image size", InfoDib(3, 2, 24), false, 0, 0, 40, 12, 24, 64, 3},
        {"24-bit with image size", InfoDib(3, 2, 24, 0, 100), false, 0, 0, 40, 12, 100, 140, 3},
        {"8-bit natural table", InfoDib(5, 3, 8), false, 256, 1024, 1064, 8, 24, 1088, 1},
        {"8-bit with 16 colours used", InfoDib(5, 3, 8, 16), false, 16, 64, 104, 8, 24, 128, 1},
        {"4-bit", InfoDib(9, 2, 4), false, 16, 64, 104, 8, 16, 120, 1},
        {"1-bit", InfoDib(33, 2, 1), false, 2, 8, 48, 8, 16, 64, 1},
        {"16-bit no table", InfoDib(3, 4, 16), false, 0, 0, 40, 8, 32, 72, 3},
        {"32-bit bit fields", InfoDib(2, 2, 32, 0, 0, BI_BITFIELDS), false, 0, 0, 52, 8, 16, 68, 3},
        {"top-down 24-bit", InfoDib(3, -2, 24), false, 0, 0, 40, 12, 24, 64, 3},
        {"core 8-bit", CoreDib(5, 3, 8), true, 256, 768, 780, 8, 24, 804, 1},
        {"core 24-bit", CoreDib(3, 2, 24), true, 0, 0, 12, 12, 24, 36, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const void* dib = c.dib.data();
        EXPECT_EQ(c.core, DibIsCoreHeader(dib));
        EXPECT_EQ(c.numColors, DibNumColors(dib));
        EXPECT_EQ(c.paletteSize, DibPaletteSize(dib));
        EXPECT_EQ(c.headerAndPalette, DibHeaderAndPaletteSize(dib));
        EXPECT_EQ(static_cast<const uint8_t*>(dib) + c.headerAndPalette, DibGetBits(dib));
        EXPECT_EQ(c.rowBytes, DibRowBytes(dib));
        EXPECT_EQ(c.imageSize, DibImageSize(dib));
        EXPECT_EQ(c.totalSize, DibTotalSize(dib));
        EXPECT_EQ(c.samples, DibSamplesPerPixel(dib));
        // The answer is 8 for each of these headers, the 16-bit one included.
        EXPECT_EQ(8, DibMaxBitCount(dib));
    }
    // A negative height marks a top-down DIB; the size reports its magnitude. The temporary vector
    // lives until the end of the statement, so the pointer stays good during the call.
    EXPECT_EQ((TDibSize{3, 2}), DibGetSize(InfoDib(3, -2, 24).data()));
    const std::vector<uint8_t> core = CoreDib(1, 1, 8);
    EXPECT_EQ(core.data() + 12, DibGetPalette(static_cast<const void*>(core.data())));
}

TEST(DibHelpersTest, CreateHandleRefusesEmptyAndHugeSizes)
{
    struct Case {
        int32_t width, height, bitCount;
    };
    // Negative heights, accepted when measuring, are refused when creating. The last case would
    // need 3 x 2^60 bytes.
    for (const Case& c : {Case{0, 10, 8}, Case{10, 0, 8}, Case{-1, 10, 24}, Case{10, -5, 24}, Case{10, 10, 0},
                          Case{1 << 30, 1 << 30, 24}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bitCount);
        // Starts at 99 so that the check below proves a refusal sets the size to 0.
        size_t size = 99;
        EXPECT_EQ(nullptr, DibCreateHandle(c.width, c.height, c.bitCount, 0, size));
        EXPECT_EQ(0u, size);
    }
}

TEST(DibHelpersTest, LockedDibRefusesSizesBeyondTheBlock)
{
    // Width and height whose rows times height overflow 64 bits must not pass for a small DIB.
    struct Case {
        int32_t width, height;
        bool fits;
    };
    // Four rows of 12 bytes fill the block exactly, and a fifth does not fit. In the third case a
    // row is about 5.8 x 10^9 bytes, and times the height that is about 1.1 x 10^19, above the
    // signed 64-bit limit of about 9.2 x 10^18. INT32_MIN also has no positive counterpart in 32
    // bits.
    for (const Case c : {Case{4, 4, true}, Case{4, 5, false}, Case{1919891278, 1953391970, false},
                         Case{INT32_MAX, INT32_MIN, false}}) {
        SCOPED_TRACE(c.width);
        HGLOBAL block = GlobalAlloc(GHND, 40 + 12 * 4);
        TBitmapInfoHeader header{};
        DibInitHeader(header, 4, 4, 0, 24);
        header.biWidth = c.width;
        header.biHeight = c.height;
        std::memcpy(GlobalLock(block), &header, sizeof(header));
        GlobalUnlock(block);
        {
            // The inner scope ends the lock before the block is freed.
            const TLockedDib locked(block);
            EXPECT_EQ(c.fits, static_cast<bool>(locked));
        }
        GlobalFree(block);
    }
}

TEST(DibHelpersTest, LockedDibRefusesHeaderSizesThatOverlapTheColourTable)
{
    // Below an info header's size (and not a core header's) the table would start inside the
    // header, or at the first byte for a size of 0.
    for (const auto& [headerSize, fits] : {std::pair{0u, false}, {20u, false}, {39u, false}, {40u, true}}) {
        SCOPED_TRACE(headerSize);
        // The block holds a 40-byte header, 256 table entries and the rows exactly, so the stated
        // header size alone decides between the cases.
        HGLOBAL block = GlobalAlloc(GHND, 40 + 256 * 4 + 4 * 4);
        TBitmapInfoHeader header{};
        DibInitHeader(header, 4, 4, 0, 8);
        header.biSize = headerSize;
        std::memcpy(GlobalLock(block), &header, sizeof(header));
        GlobalUnlock(block);
        {
            const TLockedDib locked(block);
            EXPECT_EQ(fits, static_cast<bool>(locked));
        }
        GlobalFree(block);
    }
}

TEST(DibHelpersTest, CreateHandleWritesHeaderAndZeroTable)
{
    size_t size = 0;
    HGLOBAL block = DibCreateHandle(7, 3, 8, 1000, size);
    ASSERT_NE(nullptr, block);
    // A 40-byte header, 256 entries of 4 bytes and three rows of 7 pixels padded to 8 bytes make
    // 1088.
    EXPECT_EQ(40u + 1024 + 8 * 3, size);
    EXPECT_EQ(size, GlobalSize(block));
    const auto* h = static_cast<const TBitmapInfoHeader*>(GlobalLock(block));
    EXPECT_EQ(40u, h->biSize);
    EXPECT_EQ(7, h->biWidth);
    EXPECT_EQ(3, h->biHeight);
    EXPECT_EQ(1, h->biPlanes);
    EXPECT_EQ(8, h->biBitCount);
    EXPECT_EQ(BI_RGB, h->biCompression);
    EXPECT_EQ(24u, h->biSizeImage);
    EXPECT_EQ(256u, h->biClrUsed);  // the smaller of 1000 and the natural count
    const auto* table = static_cast<const uint8_t*>(DibGetPalette(h));
    EXPECT_EQ(std::vector<uint8_t>(1024, 0), std::vector<uint8_t>(table, table + 1024));
    GlobalUnlock(block);
    // The handle versions take the block itself, so they can be called after the unlock above.
    EXPECT_EQ(static_cast<int64_t>(size), DibHandleTotalSize(block));
    EXPECT_EQ(256, DibHandleNumColors(block));
    EXPECT_EQ(8, DibHandleBitCount(block));
    GlobalFree(block);
}

TEST(DibHelpersTest, GrayHandleHasRampRoundedHalfToEven)
{
    size_t size = 0;
    HGLOBAL block = DibCreateGrayHandle(4, 4, 4, size);
    ASSERT_NE(nullptr, block);
    const void* dib = GlobalLock(block);
    ASSERT_EQ(16, DibNumColors(dib));
    const auto* q = static_cast<const TRGBQuad*>(DibGetPalette(dib));
    // Sixteen entries divide 255 into 15 steps of exactly 17, so this table involves no rounding.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(17 * i, q[i].rgbBlue);
        EXPECT_EQ(17 * i, q[i].rgbGreen);
        EXPECT_EQ(17 * i, q[i].rgbRed);
        EXPECT_EQ(0, q[i].rgbReserved);
    }
    EXPECT_TRUE(DibHasGrayPalette(dib, 0));
    GlobalUnlock(block);
    EXPECT_FALSE(DibHandleHasColourPalette(block));  // 4 bits: not an 8-bit DIB anyway
    GlobalFree(block);

    // 255 / 5 x i = 0, 51, 102, ...; with 6 entries the halves decide nothing, with 3 entries
    // 127.5 rounds to the even 128.
    std::vector<uint8_t> dib3 = InfoDib(1, 1, 8, 3);
    // The ramp spans the colour count of the header, here 3, and not the 256 entries that 8 bits
    // allow.
    DibSetGrayPalette(dib3.data());
    const auto* q3 = reinterpret_cast<const TRGBQuad*>(dib3.data() + 40);
    EXPECT_EQ(0, q3[0].rgbRed);
    EXPECT_EQ(128, q3[1].rgbRed);
    EXPECT_EQ(255, q3[2].rgbRed);
}

TEST(DibHelpersTest, ColourPaletteDetection)
{
    size_t size = 0;
    HGLOBAL block = DibCreateGrayHandle(2, 2, 8, size);
    ASSERT_NE(nullptr, block);
    EXPECT_FALSE(DibHandleHasColourPalette(block));
    auto* dib = GlobalLock(block);
    auto* q = static_cast<TRGBQuad*>(DibGetPalette(dib));
    // TRGBQuad stores blue first, so red is the channel that is one higher. That difference of 1
    // is refused at tolerance 0 and accepted at tolerance 1.
    q[200] = TRGBQuad{10, 10, 11, 0};
    EXPECT_FALSE(DibHasGrayPalette(dib, 0));
    EXPECT_TRUE(DibHasGrayPalette(dib, 1));
    GlobalUnlock(block);
    // The handle version has no tolerance argument and already counts a difference of 1 as colour.
    EXPECT_TRUE(DibHandleHasColourPalette(block));
    GlobalFree(block);

    // Without a table the answer is no even at tolerance 255, which any entry would meet.
    EXPECT_FALSE(DibHasGrayPalette(InfoDib(2, 2, 24).data(), 255));  // no table
    EXPECT_FALSE(DibHandleHasColourPalette(nullptr));

    // A block whose header claims more colours than it holds is scanned only as far as it goes;
    // a block too small for its header is no DIB.
    HGLOBAL damaged = DibCreateGrayHandle(2, 2, 8, size);
    ASSERT_NE(nullptr, damaged);
    // A million entries would take 4000000 bytes, while the block has 40 + 1024 + 8 = 1072.
    static_cast<TBitmapInfoHeader*>(GlobalLock(damaged))->biClrUsed = 1000000;
    GlobalUnlock(damaged);
    EXPECT_FALSE(DibHandleHasColourPalette(damaged));
    GlobalFree(damaged);
    // The header size field fits into these 20 bytes, but the 40-byte header it announces does
    // not.
    HGLOBAL tiny = GlobalAlloc(GHND, 20);
    const uint32_t infoSize = 40;
    std::memcpy(GlobalLock(tiny), &infoSize, sizeof(infoSize));
    GlobalUnlock(tiny);
    EXPECT_FALSE(DibHandleHasColourPalette(tiny));
    EXPECT_EQ(0, DibHandleTotalSize(tiny));
    GlobalFree(tiny);
}

TEST(DibHelpersTest, GrayScaleTrustsAnEightBitHeaderWithoutColourCount)
{
    // 8 bits and no colour count: gray without looking at the (here coloured) table.
    std::vector<uint8_t> dib = InfoDib(2, 2, 8);
    // Entry 5 becomes pure red, so a look at the table would give the opposite answer.
    reinterpret_cast<TRGBQuad*>(dib.data() + 40)[5] = TRGBQuad{0, 0, 255, 0};
    EXPECT_TRUE(DibIsGrayScale(dib.data(), 0));
    // With a count, the table decides.
    std::vector<uint8_t> counted = InfoDib(2, 2, 8, 256);
    reinterpret_cast<TRGBQuad*>(counted.data() + 40)[5] = TRGBQuad{0, 0, 255, 0};
    EXPECT_FALSE(DibIsGrayScale(counted.data(), 0));
    reinterpret_cast<TRGBQuad*>(counted.data() + 40)[5] = TRGBQuad{7, 7, 7, 0};
    EXPECT_TRUE(DibIsGrayScale(counted.data(), 0));
    // Other depths: the table, and no table is no gray.
    std::vector<uint8_t> bw = InfoDib(2, 2, 1);
    // Entry 0 is already black from the zeroed buffer, so setting entry 1 to white completes a
    // gray table.
    reinterpret_cast<TRGBQuad*>(bw.data() + 40)[1] = TRGBQuad{255, 255, 255, 0};
    EXPECT_TRUE(DibIsGrayScale(bw.data(), 0));
    EXPECT_FALSE(DibIsGrayScale(InfoDib(2, 2, 24).data(), 0));
}

TEST(DibHelpersTest, CoreHeaderTablesHaveThreeByteEntries)
{
    std::vector<uint8_t> dib = CoreDib(2, 2, 1);
    DibSetGrayPalette(dib.data());
    // Two entries of 3 bytes follow the 12-byte header directly. Steps of 4 bytes, as in an info
    // header's table, would put the second entry in the wrong place.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255, 255, 255}), std::vector<uint8_t>(dib.begin() + 12, dib.begin() + 18));
    EXPECT_TRUE(DibHasGrayPalette(dib.data(), 0));
    // The count may exceed the table: both entries are inverted for a count of 100.
    DibInvertPalette(dib.data(), 100);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 0, 0, 0}), std::vector<uint8_t>(dib.begin() + 12, dib.begin() + 18));
    const auto palette = DibCreatePalette(dib.data());
    ASSERT_NE(nullptr, palette);
    ASSERT_EQ(2u, palette->palPalEntry.size());
    // The palette is read after the inversion, so entry 0 is now white and entry 1 black.
    EXPECT_EQ(255, palette->palPalEntry[0].peRed);
    EXPECT_EQ(0, palette->palPalEntry[1].peBlue);
}

TEST(DibHelpersTest, InvertAndLogicalPalette)
{
    std::vector<uint8_t> dib = InfoDib(2, 2, 8, 3);
    auto* q = reinterpret_cast<TRGBQuad*>(dib.data() + 40);
    // The order is blue, green, red, reserved. Inverting takes each colour from 255, so 1, 2, 3
    // become 254, 253, 252, while the reserved byte keeps its 77.
    q[0] = {1, 2, 3, 77};
    q[1] = {10, 20, 30, 0};
    q[2] = {100, 110, 120, 0};
    DibInvertPalette(dib.data(), 2);
    EXPECT_EQ(254, q[0].rgbBlue);
    EXPECT_EQ(253, q[0].rgbGreen);
    EXPECT_EQ(252, q[0].rgbRed);
    EXPECT_EQ(77, q[0].rgbReserved);
    EXPECT_EQ(225, q[1].rgbRed);
    EXPECT_EQ(120, q[2].rgbRed);  // beyond Count: unchanged

    const auto palette = DibCreatePalette(dib.data());
    ASSERT_NE(nullptr, palette);
    EXPECT_EQ(0x300, palette->palVersion);
    ASSERT_EQ(3u, palette->palPalEntry.size());
    // The logical palette stores red first, so the blue, green, red values 100, 110, 120 come out
    // in the opposite order. Entry 2 was not inverted above.
    EXPECT_EQ(120, palette->palPalEntry[2].peRed);
    EXPECT_EQ(110, palette->palPalEntry[2].peGreen);
    EXPECT_EQ(100, palette->palPalEntry[2].peBlue);
    EXPECT_EQ(0, palette->palPalEntry[2].peFlags);
    EXPECT_EQ(nullptr, DibCreatePalette(InfoDib(2, 2, 24).data()));
}

TEST(DibHelpersTest, FlipVerticalTurnsRowsOfAnyBitCount)
{
    for (int32_t bitCount : {1, 8, 16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        size_t size = 0;
        HGLOBAL block = DibCreateHandle(5, 3, bitCount, 0, size);
        ASSERT_NE(nullptr, block);
        auto* dib = GlobalLock(block);
        const int64_t row = DibRowBytes(dib);
        auto* bits = static_cast<uint8_t*>(DibGetBits(dib));
        // Each row, padding included, is filled with its own letter, so the checks below can tell
        // where whole rows went.
        for (int y = 0; y < 3; ++y) std::memset(bits + y * row, 'a' + y, static_cast<size_t>(row));
        // The block is still locked here, which keeps the pointers taken above valid for the
        // checks.
        DibFlipVertical(block);
        EXPECT_EQ('c', bits[0]);
        EXPECT_EQ('b', bits[row]);
        // The last byte of the last row, which is padding at 8 bits (5 pixels in 8 bytes): rows
        // move at their full stride.
        EXPECT_EQ('a', bits[2 * row + row - 1]);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    DibFlipVertical(nullptr);  // nothing happens
}

TEST(DibHelpersTest, CopyImageRowsUsesSmallerStepAndSignedSteps)
{
    const std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3 rows of 3
    std::vector<uint8_t> dst(12, 0);                              // 3 rows of 4
    // The smaller step, 3, is the number of bytes copied per row, so the fourth byte of each
    // destination row keeps its 0.
    CopyImageRows(src.data(), dst.data(), 3, 3, 4);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}), dst);
    // Bottom-up destination: a negative step from the last row.
    std::vector<uint8_t> flipped(9, 0);
    // The destination pointer starts at the last row, offset 6, and the rows land at 6, 3 and 0.
    // The length of a row comes from the size of the step without its sign.
    CopyImageRows(src.data(), flipped.data() + 6, 3, 3, -3);
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}), flipped);
}

TEST(DibHelpersTest, FitSizeKeepAspect)
{
    struct Case {
        int32_t w, h, maxW, maxH, newW, newH;
    };
    // The tighter limit sets the scale: 800 x 600 shrinks by 200 / 800 to 200 x 150. For 800 x 3
    // the height would be 0.75, yet it comes out as 2, the least a side shrinks to here. A size
    // with a side already at its limit, or with a zero side, comes back unchanged.
    for (const Case& c : {Case{800, 600, 200, 200, 200, 150}, Case{600, 800, 200, 200, 150, 200},
                          Case{800, 3, 200, 200, 200, 2}, Case{100, 50, 400, 400, 400, 200},  // grows
                          Case{200, 600, 200, 600, 200, 600}, Case{200, 100, 200, 50, 200, 100},  // side at max
                          Case{0, 50, 100, 100, 0, 50}, Case{50, 0, 100, 100, 50, 0},
                          Case{300, 300, 100, 100, 100, 100}, Case{5, 2, 100, 100, 100, 40},
                          Case{4, 1, 10, 10, 10, 2}}) {  // 2.5 rounds to even
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH);
        // Starting at -1 shows that both results are written even when the size stays the same.
        int32_t w = -1, h = -1;
        FitSizeKeepAspect(c.w, c.h, c.maxW, c.maxH, w, h);
        EXPECT_EQ(c.newW, w);
        EXPECT_EQ(c.newH, h);
    }
    int32_t w = 0, h = 0;
    // One limit serves both sides: the scale is 100 / 1000, so 250 becomes 25.
    FitSizeKeepAspectSquare(1000, 250, 100, w, h);
    EXPECT_EQ(100, w);
    EXPECT_EQ(25, h);
}

TEST(DibHelpersTest, GaussianKernelIsNormalisedAndSymmetric)
{
    std::vector<float> k;
    GaussianKernel(1.0, 7, k);
    ASSERT_EQ(7u, k.size());
    float sum = 0;
    for (float v : k) sum += v;
    EXPECT_NEAR(1.0f, sum, 1e-6f);
    EXPECT_FLOAT_EQ(k[0], k[6]);
    EXPECT_FLOAT_EQ(k[2], k[4]);
    // Neighbouring taps at distances 1 and 0 have the ratio exp(-1 / (2 x sigma^2)), which is
    // exp(-0.5) for sigma 1. The scaling to a sum of 1 cancels out.
    EXPECT_NEAR(std::exp(-0.5), k[2] / k[3], 1e-6);
    // Sigma 0 would divide by zero in the formula; the kernel is then a single 1 that leaves a
    // picture as it is. The vector also shrinks from 7 entries to 3.
    GaussianKernel(0.0, 3, k);
    EXPECT_EQ((std::vector<float>{0, 1, 0}), k);
}

// Through the IPL entries of the image codec library: an impulse spreads as the separable
// kernel says; a flat image stays flat; padded rows are kept apart.
TEST(DibHelpersTest, GaussianBlurIplSpreadsAnImpulse)
{
    const int32_t width = 21, height = 15, step = 24;  // rows padded to 4 bytes
    std::vector<uint8_t> source(static_cast<size_t>(step) * height, 0), blurred(source.size(), 0);
    // The centre of the 21 x 15 picture, so the blur reaches no border.
    source[7 * step + 10] = 255;
    GaussianBlurIpl(source.data(), blurred.data(), 8, width, height, 1.0);
    std::vector<float> k;
    GaussianKernel(1.0, 7, k);
    // A pixel gets the product of the horizontal and vertical taps. With centre tap 0.399 and
    // neighbour 0.242, that is about 41 here and about 25 one pixel away.
    EXPECT_NEAR(255 * k[3] * k[3], blurred[7 * step + 10], 1.0);
    EXPECT_NEAR(255 * k[2] * k[3], blurred[7 * step + 9], 1.0);
    EXPECT_EQ(blurred[7 * step + 9], blurred[7 * step + 11]);
    EXPECT_EQ(blurred[6 * step + 10], blurred[8 * step + 10]);
    EXPECT_EQ(blurred[7 * step + 9], blurred[6 * step + 10]);
    // The corner is 10 columns and 7 rows from the impulse, beyond the 3 pixels the kernel
    // reaches.
    EXPECT_EQ(0, blurred[0]);

    // Sigma 2 reaches 6 pixels to each side, 13 taps in a picture of 10 rows, so the edges must be
    // replicated for the flat level to survive.
    std::vector<uint16_t> flat(static_cast<size_t>(20) * 10, 40000), out(flat.size(), 0);
    GaussianBlurIpl(flat.data(), out.data(), 16, 20, 10, 2.0);
    for (uint16_t v : out) EXPECT_NEAR(40000, v, 1);
}

// The blur runs band by band; every pixel must come out as OpenCV's float blur of the whole
// picture gives it (scaled to [0, 1], replicated borders, scaled back), on pictures of one band,
// of several, and of bands thinner than the kernel's reach.
TEST(DibHelpersTest, GaussianBlurIplEqualsOneFloatPassOverThePicture)
{
    struct TCase {
        int32_t Depth, Width, Height;
        double Sigma;
    };
    // Sigma 4 reaches 12 rows up and down, while sigma 0.4 gives just 3 taps. In the 10 x 5
    // picture the 7 taps are longer than a column.
    for (const TCase c : {TCase{8, 301, 300, 1.1}, TCase{8, 57, 130, 4.0}, TCase{16, 64, 200, 2.0}, TCase{8, 10, 5, 1.0},
                          TCase{16, 33, 64, 0.4}}) {
        SCOPED_TRACE(::testing::Message() << c.Depth << "-bit " << c.Width << " x " << c.Height << " sigma " << c.Sigma);
        const int type = c.Depth == 16 ? CV_16U : CV_8U;
        const int bytes = c.Depth / 8;
        // Rounds the row up to a multiple of 4 bytes: 33 pixels of 16 bits take 66 bytes and get
        // 68.
        const size_t step = (static_cast<size_t>(c.Width * bytes) + 3) / 4 * 4;
        std::vector<uint8_t> source(step * c.Height), blurred(source.size(), 0);
        cv::Mat picture(c.Height, c.Width, type, source.data(), step);
        // Fills the source buffer through the matrix that shares its memory, so this must come
        // before the blur. The upper limit is exclusive, hence 256 and 65536.
        cv::randu(picture, 0, c.Depth == 16 ? 65536 : 256);
        GaussianBlurIpl(source.data(), blurred.data(), c.Depth, c.Width, c.Height, c.Sigma);

        const double range = c.Depth == 16 ? 65535.0 : 255.0;
        // Three sigmas to each side plus the centre: sigma 1.1 gives lround(3.3) = 3 and so 7
        // taps.
        const auto count = static_cast<int32_t>(std::max<int64_t>(0, std::lround(3 * c.Sigma)) * 2 + 1);
        std::vector<float> taps;
        GaussianKernel(c.Sigma, count, taps);
        const cv::Mat kernel(1, count, CV_32F, taps.data());
        cv::Mat floats, spread, expected;
        picture.convertTo(floats, CV_32F, 1.0 / range, 0);
        cv::sepFilter2D(floats, spread, CV_32F, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        spread.convertTo(expected, type, range, 0);
        const cv::Mat ours(c.Height, c.Width, type, blurred.data(), step);
        // No tolerance: a change of precision, scaling or rounding in the blur, or a seam between
        // bands, shows up as a differing pixel.
        EXPECT_EQ(0, cv::countNonZero(ours != expected));
    }
}

TEST(MemoryPointerStreamTest, ReadsAndOverwritesButNeverResizes)
{
    uint8_t memory[4] = {1, 2, 3, 4};
    // The stream works directly on the caller's array, which is why the writes below can be
    // checked in memory itself.
    TMemoryPointerStream stream(memory, 4);
    EXPECT_EQ(4, stream.Size());
    uint8_t buffer[8] = {};
    // Eight bytes are asked for, and the count returned says that only four were there.
    EXPECT_EQ(4, stream.Read(buffer, 8));
    EXPECT_EQ(4, buffer[3]);
    stream.SetPosition(2);
    const uint8_t data[3] = {7, 8, 9};
    EXPECT_EQ(2, stream.Write(data, 3));  // stops at the end
    EXPECT_EQ(2, memory[1]);
    EXPECT_EQ(7, memory[2]);
    EXPECT_EQ(8, memory[3]);
    EXPECT_EQ(4, stream.Position());
    EXPECT_EQ(0, stream.Write(data, 1));
    // A position before the memory writes nothing, neither there nor into the memory.
    uint8_t guarded[8] = {0, 0, 1, 2, 3, 4, 0, 0};
    TMemoryPointerStream inner(guarded + 2, 4);
    // Seeking before the start is accepted, and it is the write that must refuse. Position -2
    // would be the first byte of the guarded array, so a stray write would show in its zeros.
    inner.Seek(-2, TSeekOrigin::soBeginning);
    EXPECT_EQ(0, inner.Write(data, 3));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 2, 3, 4, 0, 0}), std::vector<uint8_t>(guarded, guarded + 8));
    // A try block and not a bare check for a throw, because the message is compared as well. FAIL
    // is reached only if SetSize returns.
    try {
        stream.SetSize(10);
        FAIL() << "SetSize must raise";
    } catch (const EStreamError& e) {
        EXPECT_EQ("TMemoryPointerStream.SetSize is not implemented", e.Message);
    }
    EXPECT_EQ(4, stream.Size());
}

}  // namespace
}  // namespace orbenta
