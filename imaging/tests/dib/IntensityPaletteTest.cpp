/*
 * Applies intensity settings to 256-entry gray palettes and checks chosen entries of the result.
 * Most tests start from a ramp in which entry i has level i, so an expected number is the
 * transformed index itself. Windows and gamma come first, then kinds driven by a curve, kinds that
 * add colour, and the pseudo-colour ramp. The last test reads dimensions from both kinds of bitmap
 * header.
 */
#include "imaging/dib/IntensityPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/dib/DibHelpers.h"

namespace orbenta {
namespace {

std::vector<TRGBQuad> Ramp()
{
    std::vector<TRGBQuad> table(256);
    for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return table;
}

// One channel is enough to compare tables that are expected to stay gray.
std::vector<int> Blues(const std::vector<TRGBQuad>& table)
{
    std::vector<int> values;
    for (const TRGBQuad& e : table) values.push_back(e.rgbBlue);
    return values;
}

// The record holds kind, low, high and gamma. Each case lists only the entries worth checking: the
// ends, the window's edges and a value between.
TEST(IntensityPaletteTest, LinearWindowAndGamma)
{
    struct Case {
        const char* name;
        TIntensityRecord record;
        std::vector<std::pair<int, int>> levels;  // entry -> expected gray
    };
    // Levels scale by 256: with the window 0.5 to 1, entry 192 gives (192/256 - 0.5) / 0.5 x 256 =
    // 128. A window of no width acts as a threshold, with 128 still black and 129 white, and must
    // not divide by zero.
    const Case cases[] = {
        {"identity", {1, 0, 1, 0}, {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
        {"upper half", {1, 0.5, 1, 0}, {{0, 0}, {128, 0}, {129, 2}, {192, 128}, {255, 254}}},
        {"narrow window", {1, 0.5, 0.5, 0}, {{127, 0}, {128, 0}, {129, 255}}},
        {"brighter", {1, 0, 1, 1}, {{0, 0}, {64, 128}, {255, 255}}},    // e = 1/2: 256 x sqrt(64/256)
        {"darker", {1, 0, 1, -1}, {{0, 0}, {128, 64}, {16, 1}}},        // e = 2: 256 x (128/256)^2
        {"none", {0, 0.5, 0.7, 2}, {{0, 0}, {128, 128}, {255, 255}}},  // kind 0 changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TRGBQuad> table = Ramp();
        ApplyIntensityToPalette({}, table.data(), 256, c.record);
        for (const auto& [entry, gray] : c.levels) {
            EXPECT_EQ(gray, table[entry].rgbBlue) << entry;
            EXPECT_EQ(gray, table[entry].rgbRed) << entry;
            EXPECT_EQ(0, table[entry].rgbReserved);
        }
    }
}

TEST(IntensityPaletteTest, CurveKinds)
{
    // A falling curve, so a kind that ignored it and kept the ramp would fail. Entry 100 gives 256
    // x (1 - 100/256) = 156.
    std::vector<double> curve(256);
    for (int i = 0; i < 256; ++i) curve[i] = 1 - i / 256.0;
    std::vector<TRGBQuad> table = Ramp();
    ApplyIntensityToPalette(curve, table.data(), 256, {EnhanceEqualize, 0, 1, 0});
    EXPECT_EQ(255, table[0].rgbGreen);  // 256 limited to 255
    EXPECT_EQ(156, table[100].rgbGreen);
    EXPECT_EQ(1, table[255].rgbRed);
    // Without a curve such kinds change nothing, gamma included.
    table = Ramp();
    ApplyIntensityToPalette({}, table.data(), 256, {EnhanceEqualize, 0, 1, 1});
    EXPECT_EQ(Blues(Ramp()), Blues(table));
    // A short curve leaves the levels beyond it.
    table = Ramp();
    ApplyIntensityToPalette(std::span<const double>(curve.data(), 10), table.data(), 256, {5, 0, 1, 0});
    EXPECT_EQ(256 - 9, table[9].rgbBlue);
    EXPECT_EQ(10, table[10].rgbBlue);
}

TEST(IntensityPaletteTest, ColourKindsColourAGrayTable)
{
    // These two kinds need no curve: they are given an empty one and must still change the table.
    for (const uint8_t kind : {EnhanceBanding, EnhanceDifference}) {
        SCOPED_TRACE(int(kind));
        std::vector<TRGBQuad> table = Ramp();
        ApplyIntensityToPalette({}, table.data(), 256, {kind, 0, 1, 0});
        int coloured = 0;
        // Adds 1 for an entry whose three channels are not all equal. More than half the table
        // must be coloured, which leaves room for some grays.
        for (const TRGBQuad& e : table) coloured += e.rgbBlue != e.rgbRed || e.rgbGreen != e.rgbRed;
        EXPECT_GT(coloured, 128);
    }
    // Banding: the levels of one band share their colour.
    std::vector<TRGBQuad> table = Ramp();
    ApplyIntensityToPalette({}, table.data(), 256, {EnhanceBanding, 0, 1, 0});
    // Compares all four bytes of an entry. Levels 32 and 47 lie in one band of 16, and 48 starts
    // the next.
    EXPECT_EQ(0, std::memcmp(&table[32], &table[47], 4));
    EXPECT_NE(0, std::memcmp(&table[47], &table[48], 4));
}

TEST(IntensityPaletteTest, PseudoColourRampFollowsLuminance)
{
    std::vector<TRGBQuad> table = Ramp();
    PseudoColorPalette(table.data(), 256);
    // Gives red, green, blue, although an entry stores blue first.
    const auto colour = [&](int i) { return std::vector<int>{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue}; };
    EXPECT_EQ((std::vector<int>{0, 0, 0}), colour(0));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), colour(51));     // 51 / 255 x 5 = 1: blue
    EXPECT_EQ((std::vector<int>{0, 255, 0}), colour(102));    // green
    EXPECT_EQ((std::vector<int>{255, 255, 0}), colour(153));  // yellow
    EXPECT_EQ((std::vector<int>{255, 0, 0}), colour(204));    // red
    EXPECT_EQ((std::vector<int>{255, 255, 255}), colour(255));
    // Relative to the entries' own range: two entries give the two ends.
    TRGBQuad two[2] = {{10, 10, 10, 0}, {20, 20, 20, 0}};
    PseudoColorPalette(two, 2);
    // A sum of 0 means all three channels are black; 3 x 255 below can only be white.
    EXPECT_EQ(0, two[0].rgbRed + two[0].rgbGreen + two[0].rgbBlue);
    EXPECT_EQ(3 * 255, two[1].rgbRed + two[1].rgbGreen + two[1].rgbBlue);
    // Equal luminance everywhere: nothing changes.
    TRGBQuad same[3] = {{7, 7, 7, 0}, {7, 7, 7, 0}, {7, 7, 7, 9}};
    PseudoColorPalette(same, 3);
    EXPECT_EQ(7, same[1].rgbGreen);
    EXPECT_EQ(9, same[2].rgbReserved);
}

TEST(IntensityPaletteTest, DibWidthAndHeightFromEitherHeader)
{
    // The leading size, 12 against 40, tells the two headers apart.
    TBitmapCoreHeader core{12, 300, 200, 1, 8};
    EXPECT_EQ(300, DibWidth(&core));
    EXPECT_EQ(200, DibHeight(&core));
    TBitmapInfoHeader info{};
    // A width of 70000 does not fit the core header's 16 bits, and -5 shows that the sign of a
    // top-down height is passed on.
    DibInitHeader(info, 70000, -5, 0, 24);
    EXPECT_EQ(70000, DibWidth(&info));
    EXPECT_EQ(-5, DibHeight(&info));
}

}  // namespace
}  // namespace orbenta
