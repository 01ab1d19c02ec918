/*
 * Checks the integer and floating-point geometry helpers with small figures whose results can be
 * worked out by hand, such as 3-4-5 triangles. Most helpers return their result through reference
 * parameters, and several tests reuse the same output variables, so a value left over from an
 * earlier call would show up as a wrong result. Larger input sets sit in local case tables that a
 * loop runs through. The degenerate inputs (equal points, zero vectors, parallel lines) have fixed
 * results here that callers can rely on.
 */
#include "foundation/util/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orbenta {
namespace {

constexpr double pi = std::numbers::pi;

TEST(GeometryTest, Rectangles)
{
    TRect r{10, 20, 2, 5};
    TRect n;
    // The source must stay as it was, which is checked before the in-place form changes r.
    NormalizeRectTo(r, n);
    EXPECT_EQ((TRect{2, 5, 10, 20}), n);
    EXPECT_EQ((TRect{10, 20, 2, 5}), r);
    NormalizeRect(r);
    EXPECT_EQ(n, r);
    EXPECT_EQ(8, RectWidth(r));
    EXPECT_EQ(15, RectHeight(r));
    // Width is right minus left with no absolute value, so an unnormalized rectangle gives a
    // negative one: 2 - 10 = -8.
    EXPECT_EQ(-8, RectWidth(TRect{10, 0, 2, 0}));

    TPoint p{3, 4};
    // Input and output are the same variable. Writing one coordinate before saving the other would
    // give (4, 4).
    SwapPointXY(p, p);
    EXPECT_EQ((TPoint{4, 3}), p);
    TDPoint d;
    MakeDPoint(d, 1.5, -2);
    EXPECT_EQ((TDPoint{1.5, -2}), d);
    TQuadRecord q;
    SetQuadRecord(q, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ((TQuadRecord{1, 2, 3, 4, 5, 6, 7, 8}), q);
}

TEST(GeometryTest, Distances)
{
    EXPECT_DOUBLE_EQ(5, PointDistance(0, 0, 3, 4));
    EXPECT_DOUBLE_EQ(5, PointDistanceF(TPoint{1, 1}, TPoint{4, 5}));
    EXPECT_EQ(2, PointDistanceRounded(TPoint{0, 0}, TPoint{2, 1}));  // 2.236
    EXPECT_EQ(2, PointDistanceRounded(TPoint{0, 0}, TPoint{0, 2}));
    // Far-apart coordinates do not overflow.
    EXPECT_DOUBLE_EQ(4294967294.0, PointDistance(INT32_MIN + 1, 0, INT32_MAX, 0));
    EXPECT_DOUBLE_EQ(5, DPointDistance(TDPoint{0.5, 0.5}, TDPoint{3.5, 4.5}));
    EXPECT_DOUBLE_EQ(5, DVectorLength(TDPoint{-3, 4}));
    EXPECT_DOUBLE_EQ(-5, DotProduct(TDPoint{1, 2}, TDPoint{-1, -2}));

    TDPoint v{3, 4};
    NormalizeDVector(v);
    EXPECT_DOUBLE_EQ(0.6, v.X);
    EXPECT_DOUBLE_EQ(0.8, v.Y);
    // A length this close to zero leaves the vector unscaled instead of dividing by it.
    TDPoint tiny{1e-21, 0};
    NormalizeDVector(tiny);
    EXPECT_EQ(1e-21, tiny.X);
}

TEST(GeometryTest, UnitNormals)
{
    TDPoint n;
    // The normal is the unit direction (x, y) turned into (-y, x). Here (1, 0) becomes (-0.0, 1),
    // and since -0.0 == 0.0 the sign of the zero does not matter.
    UnitNormal(TDPoint{0, 0}, TDPoint{1, 0}, n);
    EXPECT_EQ((TDPoint{-0.0, 1}), n);
    // The direction (0, 5) has the unit form (0, 1), which turns into (-1, 0).
    UnitNormal(TDPoint{2, 2}, TDPoint{2, 7}, n);
    EXPECT_DOUBLE_EQ(-1, n.X);
    EXPECT_DOUBLE_EQ(0, n.Y);
    // Equal points: the start point itself, not a zero vector.
    UnitNormal(TDPoint{3, 4}, TDPoint{3, 4}, n);
    EXPECT_EQ((TDPoint{3, 4}), n);
    IntUnitNormal(TPoint{0, 0}, TPoint{0, -5}, n);
    EXPECT_DOUBLE_EQ(1, n.X);
    EXPECT_DOUBLE_EQ(0, n.Y);
}

TEST(GeometryTest, VectorAngleQuadrants)
{
    struct Case {
        double dx, dy, angle;
    };
    // Angles run from 0 up to a full turn, not from -pi to pi. The zero vector counts as pointing
    // along positive y, and a dx of 1e-31 is expected to give the vertical result.
    const Case cases[] = {
        {1, 0, 0},           {1, 1, pi / 4},      {0, 1, pi / 2},     {-1, 1, 3 * pi / 4}, {-1, 0, pi},
        {-1, -1, 5 * pi / 4}, {0, -1, 3 * pi / 2}, {1, -1, 7 * pi / 4}, {0, 0, pi / 2},     {1e-31, -5, 3 * pi / 2},
    };
    for (const Case& c : cases) {
        const double angle = VectorAngle(c.dx, c.dy);
        EXPECT_NEAR(c.angle, angle, 1e-12) << c.dx << "," << c.dy;
        EXPECT_GE(angle, 0);
        // The upper bound is strict: a full turn has to come back as 0.
        EXPECT_LT(angle, 2 * pi);
    }
}

TEST(GeometryTest, LineAndSegmentIntersections)
{
    double x = 0, y = 0, t = 0, det = 0;
    EXPECT_TRUE(LineIntersection({0, 0}, {4, 4}, {0, 4}, {4, 0}, x, y, t, det));
    EXPECT_DOUBLE_EQ(2, x);
    EXPECT_DOUBLE_EQ(2, y);
    // t is the position along the first line: 0 + 0.5 * 4 = 2. det is the cross product of the
    // directions (4, 4) and (4, -4): 4 * -4 - 4 * 4 = -32.
    EXPECT_DOUBLE_EQ(0.5, t);
    EXPECT_DOUBLE_EQ(-32, det);

    // Parallel and collinear lines: false with the first point.
    EXPECT_FALSE(LineIntersection({1, 1}, {3, 1}, {0, 2}, {5, 2}, x, y, t, det));
    // x and y still held 2 from the crossing above, so 1 proves that the failing call wrote them.
    EXPECT_EQ(1, x);
    EXPECT_EQ(1, y);
    EXPECT_EQ(0, det);
    EXPECT_FALSE(LineIntersection({1, 1}, {3, 1}, {5, 1}, {7, 1}, x, y, t, det));
    // A zero-length first line meets nothing.
    EXPECT_FALSE(LineIntersection({1, 1}, {1, 1}, {0, 0}, {0, 5}, x, y, t, det));

    // meet tells whether the infinite lines cross, onFirst whether the crossing lies on the first
    // segment, which includes its start but not its end.
    struct Case {
        TDPoint p1, p2, p3, p4;
        bool meet, onFirst;
    };
    const Case cases[] = {
        {{0, 0}, {4, 0}, {2, -1}, {2, 1}, true, true},
        {{0, 0}, {4, 0}, {0, -1}, {0, 1}, true, true},    // at the start point
        {{0, 0}, {4, 0}, {4, -1}, {4, 1}, true, false},   // at the end point: excluded
        {{0, 0}, {4, 0}, {6, -1}, {6, 1}, true, false},   // beyond the segment
        {{0, 0}, {4, 0}, {-1, -1}, {-1, 1}, true, false}, // before it
        {{0, 0}, {4, 0}, {0, 1}, {4, 1}, false, false},   // parallel
    };
    for (const Case& c : cases) {
        // Starts as true so that the call has to clear it, for parallel lines as well.
        bool onFirst = true;
        EXPECT_EQ(c.meet, SegmentIntersection(c.p1, c.p2, c.p3, c.p4, x, y, onFirst));
        EXPECT_EQ(c.onFirst, onFirst) << c.p3.X;
    }
}

TEST(GeometryTest, PointNearSegment)
{
    struct Case {
        int px, py, ax, ay, bx, by, tolerance;
        bool near;
    };
    // The distance is rounded before it is compared: 2.236 passes a tolerance of 2, while 2.83
    // becomes 3 and fails. In the last case the segment is 4294967295 long, more than 32 bits of
    // signed range can hold.
    const Case cases[] = {
        {5, 1, 0, 0, 10, 0, 1, true},
        {5, 2, 0, 0, 10, 0, 1, false},
        {3, 3, 3, 3, 3, 3, 100, false},     // A = B
        {11, 0, 0, 0, 10, 0, 5, false},     // beyond B, though within the tolerance of B
        {-1, 0, 0, 0, 10, 0, 5, false},     // before A
        {10, 0, 0, 0, 10, 0, 0, true},      // B itself
        {4, 5, 0, 0, 10, 10, 1, true},      // diagonal: distance 0.707
        {3, 6, 0, 0, 10, 10, 2, true},      // projection (4.5, 4.5) rounds to (4, 4): distance 2.2
        {3, 7, 0, 0, 10, 10, 2, false},     // each axis within 2, the distance 2.8 is not
        {INT32_MAX, 0, INT32_MIN, 0, INT32_MAX, 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.near, PointNearSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by, c.tolerance))
            << c.px << "," << c.py << " to " << c.ax << "," << c.ay << "-" << c.bx << "," << c.by;

    EXPECT_TRUE(PointNearSegmentF(5, 0.9, 0, 0, 10, 0, 1));
    EXPECT_FALSE(PointNearSegmentF(5, 1.1, 0, 0, 10, 0, 1));
    EXPECT_FALSE(PointNearSegmentF(2, 2, 2, 2, 2, 2, 1));
    EXPECT_FALSE(PointNearSegmentF(10.5, 0, 0, 0, 10, 0, 1));
    // The projection is (5, 5), so the distance is 1.414. This form compares without rounding: 1.5
    // accepts it and 1.2 does not.
    EXPECT_TRUE(PointNearSegmentF(6, 4, 0, 0, 10, 10, 1.5));
    EXPECT_FALSE(PointNearSegmentF(6, 4, 0, 0, 10, 10, 1.2));  // each axis within, the distance is not
}

}  // namespace
}  // namespace orbenta
