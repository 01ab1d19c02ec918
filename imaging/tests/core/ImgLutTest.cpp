/*
 * Checks a lookup table that maps input levels to output levels, from its construction to its use
 * on pixels. Most cases build a window with a low and a high bound plus gamma and contrast
 * settings, then read single entries back and compare them with the formula worked out in the
 * test. The line drawing that underlies the plain window is tested by itself first. The
 * application tests take those entries as the reference, so they show that rows, strides and
 * threads are handled properly, not that the table's values are right.
 */
#include "imaging/core/ImgLut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ParallelRows.h"

namespace orbenta {
namespace {

// Pixel format codes handed to the table's constructor and to PerformLut8uC3; the signed one
// serves here as a format that must be refused.
constexpr int32_t kGray8 = 1, kColour8 = 2, kGray16 = 4, kSigned16 = 6;

std::vector<int32_t> Entries(const TImgLut& lut)
{
    // Reading through Entry rather than Table keeps the helper independent of how many bytes an
    // entry takes.
    std::vector<int32_t> entries(static_cast<size_t>(lut.InputLevelCount()));
    for (int32_t p = 0; p < lut.InputLevelCount(); ++p) entries[p] = lut.Entry(p);
    return entries;
}

TEST(ImgLutTest, CreatesTablesOfTheModeAndFormat)
{
    // The byte count is inputs times entry width: 256 * 3 = 768 for colour and 65536 * 2 = 131072
    // for 16 bits. Limiting the outputs to 1024 levels does not shrink the table, as an entry
    // still takes two bytes.
    const struct {
        int32_t format;
        uint8_t mode;
        int32_t inputs, outputs;
        size_t bytes;
    } cases[] = {
        {kGray8, TImgLut::Mode8, 256, 256, 256},
        {kColour8, TImgLut::ModeColor, 256, 256, 768},
        {kGray16, TImgLut::Mode16_1024, 65536, 1024, 131072},
        {kGray16, TImgLut::Mode16, 65536, 65536, 131072},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const TImgLut lut(c.format, c.mode);
        EXPECT_EQ(lut.InputLevelCount(), c.inputs);
        EXPECT_EQ(lut.OutputLevelCount(), c.outputs);
        EXPECT_EQ(lut.Table().size(), c.bytes);
        EXPECT_FALSE(lut.GammaOn());
        EXPECT_FALSE(lut.ContrastOn());
        EXPECT_TRUE(lut.Curve().empty());
    }
}

TEST(ImgLutTest, FillLineVisitsTheBresenhamPoints)
{
    // Ties go towards the end point, so a line and its reverse visit different points. From (0, 0)
    // to (4, 2) the exact height at x = 1 is 0.5 and y becomes 1; coming back from (4, 2) the same
    // tie gives y = 0.
    const struct {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> points;
    } cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {5, 5, 5, 5, {{5, 5}}},
        {2, 7, 2, 4, {{2, 7}, {2, 6}, {2, 5}, {2, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        std::vector<std::pair<int, int>> seen;
        TImgLut::FillLine(c.x0, c.y0, c.x1, c.y1, [&](int32_t x, int32_t y) { seen.emplace_back(x, y); });
        EXPECT_EQ(seen, c.points);
    }
}

TEST(ImgLutTest, FillLineColumnsEndsEachColumnWhereTheLineDoes)
{
    // Every column once, in the line's order, with the point FillLine leaves there last.
    auto lastPoints = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        std::vector<std::pair<int32_t, int32_t>> points;
        TImgLut::FillLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
            // The x coordinate never turns back along a line, so comparing with the last stored
            // point is enough to merge a column. The line (0, 0) to (1, 3) visits four points and
            // reduces to (0, 1) and (1, 3).
            if (!points.empty() && points.back().first == x)
                points.back().second = y;
            else
                points.emplace_back(x, y);
        });
        return points;
    };
    auto check = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        std::vector<std::pair<int32_t, int32_t>> seen;
        TImgLut::FillLineColumns(x0, y0, x1, y1, [&](int32_t x, int32_t y) { seen.emplace_back(x, y); });
        // A failed ASSERT leaves just this lambda, so the remaining lines are still checked.
        ASSERT_EQ(seen, lastPoints(x0, y0, x1, y1)) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    };
    // Covers single points, vertical, diagonal, flat and very steep lines in both directions, with
    // negative coordinates among them.
    const struct {
        int32_t x0, y0, x1, y1;
    } lines[] = {
        {5, 5, 5, 5},       {0, 0, 4, 2},        {0, 0, 1, 3},         {3, 0, 0, 1000},  {2, 7, 2, -40},
        {0, 1000, 4, 0},    {10, -3, 0, 50000},  {0, 0, 7, 7},         {7, 7, 0, 0},     {0, 0, 2, 3},
        {0, 0, 65535, 1},   {0, 0, 3, 2000000},  {0, 2000000, 2, 0},   {-5, 0, 5, 11},
    };
    for (const auto& l : lines) check(l.x0, l.y0, l.x1, l.y1);
    // The fixed seed makes a failing line reproducible with the same C library.
    std::srand(17);
    for (int i = 0; i < 20000; ++i) {
        // Even rounds draw from -6..5, where ties and short lines are frequent, odd ones from
        // -300..299. Every fifth line ends at most one column from its start, which gives vertical
        // and nearly vertical lines.
        const int32_t span = i % 2 == 0 ? 12 : 600;
        auto any = [&] { return std::rand() % span - span / 2; };
        const int32_t x0 = any(), y0 = any();
        check(x0, y0, i % 5 == 0 ? x0 + std::rand() % 3 - 1 : any(), any());
    }
}

TEST(ImgLutTest, WindowRisesAlongTheLine)
{
    TImgLut lut(kGray8, TImgLut::Mode8);
    // The high bound is exclusive: the line runs from (100, 0) to (199, 255), which is 99 steps
    // and not 100.
    lut.BuildWindow(100, 200, 0, 0.5);
    const std::vector<int32_t> e = Entries(lut);
    for (int p = 0; p < 100; ++p) ASSERT_EQ(e[p], 0) << p;
    EXPECT_EQ(e[100], 1);  // the last of the points drawn at that position
    for (int p = 199; p < 256; ++p) ASSERT_EQ(e[p], 255) << p;
    for (int p = 101; p < 199; ++p) {
        ASSERT_GE(e[p], e[p - 1]) << p;
        // At p = 150 the ideal is 50 * 255 / 99 = 128.8. The line is steeper than one level per
        // column and a column keeps its last point, so entries lie a little above the ideal; the
        // tolerance allows for that.
        EXPECT_NEAR(e[p], (p - 100) * 255.0 / 99, 3.0) << p;
    }
}

TEST(ImgLutTest, EmptyWindowIsAStep)
{
    TImgLut lut(kGray8, TImgLut::Mode8);
    // Equal bounds would leave no position to draw on, so the high bound is moved up by one, and
    // the single position 120 already gets the full output.
    lut.BuildWindow(120, 120, 0, 0.5);
    const std::vector<int32_t> e = Entries(lut);
    for (int p = 0; p < 256; ++p) ASSERT_EQ(e[p], p < 120 ? 0 : 255) << p;
    EXPECT_EQ(lut.WindowLow(), 120);
    EXPECT_EQ(lut.WindowHigh(), 121);
}

TEST(ImgLutTest, GammaRaisesTheNormalisedLevel)
{
    TImgLut lut(kGray8, TImgLut::Mode8);
    lut.BuildWindow(0, 256, 1, 0.5);  // factor 0.5: brighter
    EXPECT_DOUBLE_EQ(lut.GammaFactor(), 0.5);
    EXPECT_EQ(lut.Entry(64), 128);  // 255 * (64 / 255) ^ 0.5 = 127.75
    EXPECT_EQ(lut.Entry(0), 0);
    EXPECT_EQ(lut.Entry(255), 255);
    lut.BuildWindow(0, 256, -1, 0.5);  // factor 2: darker
    EXPECT_EQ(lut.Entry(64), 16);      // 255 * (64 / 255) ^ 2 = 16.06
    for (int p = 0; p < 256; ++p) {
        // Gamma normalises by 255, the highest level, so 0 and 255 stay fixed whatever the
        // exponent.
        ASSERT_EQ(lut.Entry(p), std::nearbyint(255 * std::pow(p / 255.0, 2.0))) << p;
    }
}

TEST(ImgLutTest, ContrastBendsTheWindowIntoAnSCurve)
{
    TImgLut plain(kGray8, TImgLut::Mode8), shaped(kGray8, TImgLut::Mode8);
    plain.BuildWindow(0, 256, 0, 0.5);
    EXPECT_FALSE(plain.ContrastOn());
    // 0.5 is the neutral contrast and leaves the straight line; a larger value darkens the lower
    // half and brightens the upper half around the middle.
    shaped.BuildWindow(0, 256, 0, 0.8);
    EXPECT_TRUE(shaped.ContrastOn());
    EXPECT_EQ(shaped.Entry(0), 0);
    EXPECT_EQ(shaped.Entry(255), 255);
    EXPECT_LT(shaped.Entry(60), plain.Entry(60));
    EXPECT_GT(shaped.Entry(195), plain.Entry(195));
    EXPECT_NEAR(shaped.Entry(128), 128, 1);
    // gain(0.8, t) for t = 60/256: e = ln(0.2)/ln(0.5), (2t)^e / 2
    const double e = std::log(0.2) / std::log(0.5);
    // The exponent is about 2.32, so the entry is 255 * 0.469 ^ 2.32 / 2, about 22, against
    // roughly 60 on the straight line. Here t is divided by the window width of 256, unlike the
    // 255 used for gamma.
    EXPECT_EQ(shaped.Entry(60), std::nearbyint(255 * std::pow(2 * 60 / 256.0, e) / 2));
}

TEST(ImgLutTest, CurveOfOneLevelIsAStepAtThatLevel)
{
    std::vector<uint32_t> counts(256, 0);
    counts[77] = 1000;
    TImgLut lut(kGray8, TImgLut::Mode8);
    // The curve has to be set before the window is built, as the window takes its shape from it.
    // With all 1000 counts at level 77, the running share is zero up to 76 and complete from 77
    // on, hence the step.
    lut.SetCurvePointsRel(true, counts, 0.0, 1.0);
    EXPECT_EQ(lut.CurveTotal(), 1000u);
    lut.BuildWindowRel(0.0, 1.0, 0, 0.5);
    for (int p = 0; p < 256; ++p) ASSERT_EQ(lut.Entry(p), p < 77 ? 0 : 255) << p;

    // Counts outside low..high are left out of the curve; disabling clears it.
    lut.SetCurvePoints(true, counts, 78, 255);
    EXPECT_EQ(lut.CurveTotal(), 0u);
    lut.SetCurvePoints(false, counts, 0, 255);
    EXPECT_TRUE(lut.Curve().empty());
    // Ten counts do not match the table's 256 input levels and are refused.
    EXPECT_THROW(lut.SetCurvePoints(true, std::vector<uint32_t>(10, 1), 0, 255), Exception);
}

TEST(ImgLutTest, SixteenBitTablesAndTheirApplication)
{
    TImgLut lut(kGray16, TImgLut::Mode16);
    lut.BuildWindow(0, 65536, 0, 0.5);
    EXPECT_EQ(lut.Entry(0), 0);
    EXPECT_EQ(lut.Entry(12345), 12345);
    EXPECT_EQ(lut.Entry(65535), 65535);

    lut.BuildWindow(1000, 5000, 0, 0.5);
    EXPECT_EQ(lut.Entry(999), 0);
    EXPECT_EQ(lut.Entry(4999), 65535);
    // The slope is about 16.4 output levels per input, so the tolerance of 20 is little more than
    // one input step around 32776.
    EXPECT_NEAR(lut.Entry(3000), (3000 - 1000) * 65535.0 / 3999, 20);

    // Rows with padding on both sides.
    const Ipp16u src[2][4] = {{0, 1000, 3000, 99}, {5000, 65535, 4000, 99}};
    Ipp16u dst[2][3] = {};
    // Strides are in bytes, not samples: 8 for the source and 6 for the destination. The width of
    // 3 leaves out the 99 that ends each source row.
    lut.Apply16u(&src[0][0], sizeof(src[0]), IppiSize{3, 2}, sizeof(dst[0]), &dst[0][0]);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst[y][x], lut.Entry(src[y][x]));
    }
}

TEST(ImgLutTest, EightBitApplicationUsesTheStep)
{
    TImgLut lut(kGray8, TImgLut::Mode8);
    lut.BuildWindow(0, 256, 1, 0.5);
    const Ipp8u src[2][5] = {{0, 64, 128, 255, 7}, {1, 2, 3, 4, 7}};
    Ipp8u dst[2][6] = {};
    // The strides differ by one byte, so mixing them up would shift the second row. The source's
    // fifth sample, 7, would map to 42, so a zero at that place shows that it was not processed.
    lut.Apply8u(&src[0][0], 5, IppiSize{4, 2}, 6, &dst[0][0]);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst[y][x], lut.Entry(src[y][x]));
        EXPECT_EQ(dst[y][4], 0);  // untouched
    }
}

// A large image is split into row bands on several threads; every sample goes through the table
// and the padding stays as it was, whatever the split.
TEST(ImgLutTest, LargeImagesGiveTheSameResultOnAnyNumberOfThreads)
{
    // The step counts samples, which leaves 35 of padding in a row; the 16-bit calls double it to
    // get bytes.
    constexpr int32_t width = 1501, height = 1003, step = 1536;
    std::vector<Ipp8u> src8(static_cast<size_t>(step) * height);
    std::vector<Ipp16u> src16(src8.size());
    for (size_t i = 0; i < src8.size(); ++i) {
        src8[i] = static_cast<Ipp8u>(i * 7919 % 251);
        src16[i] = static_cast<Ipp16u>(i * 104729 % 65521);
    }
    TImgLut lut8(kGray8, TImgLut::Mode8);
    lut8.BuildWindow(30, 220, 0.5, 0.6);
    TImgLut lut16(kGray16, TImgLut::Mode16);
    lut16.BuildWindow(8000, 56000, -0.5, 0.5);
    auto apply = [&](int32_t threads) {
        SetRowBandThreadLimit(threads);
        // The fill value makes a write into the padding visible, which a zeroed buffer could hide.
        std::pair<std::vector<Ipp8u>, std::vector<Ipp16u>> out{std::vector<Ipp8u>(src8.size(), 0xEE),
                                                               std::vector<Ipp16u>(src16.size(), 0xEEEE)};
        lut8.Apply8u(src8.data(), step, IppiSize{width, height}, step, out.first.data());
        lut16.Apply16u(src16.data(), 2 * step, IppiSize{width, height}, 2 * step, out.second.data());
        return out;
    };
    const auto one = apply(1);
    const auto many = apply(8);
    // The limit outlives this test, so it is not left at 8 for whatever runs next.
    SetRowBandThreadLimit(0);
    EXPECT_TRUE(one == many);
    // The two results were compared in full above, so a sample of rows is enough to tie them to
    // the table.
    for (int32_t y = 0; y < height; y += 97) {
        for (int32_t x = 0; x < step; ++x) {
            const size_t i = static_cast<size_t>(y) * step + x;
            ASSERT_EQ(many.first[i], x < width ? lut8.Entry(src8[i]) : 0xEE) << x << ", " << y;
            ASSERT_EQ(many.second[i], x < width ? lut16.Entry(src16[i]) : 0xEEEE) << x << ", " << y;
        }
    }
}

TEST(ImgLutTest, ColourTableMapsIntoTwentyFourBits)
{
    TImgLut lut(kGray8, TImgLut::ModeColor);
    lut.BuildWindow(0, 256, 1, 0.5);
    for (int p = 0; p < 256; ++p) {
        // An entry takes three bytes, and without separate channel curves they must be equal; the
        // checks below rely on this when they compare any channel with Entry.
        const uint8_t* entry = &lut.Table()[3 * p];
        ASSERT_TRUE(entry[0] == entry[1] && entry[1] == entry[2]);
    }
    // Gray 8-bit source.
    const Ipp8u gray[3] = {0, 64, 200};
    Ipp8u out[9] = {};
    lut.PerformLut8uC3(gray, 3, IppiSize{3, 1}, kGray8, 9, out);
    for (int x = 0; x < 3; ++x) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[3 * x + c], lut.Entry(gray[x]));
    }
    // Colour source, channel by channel.
    const Ipp8u colour[6] = {10, 64, 250, 0, 1, 2};
    // A colour sample picks its entry by its own value and takes the byte of its own channel, so
    // the three channels of a pixel are mapped independently.
    lut.PerformLut8uC3(colour, 6, IppiSize{2, 1}, kColour8, 9, out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], lut.Entry(colour[i]));
    // 16-bit source through a table of 65536 colour entries.
    TImgLut wide(kGray16, TImgLut::ModeColor);
    wide.BuildWindow(0, 65536, 0, 0.5);
    const Ipp16u deep[2] = {300, 65535};
    wide.PerformLut8uC3(deep, 4, IppiSize{2, 1}, kGray16, 6, out);
    EXPECT_EQ(out[0], wide.Entry(300));
    // Index 5 is the last channel of the second pixel, so this also shows that the whole row was
    // written.
    EXPECT_EQ(out[5], wide.Entry(65535));

    EXPECT_THROW(
        {
            try {
                lut.PerformLut8uC3(deep, 4, IppiSize{2, 1}, kSigned16, 6, out);
            } catch (const Exception& e) {
                // The message is checked inside, then the exception is thrown on, because
                // EXPECT_THROW looks at the type alone.
                EXPECT_EQ(e.Message, "PerformLut8uC3: format not supported");
                throw;
            }
        },
        Exception);
    // A table of 256 entries cannot map 16-bit samples, nor a table of one byte an entry any.
    EXPECT_THROW(lut.PerformLut8uC3(deep, 4, IppiSize{2, 1}, kGray16, 6, out), Exception);
    const TImgLut plain(kGray8, TImgLut::Mode8);
    EXPECT_THROW(plain.PerformLut8uC3(gray, 3, IppiSize{3, 1}, kGray8, 9, out), Exception);
}

}  // namespace
}  // namespace orbenta
