/*
 * Checks a Bezier curve that keeps real control points and an integer polyline of nine points
 * derived from them. Recalc rounds the control points, halves them in fixed point and sets
 * PolyPoints and PolyBounds, so it has to follow a direct change of the control points. Dragging
 * works in two steps: BeginDrag fixes the parameter and saves the points, and DragTo moves the
 * inner points from that saved state. The remaining tests cover the weights, the straightening,
 * the stored byte block and damaged input.
 */
#include "model/annotations/BezCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace orbenta {
namespace {

std::vector<int32_t> PolyX(const TBezCurve& curve)
{
    std::vector<int32_t> xs;
    for (int i = 0; i < curve.PointCount; ++i) xs.push_back(curve.PolyPoints[static_cast<size_t>(i)].X);
    return xs;
}

// The exact curve point at t, from the control points.
TDPoint CurveAt(const TBezCurve& curve, double t)
{
    // Works from the weights in floating point, so the drag test can compare far more closely than
    // the whole pixels of the polyline would allow.
    double w[BezMaxPoints] = {};
    BernsteinWeightsAt(curve.Degree, w, t);
    TDPoint p;
    for (int i = 0; i <= curve.Degree; ++i) {
        p.X += w[i] * curve.ControlPoints[static_cast<size_t>(i)].X;
        p.Y += w[i] * curve.ControlPoints[static_cast<size_t>(i)].Y;
    }
    return p;
}

TEST(BezCurveTest, FixedPointPolylineTruncatesTheHalving)
{
    TBezCurve curve(3);
    curve.ControlPoints[0] = {0, 0, 0};
    curve.ControlPoints[1] = {0, 0, 0};
    curve.ControlPoints[2] = {80, 0, 0};
    curve.ControlPoints[3] = {80, 0, 0};
    curve.Recalc();
    // The exact curve is 80 * (3t^2 - 2t^3) at t = i / 8. At 5/8 that is 54.6875, which gives 54
    // and not 55; at 3/4 it is 67.5, which gives 67.
    EXPECT_EQ((std::vector<int32_t>{0, 3, 12, 25, 40, 54, 67, 76, 80}), PolyX(curve));
    EXPECT_EQ((TRect{0, 0, 80, 0}), curve.PolyBounds);

    // Negative coordinates truncate toward zero as well (the mirror image of the above).
    for (auto& p : curve.ControlPoints) p.X = -p.X;
    // Here -54.6875 must give -54; rounding down would give -55 and bend a mirrored curve
    // differently.
    curve.Recalc();
    EXPECT_EQ((std::vector<int32_t>{0, -3, -12, -25, -40, -54, -67, -76, -80}), PolyX(curve));
}

TEST(BezCurveTest, DegreeAndDegenerateCurves)
{
    // Degrees are limited to 0 through 7, the range that the eight control points can hold.
    EXPECT_EQ(7, TBezCurve(9).Degree);
    EXPECT_EQ(0, TBezCurve(-2).Degree);

    TBezCurve same(3);
    // Control points are rounded to the nearest pixel, unlike the steps of the curve: -7.6 gives
    // -8, where cutting off would give -7.
    for (int i = 0; i <= 3; ++i) same.ControlPoints[static_cast<size_t>(i)] = {12.4, -7.6, 0};
    same.Recalc();
    ASSERT_EQ(9, same.PointCount);
    for (int i = 0; i < 9; ++i) EXPECT_EQ((TPoint{12, -8}), same.PolyPoints[static_cast<size_t>(i)]);
    EXPECT_EQ((TRect{12, -8, 12, -8}), same.PolyBounds);

    const TBezCurve point = TBezCurve::CreateInRect(4, TRect{5, 6, 5, 6});
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(5, point.ControlPoints[static_cast<size_t>(i)].X);
        EXPECT_EQ(6, point.ControlPoints[static_cast<size_t>(i)].Y);
    }
    EXPECT_EQ(255, point.ControlPoints[0].Value);
    EXPECT_EQ(0, point.ControlPoints[2].Value);
    EXPECT_EQ(255, point.ControlPoints[4].Value);
    EXPECT_EQ((TRect{5, 6, 5, 6}), point.PolyBounds);

    // Degree 0 has one point, placed at the bottom left (1, 40) and marked 255 like an end. The
    // polyline still has nine points.
    const TBezCurve single = TBezCurve::CreateInRect(0, TRect{1, 2, 30, 40});
    EXPECT_EQ((TBezPoint{1, 40, 255}), single.ControlPoints[0]);
    EXPECT_EQ(9, single.PointCount);
}

TEST(BezCurveTest, CreateInRectRunsFromBottomLeftToTopRight)
{
    const TBezCurve curve = TBezCurve::CreateInRect(2, TRect{0, 0, 100, 50});
    EXPECT_EQ((TBezPoint{0, 50, 255}), curve.ControlPoints[0]);
    // The middle point lies halfway along the diagonal. Its Value is 0, while the ends carry 255.
    EXPECT_EQ((TBezPoint{50, 25, 0}), curve.ControlPoints[1]);
    EXPECT_EQ((TBezPoint{100, 0, 255}), curve.ControlPoints[2]);
    EXPECT_EQ((TPoint{0, 50}), curve.PolyPoints[0]);
    EXPECT_EQ((TPoint{100, 0}), curve.PolyPoints[8]);
    EXPECT_EQ((TRect{0, 0, 100, 50}), curve.PolyBounds);
}

TEST(BezCurveTest, BernsteinTable)
{
    double c[BezMaxPoints] = {};
    BernsteinCoefficients(3, 1, c);  // 3 t (1 - t)^2 = 3t - 6t^2 + 3t^3
    EXPECT_EQ((std::vector<double>{0, 3, -6, 3}), std::vector<double>(c, c + 4));
    EXPECT_EQ(5040, Factorial(7));
    EXPECT_EQ(1, Factorial(0));
    EXPECT_EQ(1, Factorial(-3));
    EXPECT_EQ(35, Binomial(7, 3));

    for (int n = 1; n <= BezMaxDegree; ++n) {
        // t = 0 covers the edge where pow(0, 0) counts as 1: weight 0 must be 1 and the others 0.
        for (double t : {0.0, 0.125, 0.5, 0.9}) {
            double w[BezMaxPoints] = {};
            BernsteinWeightsAt(n, w, t);
            double sum = 0;
            for (int i = 0; i <= n; ++i) {
                sum += w[i];
                EXPECT_NEAR(static_cast<double>(Binomial(n, i)) * std::pow(t, i) * std::pow(1 - t, n - i), w[i], 1e-12);
            }
            EXPECT_NEAR(1.0, sum, 1e-12);
        }
    }
}

TEST(BezCurveTest, DraggingMovesTheCurvePointExactly)
{
    TBezCurve curve = TBezCurve::CreateInRect(3, TRect{0, 0, 90, 90});
    // A mark that shows whether dragging touches Value; it may change X and Y only.
    curve.ControlPoints[1].Value = 17;
    curve.BeginDrag(3);  // t = 3/9
    const double t = curve.DragParam;
    EXPECT_DOUBLE_EQ(3.0 / 9.0, t);
    const TDPoint before = CurveAt(curve, t);
    // The ends stay fixed, so the inner points must move further than the curve. At t = 1/3 their
    // weights are 4/9 and 2/9, together 2/3; an equal shift of both would have to be 15 to move
    // the curve by 10.
    curve.DragTo(10, -20);
    const TDPoint after = CurveAt(curve, t);
    EXPECT_NEAR(before.X + 10, after.X, 1e-9);
    EXPECT_NEAR(before.Y - 20, after.Y, 1e-9);
    EXPECT_EQ((TBezPoint{0, 90, 255}), curve.ControlPoints[0]);  // the ends stay
    EXPECT_EQ((TBezPoint{90, 0, 255}), curve.ControlPoints[3]);
    EXPECT_EQ(17, curve.ControlPoints[1].Value);

    // Dragging again starts from the saved points, not from the moved ones.
    curve.DragTo(0, 0);
    EXPECT_EQ(curve.SavedPoints[1], curve.ControlPoints[1]);

    // At t = 0 the inner weights vanish: nothing moves; a straight line of degree 1 has no inner
    // points at all.
    TBezCurve still = TBezCurve::CreateInRect(3, TRect{0, 0, 90, 90});
    const auto points = still.ControlPoints;
    // With the inner weights summing to 0, a quotient by that sum would spoil the points, so they
    // must be left alone.
    still.BeginDrag(0);
    still.DragTo(50, 50);
    EXPECT_EQ(points, still.ControlPoints);
    TBezCurve line = TBezCurve::CreateInRect(1, TRect{0, 0, 90, 90});
    line.BeginDrag(4);
    line.DragTo(50, 50);
    EXPECT_EQ((TBezPoint{0, 90, 255}), line.ControlPoints[0]);
}

TEST(BezCurveTest, StraightenPutsInnerPointsOnTheChord)
{
    TBezCurve curve(4);
    curve.ControlPoints[0] = {0, 0, 0};
    curve.ControlPoints[1] = {99, 99, 99};
    curve.ControlPoints[4] = {40, 80, 200};
    curve.ControlPoints[5] = {1, 2, 3};  // beyond the degree: kept
    curve.Straighten();
    // Point i lies i/4 of the way between the ends, Value included: 40/4 = 10, 80/4 = 20, 200/4 =
    // 50. The old 99s have no influence.
    EXPECT_EQ((TBezPoint{10, 20, 50}), curve.ControlPoints[1]);
    EXPECT_EQ((TBezPoint{30, 60, 150}), curve.ControlPoints[3]);
    EXPECT_EQ((TBezPoint{1, 2, 3}), curve.ControlPoints[5]);
}

TEST(BezCurveTest, ControlBlockIsEightRecordsOfThreeLittleEndianDoubles)
{
    TBezCurve curve(2);
    curve.ControlPoints[0] = {1.5, -2, 255};
    curve.ControlPoints[7] = {7, 8, 9};
    const auto block = curve.GetControlBlock();
    // 8 records * 3 doubles * 8 bytes = 192, whatever the degree: this curve of degree 2 stores
    // point 7 as well.
    ASSERT_EQ(192u, block.size());
    // 1.5 = 0x3FF8000000000000, little-endian.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), std::vector<uint8_t>(block.begin(), block.begin() + 8));
    double last = 0;
    // Byte 7 * 24 + 16 = 184 is where Value of the last record starts; memcpy reads it without
    // needing an aligned address.
    std::memcpy(&last, block.data() + 7 * 24 + 16, 8);
    EXPECT_EQ(9, last);

    TBezCurve copy(2);
    // The block holds coordinates and no degree, so the receiving curve is created with the right
    // one.
    copy.SetControlBlock(block);
    EXPECT_EQ(curve.ControlPoints, copy.ControlPoints);
}

TEST(BezCurveTest, DamagedStoredPointsDoNotOverflow)
{
    TBezCurve curve(1);
    // Values that are not finite become 0, while finite ones too large for 32 bits stop at the
    // nearest limit. So NaN and INFINITY give 0, 1e300 gives 2147483647 and -1e300 gives the
    // lowest integer. Converting them directly would be undefined in C++.
    curve.ControlPoints[0] = {std::nan(""), 1e300, 0};
    curve.ControlPoints[1] = {-1e300, INFINITY, 0};
    curve.Recalc();
    EXPECT_EQ(9, curve.PointCount);
    EXPECT_EQ((TPoint{0, 2147483647}), curve.PolyPoints[0]);
    EXPECT_EQ((TPoint{-2147483647 - 1, 0}), curve.PolyPoints[8]);
}

}  // namespace
}  // namespace orbenta
