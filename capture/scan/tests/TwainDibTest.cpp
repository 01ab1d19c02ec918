// Raw rows from a source to packed DIBs: the palettes of black and white in both flavours, gray
// ramps, source palettes, RGB samples swapped into the DIB's order, 16-bit gray windowed to 8
// bits, rows turned bottom-up, the resolution in pixels per metre, and FIX32 both ways.
#include <gtest/gtest.h>

#include "capture/scan/TwainDib.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/Dib.h"

namespace orbenta::testing {
namespace {

// The two resolutions differ, 300 across and 150 down, so that exchanged axes show up in a test.
// Fields not set here stay zero.
TW_IMAGEINFO InfoOf(int16_t PixelType, int16_t Bits, int32_t Width, int32_t Length)
{
    TW_IMAGEINFO info{};
    info.PixelType = PixelType;
    info.BitsPerPixel = Bits;
    info.ImageWidth = Width;
    info.ImageLength = Length;
    info.XResolution = FloatToFix32(300);
    info.YResolution = FloatToFix32(150);
    return info;
}

// A copy of what a packed DIB holds, so a test can free the handle and go on checking.
struct TDibFacts {
    int32_t Width = 0, Height = 0, BitCount = 0;
    uint32_t ClrUsed = 0;
    std::vector<TRGBQuad> Palette;
    std::vector<std::vector<uint8_t>> RowsTopDown;  // each row's bytes as the DIB holds them
    int32_t XPelsPerMeter = 0, YPelsPerMeter = 0;
};

// Reads the DIB under a lock and copies everything out; the handle stays the caller's to free.
TDibFacts FactsOf(HGLOBAL Dib)
{
    TDibFacts facts;
    TLockedBlock locked(Dib);
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
    facts.Width = header->biWidth;
    facts.Height = header->biHeight;
    facts.BitCount = header->biBitCount;
    facts.ClrUsed = header->biClrUsed;
    facts.XPelsPerMeter = header->biXPelsPerMeter;
    facts.YPelsPerMeter = header->biYPelsPerMeter;
    const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(locked.Data()));
    // The comparison counts as 0 or 1, so above 8 bits per pixel the palette is left empty,
    // whatever DibNumColors returns.
    facts.Palette.assign(table, table + DibNumColors(locked.Data()) * (header->biBitCount <= 8));
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Data()));
    // 64 bits wide, so y * stride below is not computed in 32 bits.
    const int64_t stride = DibRowBytes(locked.Data());
    // A DIB with positive height stores its bottom row first, so walking y downwards yields the
    // top row first. For 2 rows of 4 bytes it takes bytes 4 to 7, then 0 to 3. The padding at the
    // end of each row is included.
    for (int32_t y = facts.Height - 1; y >= 0; --y) facts.RowsTopDown.emplace_back(bits + y * stride, bits + (y + 1) * stride);
    return facts;
}

// Leaves the reserved byte out, as it carries no colour.
bool SameColour(const TRGBQuad& A, const TRGBQuad& B)
{
    return A.rgbRed == B.rgbRed && A.rgbGreen == B.rgbGreen && A.rgbBlue == B.rgbBlue;
}

constexpr TRGBQuad Black{0, 0, 0, 0};
constexpr TRGBQuad White{255, 255, 255, 0};

// Each case runs one layout of raw rows through TwainRawToDib and compares depth, leading palette
// entries and leading row bytes. The expected rows are listed top first, although the DIB stores
// them the other way round.
TEST(TwainDibTest, RawRowsBecomeDibsOfTheirKind)
{
    TW_PALETTE8 palette{};
    palette.NumColors = 3;
    // The first number is the entry's index, then come red 10, green 20 and blue 30. The DIB's
    // quad starts with blue, so the case below expects {30, 20, 10, 0}.
    palette.Colors[0] = {0, 10, 20, 30};
    palette.Colors[1] = {1, 40, 50, 60};
    palette.Colors[2] = {2, 70, 80, 90};
    struct TCase {
        const char* Name;
        TRawImageFacts Facts;
        std::vector<uint8_t> Data;  // the source's rows, top first, DWORD-aligned
        int32_t BitCount;
        std::vector<TRGBQuad> Palette;             // expected first entries
        std::vector<std::vector<uint8_t>> Rows;    // expected first bytes of each row, top first
    };
    // Sets only the image info; the cases built straight from it rely on the defaults of
    // TRawImageFacts, chocolate flavour and rows from the top.
    auto facts = [](TW_IMAGEINFO Info) {
        TRawImageFacts f;
        f.Info = Info;
        return f;
    };
    TRawImageFacts vanilla = facts(InfoOf(TWPT_BW, 1, 8, 2));
    // The flavour changes the palette and not the pixels: both black and white cases expect the
    // bytes 0xf0 and 0x0f, with the two colours exchanged.
    vanilla.PixelFlavor = TWPF_VANILLA;
    TRawImageFacts paletted = facts(InfoOf(TWPT_PALETTE, 8, 2, 1));
    // The facts hold only a pointer, so the palette must outlive the conversions below.
    paletted.Palette = &palette;
    TRawImageFacts bottomUp = facts(InfoOf(TWPT_GRAY, 8, 2, 2));
    // The first row in the data is now the bottom one: {1, 2} then {3, 4} reads as {3, 4} above
    // {1, 2}.
    bottomUp.TopDown = false;
    // Gray of 4 bits has 16 levels, so neighbours lie 255 / 15 = 17 apart, and entry 1 is {17, 17,
    // 17}. In the last case 4 bytes cover one row of three, and the other two must come out as
    // zeros.
    const std::vector<TCase> cases = {
        {"black and white, chocolate", facts(InfoOf(TWPT_BW, 1, 8, 2)), {0xf0, 0, 0, 0, 0x0f, 0, 0, 0}, 1, {Black, White},
         {{0xf0}, {0x0f}}},
        {"black and white, vanilla", vanilla, {0xf0, 0, 0, 0, 0x0f, 0, 0, 0}, 1, {White, Black}, {{0xf0}, {0x0f}}},
        {"gray of 8 bits", facts(InfoOf(TWPT_GRAY, 8, 3, 2)), {1, 2, 3, 0, 4, 5, 6, 0}, 8,
         {Black, {1, 1, 1, 0}, {2, 2, 2, 0}}, {{1, 2, 3}, {4, 5, 6}}},
        {"gray of 4 bits, a ramp over 0..255", facts(InfoOf(TWPT_GRAY, 4, 2, 1)), {0x0f, 0, 0, 0}, 4,
         {Black, {17, 17, 17, 0}}, {{0x0f}}},
        {"rows of a native DIB stay bottom-up", bottomUp, {1, 2, 0, 0, 3, 4, 0, 0}, 8, {Black}, {{3, 4}, {1, 2}}},
        {"RGB of 24 bits", facts(InfoOf(TWPT_RGB, 24, 2, 1)), {1, 2, 3, 4, 5, 6, 0, 0}, 24, {}, {{3, 2, 1, 6, 5, 4}}},
        {"RGB of 32 bits keeps the fourth byte", facts(InfoOf(TWPT_RGB, 32, 2, 1)), {1, 2, 3, 9, 4, 5, 6, 8}, 32, {},
         {{3, 2, 1, 9, 6, 5, 4, 8}}},
        {"the source's palette", paletted, {2, 0, 0, 0}, 8, {{30, 20, 10, 0}, {60, 50, 40, 0}, {90, 80, 70, 0}}, {{2, 0}}},
        {"rows the data does not hold stay zero", facts(InfoOf(TWPT_GRAY, 8, 2, 3)), {7, 7, 0, 0}, 8, {Black},
         {{7, 7}, {0, 0}, {0, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string problem;
        HGLOBAL dib = TwainRawToDib(c.Facts, c.Data.data(), c.Data.size(), problem);
        // Ends the test at once on a null handle, since FactsOf would read through it.
        ASSERT_NE(dib, nullptr) << problem;
        const TDibFacts got = FactsOf(dib);
        GlobalFree(dib);
        EXPECT_EQ(got.Width, c.Facts.Info.ImageWidth);
        EXPECT_EQ(got.Height, c.Facts.Info.ImageLength);
        EXPECT_EQ(got.BitCount, c.BitCount);
        // The cases list just the first entries, so the real palette may be longer but not
        // shorter.
        ASSERT_GE(got.Palette.size(), c.Palette.size());
        for (size_t i = 0; i < c.Palette.size(); ++i) EXPECT_TRUE(SameColour(got.Palette[i], c.Palette[i])) << i;
        if (c.BitCount <= 8) {
            EXPECT_EQ(got.ClrUsed, got.Palette.size());
        }
        // Must hold before the loop, which indexes the DIB's rows by the expected ones.
        ASSERT_EQ(got.RowsTopDown.size(), c.Rows.size());
        for (size_t y = 0; y < c.Rows.size(); ++y)
            EXPECT_EQ(std::vector<uint8_t>(got.RowsTopDown[y].begin(), got.RowsTopDown[y].begin() + c.Rows[y].size()),
                      c.Rows[y])
                << "row " << y;
    }
}

TEST(TwainDibTest, SixteenBitGrayArrivesAsEightBitsInItsOrder)
{
    // 64 x 64 pixels, each row one level, from dark at the top to bright at the bottom.
    const int32_t side = 64;
    // A row takes 64 * 2 = 128 bytes, already a multiple of 4, so the data needs no padding.
    std::vector<uint8_t> data(static_cast<size_t>(side) * side * 2);
    for (int32_t i = 0; i < side * side; ++i) {
        // i / side is the row: row 0 gets 1000 and row 63 gets 1000 + 63 * 500 = 32500, which fits
        // 16 bits.
        const auto level = static_cast<uint16_t>(1000 + i / side * 500);
        std::memcpy(data.data() + 2 * i, &level, 2);
    }
    // The same bytes are read in both orders, so only the vertical direction of the result may
    // change.
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "memory transfer" : "native transfer");
        TRawImageFacts facts;
        facts.Info = InfoOf(TWPT_GRAY, 16, side, side);
        facts.TopDown = topDown;
        std::string problem;
        HGLOBAL dib = TwainRawToDib(facts, data.data(), data.size(), problem);
        ASSERT_NE(dib, nullptr) << problem;
        const TDibFacts got = FactsOf(dib);
        GlobalFree(dib);
        EXPECT_EQ(got.BitCount, 8);
        // 300 dots per inch / 0.0254 m = 11811.02, rounded to 11811.
        EXPECT_EQ(got.XPelsPerMeter, 11811);
        EXPECT_EQ(got.Height, side);
        // The darkest source row is the top one for a memory transfer, the bottom one for a
        // native DIB; the window spreads the levels over the 8-bit range.
        const std::vector<uint8_t>& first = got.RowsTopDown.front();
        const std::vector<uint8_t>& last = got.RowsTopDown.back();
        // Compares the top left pixel with the bottom right one.
        if (topDown) {
            EXPECT_LT(first[0], last[side - 1]);
        } else {
            EXPECT_GT(first[0], last[side - 1]);
        }
        // Merely dropping the low byte would map 1000 to 3 and 32500 to 126, a spread of 123; the
        // limit of 200 therefore demands a real stretch over the levels present.
        EXPECT_GE(std::max(first[0], last[side - 1]) - std::min(first[0], last[side - 1]), 200);
    }
}

// Three parts: kinds that are refused with a message, the conversion of a resolution to pixels per
// metre, and which unit applies when the source does or does not name one.
TEST(TwainDibTest, KindsWithoutADibAndTheResolution)
{
    struct TCase {
        int16_t Type, Bits;
        const char* Problem;
    };
    for (const TCase& c : {TCase{TWPT_CMYK, 32, "Cannot handle image with pixel type 'CMYK' and '32' bits per pixel"},
                           TCase{TWPT_RGB, 48, "Cannot handle image with pixel type 'RGB' and '48' bits per pixel"},
                           TCase{TWPT_GRAY, 12, "Cannot handle image with pixel type 'Gray' and '12' bits per pixel"},
                           TCase{TWPT_GRAY, 2, "Cannot handle image with pixel type 'Gray' and '2' bits per pixel"},
                           TCase{TWPT_BW, 8, "Cannot handle image with pixel type 'Black and White' and '8' bits per pixel"}}) {
        TRawImageFacts facts;
        facts.Info = InfoOf(c.Type, c.Bits, 2, 2);
        std::string problem;
        // More than any case needs, as 2 x 2 pixels of 48 bits take 24 bytes, so the refusal comes
        // from the kind and not from short data.
        const std::vector<uint8_t> data(64, 0);
        EXPECT_EQ(TwainRawToDib(facts, data.data(), data.size(), problem), nullptr);
        EXPECT_EQ(problem, c.Problem);
    }
    struct TResolution {
        double Value;
        uint16_t Units;
        int32_t PelsPerMeter;
    };
    // 100 per centimetre is 100 * 100 = 10000 per metre. A unit of pixels has no physical length
    // and a resolution of 0 is unknown, so both give 0.
    for (const TResolution& r : {TResolution{300, TWUN_INCHES, 11811}, TResolution{100, TWUN_CENTIMETERS, 10000},
                                 TResolution{300, TWUN_PIXELS, 0}, TResolution{0, TWUN_INCHES, 0}})
        EXPECT_EQ(PelsPerMeterOf(r.Value, r.Units), r.PelsPerMeter) << r.Value << " " << r.Units;
    // The source's units when it tells them, else the manager's default.
    TRawImageFacts facts;
    facts.Info = InfoOf(TWPT_GRAY, 8, 1, 1);
    facts.DefaultUnits = TWUN_CENTIMETERS;
    std::string problem;
    // One gray pixel padded to a DWORD-aligned row.
    const uint8_t pixel[4] = {};
    HGLOBAL dib = TwainRawToDib(facts, pixel, sizeof pixel, problem);
    // With no unit from the source the default of centimetres applies: 300 * 100 across and 150 *
    // 100 down.
    EXPECT_EQ(FactsOf(dib).XPelsPerMeter, 30000);
    EXPECT_EQ(FactsOf(dib).YPelsPerMeter, 15000);
    GlobalFree(dib);
    // Now the source's own unit overrides the default, which is still set to centimetres.
    facts.Units = TWUN_INCHES;
    dib = TwainRawToDib(facts, pixel, sizeof pixel, problem);
    // 150 / 0.0254 = 5905.51, so the value is rounded; cutting it off would give 5905.
    EXPECT_EQ(FactsOf(dib).YPelsPerMeter, 5906);
    GlobalFree(dib);
}

// A FIX32 is Whole + Frac / 65536 with an unsigned Frac, so -1.5 is stored as -2 and 0x8000. The
// two cases of half a unit, 0.5 / 65536 with either sign, must move away from zero to 1 and -1
// units; -1 unit is Whole -1 with Frac 0xffff.
TEST(TwainDibTest, Fix32RoundsHalfAwayFromZero)
{
    struct TCase {
        double Value;
        int16_t Whole;
        uint16_t Frac;
        double Back;
    };
    for (const TCase& c : {TCase{1.5, 1, 0x8000, 1.5}, TCase{-1.5, -2, 0x8000, -1.5}, TCase{300, 300, 0, 300},
                           TCase{0.1, 0, 6554, 6554 / 65536.0}, TCase{-0.5 / 65536, -1, 0xffff, -1 / 65536.0},
                           TCase{0.5 / 65536, 0, 1, 1 / 65536.0}}) {
        SCOPED_TRACE(c.Value);
        const TW_FIX32 fix = FloatToFix32(c.Value);
        EXPECT_EQ(fix.Whole, c.Whole);
        EXPECT_EQ(fix.Frac, c.Frac);
        // Compares with the rounded value and not the input: 0.1 * 65536 = 6553.6 is stored as
        // 6554, so 6554 / 65536 comes back.
        EXPECT_DOUBLE_EQ(Fix32ToFloat(fix), c.Back);
        // The trip through a capability's 32-bit item must lose nothing, hence the exact
        // comparison.
        EXPECT_EQ(Fix32ToFloat(ItemToFix32(Fix32ToItem(fix))), c.Back);
    }
}

}  // namespace
}  // namespace orbenta::testing
