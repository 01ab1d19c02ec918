// The received image's way to delivery on DIBs of known pixels, and the pixel-size texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "plugins/xray_modules/MxSensAjat/TwainImage.h"

namespace orbenta::MxSensAjat {
namespace {

// Frees the block at the end of the test, also when an ASSERT leaves early. A copy would free the
// same handle twice, so it is only built in place.
struct TDibBlock {
    HGLOBAL Handle;
    ~TDibBlock() { GlobalFree(Handle); }
};

// A 4 x 3 DIB of Bits bits, every sample Level; with Coloured, pixel (1, 1) is red.
HGLOBAL Dib(int32_t Bits, uint8_t Level, bool Coloured)
{
    size_t size = 0;
    // An 8-bit DIB needs its table of 256 colours; the deeper ones hold the colours in the pixels
    // and ask for none.
    HGLOBAL dib = Bits == 8 ? DibCreateHandle(4, 3, 8, 256, size) : DibCreateHandle(4, 3, Bits, 0, size);
    const TLockedDib locked(dib);
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Dib()));
    // Rows are addressed by their stored length, which DIBs pad to a multiple of 4 bytes, and not
    // by width times pixel size.
    const int64_t step = DibRowBytes(locked.Dib());
    const int bytes = Bits / 8;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4 * bytes; ++x) bits[y * step + x] = Level;
    if (Coloured) {
        // Samples lie in the order blue, green, red. With 24 bits a row has 12 bytes, so the red
        // sample of this pixel is byte 12 + 3 + 2 = 17.
        bits[step + bytes] = 0;
        bits[step + bytes + 1] = 0;
        bits[step + bytes + 2] = 255;
    }
    if (Bits == 8) {
        // A palette that is gray but reversed: no identity table.
        auto* table = static_cast<TRGBQuad*>(DibGetPalette(locked.Dib()));
        // Entry 90 becomes gray 165. Normalising then has to change the pixel values as well, and
        // a result that only swapped the table would be noticed.
        for (int i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(255 - i), 0};
    }
    return dib;
}

// One input form with the depth and the log line expected of it; Name becomes the last part of the
// test's name.
struct TFormCase {
    const char* Name;
    int32_t Bits;
    bool Coloured;
    int32_t ExpectedBits;
    const char* ExpectedStep;
};

class PrepareReceivedDibTest : public ::testing::TestWithParam<TFormCase> {};

TEST_P(PrepareReceivedDibTest, GrayColourImagesBecomeEightBitAndOthersAreNormalised)
{
    const TFormCase& c = GetParam();
    std::vector<std::string> log;
    // The new DIB goes straight into PrepareReceivedDib, which takes it over, so only the result
    // is left to free.
    const TDibBlock prepared{PrepareReceivedDib(Dib(c.Bits, 90, c.Coloured), std::nullopt,
                                                [&](const std::string& Line) { log.push_back(Line); })};
    ASSERT_NE(nullptr, prepared.Handle);
    // Declared after prepared, so the lock is released before the block is freed.
    const TLockedDib locked(prepared.Handle);
    EXPECT_EQ(c.ExpectedBits, DibBitCount(locked.Dib()));
    // The whole log is compared: without a fixed size there must be no line about the pixel size
    // between these two.
    EXPECT_EQ((std::vector<std::string>{"BitCount: " + std::to_string(c.Bits), c.ExpectedStep}), log);
    if (c.ExpectedBits == 8) {
        EXPECT_TRUE(DibHasIdentityGrayTable(locked.Dib()));
        // Level 90 in the reversed table of the 8-bit DIB is gray 165.
        EXPECT_EQ(c.Bits == 8 ? 165 : 90, static_cast<const uint8_t*>(DibGetBits(locked.Dib()))[0]);
    } else {
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
        const int64_t step = DibRowBytes(locked.Dib());
        EXPECT_EQ(255, bits[step + 3 + 2]) << "the coloured pixel stays red";
    }
}

// Gray pixels in 24 or 32 bits shrink to 8, and a single red pixel is enough to keep 24. The 8-bit
// case is below the depth limit for the gray test and is normalised, although its table is gray.
INSTANTIATE_TEST_SUITE_P(
    Forms, PrepareReceivedDibTest,
    ::testing::Values(TFormCase{"AllGray24", 24, false, 8, "Converting to grayscale"},
                      TFormCase{"OneColoured24", 24, true, 24, "Normalizing image"},
                      TFormCase{"AllGray32", 32, false, 8, "Converting to grayscale"},
                      TFormCase{"ReversedTable8", 8, false, 8, "Normalizing image"}),
    [](const ::testing::TestParamInfo<TFormCase>& Info) { return std::string(Info.param.Name); });

// A case without a PixelSize expects the resolution the DIB came with.
struct TResolutionCase {
    std::optional<double> PixelSize;
    int32_t Expected;
};

class FixedPixelSizeTest : public ::testing::TestWithParam<TResolutionCase> {};

TEST_P(FixedPixelSizeTest, TheFixedSizeIsWrittenAsPixelsPerMetre)
{
    // The red pixel keeps the DIB on the normalising path.
    HGLOBAL dib = Dib(24, 10, true);
    {
        const TLockedDib locked(dib);
        // A starting value that no fixed size in the cases gives, so an untouched header can be
        // told from a written one, 0 included.
        locked.Info()->biXPelsPerMeter = locked.Info()->biYPelsPerMeter = 3937;
    }
    std::vector<std::string> log;
    const TDibBlock prepared{PrepareReceivedDib(dib, GetParam().PixelSize, [&](const std::string& Line) { log.push_back(Line); })};
    const TLockedDib locked(prepared.Handle);
    EXPECT_EQ(GetParam().Expected, locked.Info()->biXPelsPerMeter);
    EXPECT_EQ(GetParam().Expected, locked.Info()->biYPelsPerMeter);
    // With a size the log has three lines and the second tells of it; without one this must be
    // false.
    EXPECT_EQ(GetParam().PixelSize.has_value(), log.size() == 3 && log[1] == "Using default pixel size");
}

// 85 rounds up from 11764.7, 100 divides evenly, 0 gives 0 instead of a division by zero, and no
// size leaves 3937.
INSTANTIATE_TEST_SUITE_P(Sizes, FixedPixelSizeTest,
                         ::testing::Values(TResolutionCase{85.0, 11765}, TResolutionCase{100.0, 10000},
                                           TResolutionCase{0.0, 0}, TResolutionCase{std::nullopt, 3937}));

TEST(PrepareReceivedDibTest, ABlockThatHoldsNoWholeBitmapGivesNothing)
{
    HGLOBAL whole = Dib(24, 10, false);
    const size_t size = GlobalSize(whole);
    // Half of a valid DIB: what it holds of the header is genuine, but the pixels described there
    // do not fit in the block.
    HGLOBAL cut = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size / 2);
    {
        void* from = GlobalLock(whole);
        std::memcpy(GlobalLock(cut), from, size / 2);
        GlobalUnlock(cut);
        GlobalUnlock(whole);
    }
    GlobalFree(whole);
    std::vector<std::string> log;
    EXPECT_EQ(nullptr, PrepareReceivedDib(cut, 85.0, [&](const std::string& Line) { log.push_back(Line); }));
    // The refusal is the only line: the block is turned down before its depth is logged or the
    // given 85 is written.
    EXPECT_EQ(std::vector<std::string>{"Received image is no bitmap"}, log);
    // A null handle takes the same way out, without a crash.
    EXPECT_EQ(nullptr, PrepareReceivedDib(nullptr, std::nullopt, [](const std::string&) {}));
}

TEST(PixelSizeTextTest, CommaAndPointReadAlikeAndTextsThatAreNoSizeAreRefused)
{
    struct TCase {
        const char* Text;
        std::optional<double> Expected;
    };
    // "12,5,1" turns into "12.5.1", which is no number. "1e-300" is one, and positive, but its
    // resolution is far beyond the header field. "0" is accepted although it gives no usable
    // resolution.
    const std::vector<TCase> cases = {{"12,5", 12.5}, {"12.5", 12.5}, {" 85 ", 85.0}, {"0", 0.0},      {"100", 100.0},
                                      {"abc", {}},    {"", {}},       {"-1", {}},     {"inf", {}},     {"nan", {}},
                                      {"1e-300", {}}, {"12,5,1", {}}};
    for (const TCase& c : cases) EXPECT_EQ(c.Expected, ReadPixelSize(c.Text)) << c.Text;
    // Whole sizes are written without a decimal point or trailing zeros.
    EXPECT_EQ("12.5", PixelSizeText(12.5));
    EXPECT_EQ("100", PixelSizeText(100));
}

}  // namespace
}  // namespace orbenta::MxSensAjat
