/*
 * Checks the DIB helpers on tiny images whose pixels come from a formula, so that expected values
 * can be worked out by hand. MakeDib builds a block from a lambda over column and stored row, a
 * TBlockPtr owns it, and TLockedDib gives access to header, colour table and pixels while it is in
 * scope. Results are mostly read back with DibPixels and compared as one list, which for indexed
 * images holds the indices rather than colours. The tests share no state beyond GrayTable, so they
 * can run in any order. Within a test, declare a lock after the block it locks, because locals are
 * destroyed in reverse and the lock has to go first.
 */
#include "imaging/dib/DibUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tests/PeakMemory.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing::DibPixels;
using testing::MakeDib;
using testing::TBlockPtr;

// Entry i gets the level i * step in all three colours. The cast keeps the low 8 bits, so (count -
// 1) * step must stay within 255 for a rising ramp: 16 entries take step 17 (15 * 17 = 255), 256
// entries take step 1.
std::vector<TRGBQuad> GrayTable(int count, int step)
{
    std::vector<TRGBQuad> table;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<uint8_t>(i * step);
        table.push_back({v, v, v, 0});
    }
    return table;
}

TEST(DibUtilsTest, ImageFileExtensionByFirstBytesAndSize)
{
    testing::TScratchDir dir;
    struct Case {
        const char* name;
        // These bytes are written at offset into a file of size zero bytes. The copy has no bounds
        // check, so offset + start.size() must not exceed size; the empty case meets this with no
        // bytes at all.
        std::vector<uint8_t> start;
        size_t offset;
        size_t size;
        const char* extension;
    };
    const std::vector<uint8_t> jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
    // Signature and file size both decide, so several formats appear once above and once below
    // their minimum: j2k is accepted at 363 bytes and refused at 362. The big-endian tif gets 4000
    // bytes so that its empty result cannot be put down to size. An empty extension means not
    // recognised.
    const Case cases[] = {
        {"bmp", {'B', 'M'}, 0, 200, "bmp"},
        {"bmp too small", {'B', 'M'}, 0, 150, ""},
        {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 0, 200, "png"},
        {"jpg small but enough", jfif, 0, 150, "jpg"},
        {"jpg at its minimum", jfif, 0, 107, "jpg"},
        {"jpg without JFIF", {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f'}, 0, 300, ""},
        {"j2k", {'j', 'P', ' ', ' '}, 4, 363, "j2k"},
        {"j2k too small", {'j', 'P', ' ', ' '}, 4, 362, ""},
        {"little-endian tif", {'I', 'I', '*'}, 0, 200, "tif"},
        {"big-endian tif", {'M', 'M', 0, '*'}, 0, 4000, ""},
        {"dcm 600 bytes", {'D', 'I', 'C', 'M'}, 128, 600, ""},
        {"dcm 700 bytes", {'D', 'I', 'C', 'M'}, 128, 700, "dcm"},
        {"pic", {'D', 'D', 'B'}, 0, 200, "pic"},
        {"nothing known", {'x'}, 0, 1000, ""},
        {"empty", {}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(c.size, 0);
        std::copy(c.start.begin(), c.start.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        const std::string file = dir.File(std::string(c.name) + ".bin");
        testing::WriteBytes(file, bytes.data(), bytes.size());
        EXPECT_EQ(c.extension, GetImageFileExtension(file));
    }
    EXPECT_THROW(GetImageFileExtension(dir.File("missing.bin")), EFOpenError);
    // 19778 is 0x4D42, the bytes 'B' (0x42) and 'M' (0x4D) read as a little-endian 16-bit number.
    EXPECT_EQ(19778, BmpFileSignature);
}

TEST(DibUtilsTest, IplHeaderOverDibPixels)
{
    TBlockPtr gray = MakeDib(5, 3, 8, [](int x, int row) { return x + 10 * row; });
    TBlockPtr colour = MakeDib(5, 3, 24, [](int x, int) { return x; });
    TBlockPtr wide = MakeDib(5, 3, 16, [](int, int) { return 0; });
    // The image header made below points straight at the DIB's pixels, so these locks have to last
    // as long as the images. Declared earlier, they are released after them.
    const TLockedDib g(gray.get()), c(colour.get()), w(wide.get());
    TIplImagePtr grayImage = DibIplHeader(DibGetBits(g.Dib()), g.Info());
    ASSERT_TRUE(grayImage);
    EXPECT_EQ(1, grayImage->nChannels);
    // The length is given explicitly because colorModel is a fixed four-character field with no
    // terminator; channelSeq is compared the same way, by its first three characters.
    EXPECT_EQ(std::string("GRAY"), std::string(grayImage->colorModel, 4));
    EXPECT_EQ(IPL_ORIGIN_BL, grayImage->origin);
    EXPECT_EQ(8, grayImage->widthStep);  // the DIB's padded rows
    EXPECT_EQ(DibGetBits(g.Dib()), grayImage->imageData);
    // Stored row 2 starts at byte 8 * 2, since 5 one-byte pixels are padded to 8. Column 1 there
    // holds 1 + 10 * 2 = 21. The cast is needed because imageData is an array of plain char.
    EXPECT_EQ(21, static_cast<uint8_t>(grayImage->imageData[8 * 2 + 1]));
    // With no pixel pointer and the last argument true, the header describes 16-bit samples and
    // gets its own pixel memory instead of borrowing the DIB's.
    TIplImagePtr colourImage = DibIplHeader(nullptr, c.Info(), true);
    ASSERT_TRUE(colourImage);
    EXPECT_EQ(3, colourImage->nChannels);
    EXPECT_EQ(std::string("BGR"), std::string(colourImage->channelSeq, 3));
    EXPECT_EQ(IPL_DEPTH_16U, colourImage->depth);
    EXPECT_NE(nullptr, colourImage->imageData);  // allocated by the library, freed with the header
    // 16-bit DIBs are refused with an empty pointer, even though valid pixels are passed in.
    EXPECT_FALSE(DibIplHeader(DibGetBits(w.Dib()), w.Info()));
}

// Each normal form: what stays, what becomes 8-bit gray and what becomes 24-bit colour.
// A header whose pixels are no plain rows (no bit count, run lengths, an unknown compression)
// may declare any height: the block does not have to hold it, so nothing of that size is made.
TEST(DibUtilsTest, NormalizeDibRefusesCodedPixelsWithoutAllocatingTheDeclaredImage)
{
    struct Case {
        const char* name;
        uint16_t bitCount;
        uint32_t compression;
    };
    // Each case breaks a different rule: no bit count, a run-length form, an unknown compression
    // number, and bit fields at a depth that does not use them.
    for (const Case& c : {Case{"no bit count", 0, BI_RGB}, Case{"run lengths", 8, BI_RLE8},
                          Case{"unknown compression", 24, 9}, Case{"bit fields at 8 bits", 8, BI_BITFIELDS}}) {
        SCOPED_TRACE(c.name);
        // 130 bytes hold the 40-byte header, up to 16 table entries (64 bytes) and the 20 bytes of
        // biSizeImage. GHND zeroes the block, so header fields not set below are 0.
        TBlockPtr block(GlobalAlloc(GHND, 130));
        ASSERT_TRUE(block);
        {
            auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(block.get()));
            info->biSize = 40;
            info->biWidth = 7;
            // At 8 bits a row of 7 pixels takes 8 bytes, so this height declares about 512 MiB; at
            // 24 bits, with 24-byte rows, about 1.5 GiB. Either is far above the 64 MiB limit
            // checked below, so allocating the declared image would show.
            info->biHeight = 67108869;
            info->biPlanes = 1;
            info->biBitCount = c.bitCount;
            info->biCompression = c.compression;
            info->biSizeImage = 20;
            info->biClrUsed = c.bitCount <= 8 && c.bitCount > 0 ? 16 : 0;
            GlobalUnlock(block.get());
        }
        // Starts at 1 so that the 0 expected afterwards proves the function wrote it on refusal.
        size_t size = 1;
        HGLOBAL normal = nullptr;
        const int64_t growth = testing::PeakMemoryGrowth([&] { normal = NormalizeDib(block.get(), size); });
        EXPECT_EQ(nullptr, normal);
        EXPECT_EQ(0u, size);
        // A negative growth means there is no measurement, and then only the null result and the
        // zero size are checked.
        if (growth >= 0) {
            EXPECT_LT(growth, int64_t{64} << 20);
        }
    }
}

TEST(DibUtilsTest, NormalizeDibGivesTheViewersTwoForms)
{
    TBlockPtr colour24 = MakeDib(3, 2, 24, [](int x, int row) { return 0x102030u * (x + 1) + row; });
    TBlockPtr identity = MakeDib(3, 2, 8, [](int x, int row) { return x * 50 + row; });
    size_t size = 0;
    // A DIB already in a normal form comes back as the same handle, not as a copy. It is therefore
    // compared raw: a second TBlockPtr around it would free the block twice. The later calls
    // return new blocks, which do need an owner.
    EXPECT_EQ(colour24.get(), NormalizeDib(colour24.get(), size));
    EXPECT_EQ(static_cast<size_t>(DibHandleTotalSize(colour24.get())), size);
    EXPECT_EQ(identity.get(), NormalizeDibHandle(identity.get()));

    // 4-bit gray: 8-bit with the identity ramp, the levels of the old table.
    TBlockPtr gray4 = MakeDib(5, 3, 4, [](int x, int row) { return (x + 5 * row) % 16; });
    testing::SetResolution(gray4.get(), 3937, 2000);
    TBlockPtr normal4(NormalizeDib(gray4.get(), size));
    ASSERT_TRUE(normal4);
    EXPECT_EQ(static_cast<size_t>(DibHandleTotalSize(normal4.get())), size);
    {
        const TLockedDib n(normal4.get());
        EXPECT_TRUE(DibHasIdentityGrayTable(n.Dib()));
        EXPECT_EQ(3937, n.Info()->biXPelsPerMeter);
        EXPECT_EQ(2000, n.Info()->biYPelsPerMeter);
    }
    std::vector<uint32_t> expected;
    // DibPixels gives 4-bit indices here, and index v stands for level v * 17 in the 16-step ramp.
    // The largest index, 4 + 5 * 2 = 14, becomes 238.
    for (uint32_t v : DibPixels(gray4.get())) expected.push_back(v * 17);
    EXPECT_EQ(expected, DibPixels(normal4.get()));

    // 8-bit with a colour table: 24-bit with the table's colours.
    std::vector<TRGBQuad> table = GrayTable(256, 1);
    table[7] = {1, 2, 3, 0};  // blue 1, green 2, red 3
    // Only the pixel at column 1 of row 1 uses the altered entry 7; the rest use gray entry 9. One
    // coloured entry makes the table differ from the identity ramp, so the result is 24-bit, and
    // blue 1, green 2, red 3 reads back as 0x030201.
    TBlockPtr palette = MakeDib(2, 2, 8, [](int x, int row) { return x == 1 && row == 1 ? 7 : 9; }, table);
    TBlockPtr normalPalette(NormalizeDibHandle(palette.get()));
    ASSERT_TRUE(normalPalette);
    EXPECT_EQ((std::vector<uint32_t>{0x090909, 0x090909, 0x090909, 0x030201}), DibPixels(normalPalette.get()));

    // 16-bit (5-5-5) pixels: 24-bit.
    TBlockPtr wide = MakeDib(2, 1, 16, [](int x, int) { return x == 0 ? 0x7C00u : 0x001Fu; });
    TBlockPtr normalWide(NormalizeDibHandle(wide.get()));
    ASSERT_TRUE(normalWide);
    EXPECT_EQ((std::vector<uint32_t>{0xFF0000, 0x0000FF}), DibPixels(normalWide.get()));

    // size still holds the total from the 4-bit conversion, so the 0 below shows that a null
    // handle resets it.
    EXPECT_EQ(nullptr, NormalizeDib(nullptr, size));
    EXPECT_EQ(0u, size);
}

TEST(DibUtilsTest, GrayConversionsOfEveryDepth)
{
    // Gray samples in colour DIBs stay the same level; 16- and 32-bit DIBs pass through 24-bit.
    struct Case {
        int bits;
        uint32_t pixel;
        uint32_t level;
    };
    // The indexed cases go through the colour table: index 77 is level 77 at 8 bits, while index 1
    // at 1 bit is white. At 16 bits 0x7FFF has all three 5-bit samples full, which must widen to
    // 255 and not stop at 248.
    for (const Case& c : {Case{24, 0x404040, 0x40}, Case{32, 0x808080, 0x80}, Case{16, 0x7FFF, 255}, Case{8, 77, 77},
                          Case{1, 1, 255}}) {
        SCOPED_TRACE(c.bits);
        TBlockPtr source = MakeDib(3, 2, c.bits, [&](int, int) { return c.pixel; });
        testing::SetResolution(source.get(), 100, 200);
        TBlockPtr gray(DibHandleToGray8(source.get()));
        ASSERT_TRUE(gray);
        EXPECT_EQ(std::vector<uint32_t>(6, c.level), DibPixels(gray.get()));
        const TBitmapInfoHeader header = testing::DibHeaderOf(gray.get());
        EXPECT_EQ(8, header.biBitCount);
        EXPECT_EQ(100, header.biXPelsPerMeter);
        EXPECT_EQ(200, header.biYPelsPerMeter);
    }
    // Colour is weighted: pure green is brighter than pure blue.
    TBlockPtr colours = MakeDib(2, 1, 24, [](int x, int) { return x == 0 ? 0x00FF00u : 0x0000FFu; });
    TBlockPtr gray(DibHandleToGray8(colours.get()));
    const std::vector<uint32_t> levels = DibPixels(gray.get());
    // A plain mean of the samples would give 85 for both pixels and fail both limits. Luminance
    // weights of 0.587 and 0.114 give about 150 and 29, leaving room for rounding.
    EXPECT_GT(levels[0], 128u);
    EXPECT_LT(levels[1], 64u);
}

TEST(DibUtilsTest, ConvertToFourGrayBitsKeepsTheUpperNibble)
{
    // Levels are 5, 45, 85, 125, 165 in row 0 and 3 more in row 1. They separate truncation from
    // rounding: 45 >> 4 is 2, while the nearest step of the 17-wide ramp would be 3.
    TBlockPtr source = MakeDib(5, 2, 8, [](int x, int row) { return x * 40 + row * 3 + 5; });
    testing::SetResolution(source.get(), 11, 22);
    TBlockPtr four(DibConvertToGrayBits(source.get(), 4));
    ASSERT_TRUE(four);
    const TBitmapInfoHeader header = testing::DibHeaderOf(four.get());
    EXPECT_EQ(4, header.biBitCount);
    EXPECT_EQ(16u, header.biClrUsed);
    EXPECT_EQ(11, header.biXPelsPerMeter);
    std::vector<uint32_t> expected;
    for (uint32_t v : DibPixels(source.get())) expected.push_back(v >> 4);
    EXPECT_EQ(expected, DibPixels(four.get()));
    const TLockedDib locked(four.get());
    const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(locked.Dib()));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(i * 17, table[i].rgbGreen);
    // First pixel in the upper nibble: pixels 0 and 1 of row 0 are 5 and 45 -> 0x02.
    EXPECT_EQ(0x02, *static_cast<const uint8_t*>(DibGetBits(locked.Dib())));
    // A depth of 3 bits is refused with null.
    EXPECT_EQ(nullptr, DibConvertToGrayBits(source.get(), 3));
}

TEST(DibUtilsTest, GrayTests)
{
    // An 8-bit DIB whose header gives no colour count is gray without a look at its table.
    TBlockPtr noCount = MakeDib(2, 2, 8, [](int, int) { return 0; });
    {
        const TLockedDib locked(noCount.get());
        locked.Info()->biClrUsed = 0;
        // Entry 3 becomes pure red, which would fail at tolerance 0 if the table were read. The
        // true result shows that a zero colour count decides alone.
        static_cast<TRGBQuad*>(DibGetPalette(locked.Dib()))[3] = {0, 0, 255, 0};
        EXPECT_TRUE(DibIsGrayScale(locked.Dib(), 0));
    }
    std::vector<TRGBQuad> nearGray = GrayTable(16, 17);
    // Green is 2 above blue and red, so the table is gray at tolerance 2 but not at 1.
    nearGray[5] = {85, 87, 85, 0};
    TBlockPtr tinted = MakeDib(2, 2, 4, [](int, int) { return 5; }, nearGray);
    {
        const TLockedDib locked(tinted.get());
        EXPECT_FALSE(DibIsGrayScale(locked.Dib(), 1));
        EXPECT_TRUE(DibIsGrayScale(locked.Dib(), 2));
    }
    EXPECT_FALSE(DibHandleIsGrayScale(tinted.get()));
    EXPECT_FALSE(DibIsGrayImage(tinted.get(), 255, -1));  // with a table: the table, tolerance 0

    // 24-bit: within the tolerance everywhere, or only over the first pixels of each row.
    TBlockPtr colour = MakeDib(4, 2, 24, [](int x, int) { return x < 3 ? 0x505152u : 0x00FF00u; });
    EXPECT_FALSE(DibIsGrayImage(colour.get(), 4, -1));
    EXPECT_TRUE(DibIsGrayImage(colour.get(), 2, 3));
    EXPECT_FALSE(DibIsGrayImage(colour.get(), 1, 3));
    TBlockPtr wide = MakeDib(2, 2, 16, [](int, int) { return 0; });
    // 16-bit pixels are never taken as gray here, although all are black and the tolerance is at
    // its widest.
    EXPECT_FALSE(DibIsGrayImage(wide.get(), 255, -1));

    TBlockPtr identity = MakeDib(2, 2, 8, [](int, int) { return 0; });
    const TLockedDib locked(identity.get());
    EXPECT_TRUE(DibHasIdentityGrayTable(locked.Dib()));
    static_cast<TRGBQuad*>(DibGetPalette(locked.Dib()))[255].rgbReserved = 9;  // not part of the colour
    EXPECT_TRUE(DibHasIdentityGrayTable(locked.Dib()));
    // One sample off by one in one entry is enough to lose the identity.
    static_cast<TRGBQuad*>(DibGetPalette(locked.Dib()))[128].rgbRed = 127;
    EXPECT_FALSE(DibHasIdentityGrayTable(locked.Dib()));
}

TEST(DibUtilsTest, GrayLevelsOfTheColourTableUseLuminanceWeights)
{
    std::vector<TRGBQuad> table = GrayTable(256, 1);
    // The sum is 21.85, which must round to 22; cutting it off would give 21.
    table[1] = {10, 20, 30, 0};   // blue 10, green 20, red 30: 1.14 + 11.74 + 8.97
    table[2] = {255, 0, 0, 0};    // pure blue
    table[3] = {0, 0, 255, 0};    // pure red
    TBlockPtr dib = MakeDib(1, 1, 8, [](int, int) { return 0; }, table);
    const TLockedDib locked(dib.get());
    uint8_t levels[256];
    // The filler makes entries the function fails to write stand out from real levels.
    std::memset(levels, 0xAA, sizeof(levels));
    DibGetGrayLevels(locked.Dib(), levels);
    EXPECT_EQ(22, levels[1]);
    EXPECT_EQ(29, levels[2]);
    EXPECT_EQ(76, levels[3]);
    // A gray ramp maps onto itself: the weights sum to 1, so nothing clips near white.
    for (int i = 4; i < 256; ++i) EXPECT_EQ(i, levels[i]) << i;

    TBlockPtr colour = MakeDib(1, 1, 24, [](int, int) { return 0; });
    const TLockedDib c(colour.get());
    // levels still holds the ramp from the call before, so all zeros prove that a DIB without a
    // colour table clears the array instead of leaving it alone.
    DibGetGrayLevels(c.Dib(), levels);
    EXPECT_EQ(std::vector<uint8_t>(256, 0), std::vector<uint8_t>(levels, levels + 256));

    std::vector<uint8_t> header(40 + 16 * 4, 0);
    TBitmapInfoHeader h{};
    h.biSize = 40;
    h.biBitCount = 4;
    h.biClrUsed = 16;
    std::memcpy(header.data(), &h, sizeof(h));
    // The table starts as 0xFF throughout, so the zeros expected in rgbReserved show that the ramp
    // writes that byte too.
    std::memset(header.data() + 40, 0xFF, 16 * 4);
    DibSetGrayRamp(header.data());
    const auto* ramp = reinterpret_cast<const TRGBQuad*>(header.data() + 40);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i * 17, ramp[i].rgbBlue);
        EXPECT_EQ(0, ramp[i].rgbReserved);
    }
}

TEST(DibUtilsTest, CopiesStopAtTheBlock)
{
    TBlockPtr source = MakeDib(3, 3, 24, [](int x, int row) { return 0x010203u * (x + 3 * row); });
    size_t size = 0;
    TBlockPtr copy(CopyDibHandleEx(source.get(), size));
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<size_t>(DibHandleTotalSize(source.get())), size);
    EXPECT_EQ(DibPixels(source.get()), DibPixels(copy.get()));
    EXPECT_NE(source.get(), copy.get());

    // A header that claims more rows (or a larger image) than the block holds gives no copy.
    static_cast<TBitmapInfoHeader*>(GlobalLock(source.get()))->biSizeImage = 1000000;
    GlobalUnlock(source.get());
    // The block itself has not changed size, so the refusal comes from comparing the header's
    // claim with the real block.
    EXPECT_EQ(nullptr, CopyDibHandle(source.get()));
    static_cast<TBitmapInfoHeader*>(GlobalLock(source.get()))->biHeight = 300;
    GlobalUnlock(source.get());
    EXPECT_EQ(nullptr, CopyDibHandleEx(source.get(), size));
    EXPECT_EQ(0u, size);

    // Copies from the earlier copy, because the source's header no longer matches its block.
    HGLOBAL freed = CopyDibHandle(copy.get());
    ASSERT_NE(nullptr, freed);
    // Takes the handle by reference and sets it to null, which is what makes the second call
    // harmless.
    FreeGlobalHandle(freed);
    EXPECT_EQ(nullptr, freed);
    FreeGlobalHandle(freed);  // nothing to free
}

TEST(DibUtilsTest, InversionTouchesPixelsOnly)
{
    TBlockPtr colour = MakeDib(3, 2, 24, [](int x, int row) { return 0x102030u + x + row; });
    std::vector<uint32_t> inverted;
    // The expected values are taken first because the inversion works in place.
    for (uint32_t v : DibPixels(colour.get())) inverted.push_back(v ^ 0xFFFFFFu);
    DibInvertHandle(colour.get());
    EXPECT_EQ(inverted, DibPixels(colour.get()));
    const TLockedDib locked(colour.get());
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    // Three pixels fill 9 bytes of a 12-byte row, so byte 9 is the first padding byte. Bytes 0 and
    // 6 are the blue samples of pixels 0 and 2, 0x30 and 0x32.
    EXPECT_EQ(0, bits[9]);  // padding of a 3-pixel 24-bit row stays
    EXPECT_EQ(0xFF - 0x30, bits[0]);
    EXPECT_EQ(0xFF - 0x32, bits[6]);

    TBlockPtr gray = MakeDib(3, 2, 8, [](int x, int) { return x * 100; });
    DibInvert8Bit(gray.get());
    EXPECT_EQ((std::vector<uint32_t>{255, 155, 55, 255, 155, 55}), DibPixels(gray.get()));
    TBlockPtr four = MakeDib(3, 2, 4, [](int x, int) { return x; });
    // Leaves a 4-bit DIB as it is, whereas DibInvertHandle below turns each index i into 15 - i.
    DibInvert8Bit(four.get());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 1, 2}), DibPixels(four.get()));
    DibInvertHandle(four.get());
    EXPECT_EQ((std::vector<uint32_t>{15, 14, 13, 15, 14, 13}), DibPixels(four.get()));

    const TLockedDib g(gray.get());
    EXPECT_EQ(256u, DibCreatePaletteIfIndexed(g.Dib())->palPalEntry.size());
    // bits points at the 24-bit pixels, so stepping back by the size of header and table lands on
    // the start of that DIB. It has no colour table and yields no palette.
    EXPECT_FALSE(DibCreatePaletteIfIndexed(bits - DibHeaderAndPaletteSize(locked.Dib())));
}

TEST(DibUtilsTest, HistogramOfARegion)
{
    TBlockPtr gray = MakeDib(6, 4, 8, [](int x, int row) { return x + 10 * row; });
    const TLockedDib g(gray.get());
    std::vector<uint32_t> counts;
    int32_t byteSize = 0;
    // Columns 1 to 3 of stored rows 2 and 3 hold 21 to 23 and 31 to 33, one pixel each. The byte
    // size is 256 counters of 4 bytes.
    ASSERT_TRUE(DibComputeHistogram(g.Dib(), 1, 2, 3, 2, counts, byteSize));
    EXPECT_EQ(1024, byteSize);
    std::vector<uint32_t> expected(256, 0);
    for (int v : {21, 22, 23, 31, 32, 33}) expected[v] = 1;
    EXPECT_EQ(expected, counts);

    // 24-bit: the mean of the three samples, whole groups of four pixels per row only.
    TBlockPtr colour = MakeDib(7, 2, 24, [](int x, int) { return x == 6 ? 0xFFFFFFu : 0x0A141Eu; });
    const TLockedDib c(colour.get());
    // The region is columns 1 to 6, but only one group of four fits: columns 1 to 4 in two rows
    // give 8 counts of (10 + 20 + 30) / 3 = 20. Columns 5 and 6 are dropped, so the white column 6
    // leaves no count at 255.
    ASSERT_TRUE(DibComputeHistogram(c.Dib(), 1, 0, 6, 2, counts, byteSize));
    EXPECT_EQ(8u, counts[20]);
    EXPECT_EQ(0u, counts[255]);

    struct Rejected {
        const void* dib;
        int x, y, w, h;
    };
    // In turn: a 24-bit region narrower than one group of four, one past the right edge (4 + 3 >
    // 6), one past the last row (3 + 2 > 4), a negative column and a zero height.
    for (const Rejected& r : {Rejected{c.Dib(), 0, 0, 3, 1}, Rejected{g.Dib(), 4, 0, 3, 1},
                              Rejected{g.Dib(), 0, 3, 1, 2}, Rejected{g.Dib(), -1, 0, 1, 1},
                              Rejected{g.Dib(), 0, 0, 1, 0}}) {
        // A wrong length and non-zero contents show that a refusal still leaves 256 zero counters.
        counts.assign(3, 7);
        EXPECT_FALSE(DibComputeHistogram(r.dib, r.x, r.y, r.w, r.h, counts, byteSize));
        EXPECT_EQ(std::vector<uint32_t>(256, 0), counts);
    }
}

TEST(DibUtilsTest, HsvConversions)
{
    uint8_t b = 0, g = 0, r = 0;
    // With saturation 0 the hue has no effect and all three samples equal the value. The outputs
    // come in the order b, g, r, unlike the r, g, b of the cases below.
    HsvToRgb8(123, 0, 77, b, g, r);
    EXPECT_EQ(77, b);
    EXPECT_EQ(77, g);
    EXPECT_EQ(77, r);
    struct Case {
        uint8_t h, s, v;
        uint8_t r, g, b;
    };
    // Sector starts: h = 0 red, 255 / 3 green, 2 x 255 / 3 blue (H = 255 wraps to red).
    for (const Case& c : {Case{0, 255, 255, 255, 0, 0}, Case{85, 255, 255, 0, 255, 0}, Case{170, 255, 255, 0, 0, 255},
                          Case{255, 255, 255, 255, 0, 0}, Case{0, 128, 200, 200, 100, 100}}) {
        SCOPED_TRACE(::testing::Message() << int(c.h) << "," << int(c.s) << "," << int(c.v));
        // In the last case the weaker samples are 200 * (1 - 128 / 255), about 99.6, hence the
        // tolerance of 1.
        HsvToRgb8(c.h, c.s, c.v, b, g, r);
        EXPECT_NEAR(c.r, r, 1);
        EXPECT_NEAR(c.g, g, 1);
        EXPECT_NEAR(c.b, b, 1);
    }
    double v = 0, s = 0, h = 0;
    // Only value and saturation are checked, since black has no hue.
    RgbToHsv(0, 0, 0, v, s, h);
    EXPECT_EQ(0, v);
    EXPECT_EQ(0, s);
    RgbToHsv(255, 0, 0, v, s, h);
    EXPECT_DOUBLE_EQ(1, v);
    EXPECT_DOUBLE_EQ(1, s);
    EXPECT_DOUBLE_EQ(1, h);  // red with green the minimum: H6 = 5 + b' = 6
    RgbToHsv(0, 255, 0, v, s, h);
    EXPECT_DOUBLE_EQ(2.0 / 6, h);
    RgbToHsv(0, 0, 255, v, s, h);
    EXPECT_DOUBLE_EQ(4.0 / 6, h);
    RgbToHsv(200, 100, 100, v, s, h);
    EXPECT_DOUBLE_EQ(200 / 255.0, v);
    // Saturation is the spread over the largest sample, (200 - 100) / 200.
    EXPECT_DOUBLE_EQ(0.5, s);
    // Through both directions a colour comes back within rounding.
    for (int hue = 0; hue < 255; hue += 15) {
        HsvToRgb8(static_cast<uint8_t>(hue), 200, 180, b, g, r);
        RgbToHsv(r, g, b, v, s, h);
        EXPECT_NEAR(hue, std::fmod(h * 255, 255.0), 2.5) << hue;  // red comes back as 1, a full turn
        EXPECT_NEAR(180, v * 255, 0.5);
    }
}

TEST(DibUtilsTest, RowCopiesAndPixelArithmetic)
{
    const uint8_t quads[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t triples[12] = {};
    const uint8_t* source = quads;
    uint8_t* dest = triples;
    // Skips 4 source bytes and 3 target bytes, then converts 2 pixels, dropping each fourth byte.
    // The count comes before the target offset here, while CopyRow24SwapRB takes the offset first.
    // Both pointers are moved past what was used: 4 + 2 * 4 = 12 and 3 + 2 * 3 = 9.
    CopyRow32To24SwapRB(source, 4, dest, 2, 3);
    EXPECT_EQ(quads + 12, source);
    EXPECT_EQ(triples + 9, dest);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 7, 6, 5, 11, 10, 9, 0, 0, 0}), std::vector<uint8_t>(triples, triples + 12));

    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    uint8_t out[9] = {};
    CopyRow24SwapRB(rgb, 0, out, 3, 2);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 3, 2, 1, 6, 5, 4}), std::vector<uint8_t>(out, out + 9));
    CopyRow24SwapRB(rgb, 0, out, 0, 0);
    EXPECT_EQ(0, out[0]);  // no pixel for a count of 0

    uint8_t target[] = {0, 10, 200, 128, 255, 5};
    const uint8_t other[] = {0, 0, 100, 128, 0, 255};
    // Each target byte becomes other - target + 128, clamped to 0..255: 0 - 10 + 128 = 118, 0 -
    // 255 + 128 is cut to 0, and 255 - 5 + 128 to 255. Equal bytes give 128.
    SubtractPixelsBiased(target, other, 3, 2);
    EXPECT_EQ((std::vector<uint8_t>{128, 118, 28, 128, 0, 255}), std::vector<uint8_t>(target, target + 6));

    std::vector<TRGBQuad> table(256);
    // Only rgbBlue carries the mapping. The 1, 2 and 3 in the other members would appear in the
    // result if red or green samples were looked up in their own member.
    for (int i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(255 - i), 1, 2, 3};
    uint8_t pixels[] = {0, 1, 2, 3, 4, 5, 77, 77, /* row 2 */ 10, 11, 12, 13, 14, 15, 88, 88};
    // Two pixels fill 6 bytes of each 8-byte row; the 77s and 88s are padding and must survive.
    Dib24ApplyByteTable(pixels, 2, 2, 8, table.data());
    EXPECT_EQ((std::vector<uint8_t>{255, 254, 253, 252, 251, 250, 77, 77, 245, 244, 243, 242, 241, 240, 88, 88}),
              std::vector<uint8_t>(pixels, pixels + 16));
}

}  // namespace
}  // namespace orbenta
