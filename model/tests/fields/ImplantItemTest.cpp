/*
 * Checks how a TImplantItem turns its dimensions into outline segments, and how those dimensions
 * pass through a fixed block of bytes. Tests set dimensions, build the segments with
 * ResetDimensions or BuildDefaultSegments, and compare points by segment index. The order is body,
 * threads, collar, apex, with absent parts leaving no gap, so an index depends on which parts are
 * switched on. Y grows from collar to apex, and the outline is centred on x = 0.
 */
#include "model/fields/ImplantItem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orbenta {
namespace {

// Returns a copy, so the points stay valid if the implant is rebuilt. An index without a segment
// makes at() throw, which fails the test instead of reading past the end.
std::vector<TImpPoint> PointsOf(const TImplantItem& implant, int segment)
{
    return implant.Segments.at(size_t(segment))->Points;
}

void ExpectPoints(const std::vector<TImpPoint>& expected, const std::vector<TImpPoint>& actual)
{
    // A size mismatch leaves this helper before the loop could index past the shorter list, but
    // the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].X, actual[i].X, 1e-9) << i;
        EXPECT_NEAR(expected[i].Y, actual[i].Y, 1e-9) << i;
    }
}

TEST(ImplantItemTest, NewImplantHasItsDefaultsAndNoSegments)
{
    const TImplantItem implant(1);
    EXPECT_EQ(8.0, implant.Height);
    EXPECT_EQ(3.0, implant.WidthTop);
    EXPECT_EQ(0, implant.WidthBottom);
    EXPECT_TRUE(implant.Segments.empty());
}

TEST(ImplantItemTest, ResetDimensionsBuildsBodyThreadsAndCollar)
{
    TImplantItem implant(1);
    implant.ResetDimensions();
    ASSERT_EQ(5u, implant.Segments.size());
    // The first point is repeated at the end to close the body. The collar further down is an open
    // line of six points instead.
    ExpectPoints({{-2, -2}, {2, -2}, {2, 5}, {-2, 5}, {-2, -2}}, PointsOf(implant, 0));
    // Threads from y = -1, every 2 units, each ending 1 unit further along on the right edge;
    // one from y = 5 would end beyond the body and is left out.
    ExpectPoints({{-2, -1}, {2, 0}}, PointsOf(implant, 1));
    ExpectPoints({{-2, 1}, {2, 2}}, PointsOf(implant, 2));
    ExpectPoints({{-2, 3}, {2, 4}}, PointsOf(implant, 3));
    ExpectPoints({{-2, -2}, {-2.5, -2}, {-2.5, -5}, {2.5, -5}, {2.5, -2}, {2, -2}}, PointsOf(implant, 4));
    for (const auto& segment : implant.Segments) {
        EXPECT_FALSE(segment->Filled);
        EXPECT_EQ(255, segment->FillColor);
    }
}

TEST(ImplantItemTest, LengthModesPlaceCollarAndApex)
{
    // Mode 0 fits collar and apex inside the height of 10, from -5 to 5, leaving a body from -2 to
    // 3. Mode 1 puts the 2 units of apex below it, ending at 7, mode 2 puts the 3 units of collar
    // above it, starting at -8, and mode 3 does both, so the body alone fills the 10.
    const struct {
        uint8_t lengthMode;
        double collarTop, bodyTop, bodyBottom, apexBottom;
    } cases[] = {
        {0, -5, -2, 3, 5},
        {1, -5, -2, 5, 7},
        {2, -8, -5, 3, 5},
        {3, -8, -5, 5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.lengthMode));
        TImplantItem implant(1);
        implant.ResetDimensions();
        implant.ApexKind = 2;
        implant.LengthMode = c.lengthMode;
        implant.Threads = false;
        implant.BuildDefaultSegments();
        EXPECT_EQ(c.collarTop, implant.CollarTop);
        EXPECT_EQ(c.bodyTop, implant.BodyTop);
        EXPECT_EQ(c.bodyBottom, implant.BodyBottom);
        EXPECT_EQ(c.apexBottom, implant.ApexBottom);
        // The rounded apex: 9 points from (-w2, BodyBottom) through the tip to (w2, BodyBottom).
        const std::vector<TImpPoint> arc = implant.Segments.back()->Points;
        ASSERT_EQ(9u, arc.size());
        EXPECT_NEAR(-2, arc[0].X, 1e-9);
        EXPECT_NEAR(c.bodyBottom, arc[0].Y, 1e-9);
        EXPECT_NEAR(0, arc[4].X, 1e-9);
        EXPECT_NEAR(c.apexBottom, arc[4].Y, 1e-9);
        EXPECT_NEAR(2, arc[8].X, 1e-9);
        EXPECT_NEAR(c.bodyBottom, arc[8].Y, 1e-9);
    }
}

TEST(ImplantItemTest, TaperedBodyPointedApexAndRoundedCollar)
{
    TImplantItem implant(1);
    implant.Height = 10;
    implant.WidthTop = 4;
    implant.WidthBottom = 2;
    implant.Tapered = true;
    implant.CollarKind = 2;
    implant.CollarHeight = 1;
    implant.CollarWidth = 5;
    implant.ApexKind = 1;
    implant.ApexHeight = 2;
    implant.BuildDefaultSegments();
    ASSERT_EQ(3u, implant.Segments.size());
    // The height of 10 spans -5 to 5. Taking 1 for the collar and 2 for the apex leaves the body
    // from -4 to 3, and its half width shrinks from 2 to 1.
    ExpectPoints({{-2, -4}, {2, -4}, {1, 3}, {-1, 3}, {-2, -4}}, PointsOf(implant, 0));
    ExpectPoints({{-2, -4}, {-2.5, -4.66}, {-2.25, -5}, {2.25, -5}, {2.5, -4.66}, {2, -4}}, PointsOf(implant, 1));
    ExpectPoints({{-1, 3}, {0, 5}, {1, 3}}, PointsOf(implant, 2));
}

TEST(ImplantItemTest, ImplausibleDimensionsGetNoThreads)
{
    // Stored dimensions come from outside: a body kilometres long or not a number must not make
    // the thread walk visit every thousandth of it.
    for (const double height : {1e12, 2e6, std::nan("")}) {
        TImplantItem implant(1);
        implant.ResetDimensions();
        implant.Height = height;
        implant.BuildDefaultSegments();
        // ResetDimensions had already built five segments, so a count of 2 also shows that
        // building again replaces the old outline.
        EXPECT_EQ(2u, implant.Segments.size()) << height;  // body and collar
    }
}

TEST(ImplantItemTest, FixedPropertiesBlockRoundTrip)
{
    TImplantItem source(1);
    source.ResetDimensions();
    source.Tapered = true;
    source.LengthMode = 3;
    source.ApexHeight = 1.25;
    TImplantFixedProps block{};
    GetImplantFixedProps(source, block);
    // The fifth byte is the length mode, 3.
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 0, 3}), std::vector<uint8_t>(block.begin(), block.begin() + 5));

    TImplantItem target(1);
    ApplyImplantFixedProps(block, target);
    EXPECT_TRUE(target.Tapered);
    EXPECT_EQ(3, target.LengthMode);
    EXPECT_EQ(3.0, target.CollarHeight);
    EXPECT_EQ(5.0, target.CollarWidth);
    // The value 1.25 is an exact binary fraction, so equality holds here without a tolerance.
    EXPECT_EQ(1.25, target.ApexHeight);
    EXPECT_FALSE(target.Segments.empty());  // the outline is built
}

}  // namespace
}  // namespace orbenta
