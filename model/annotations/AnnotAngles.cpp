/*
 * Computes the derived values of the two angle items from their stored points: angles, distances,
 * helper points and the bounding rectangle. The plain angle works out its value on each request,
 * whereas the implant angle stores its results in fields. For the implant angle UpdateGeometry has
 * to run before UpdateBounds, because the rectangle includes R1 and F. The point setters only
 * copy, so the caller must refresh the derived values afterwards.
 */
#include "model/annotations/AnnotAngles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

constexpr double Degrees = 180 / std::numbers::pi;

// Needs at least one point, since the first one seeds the rectangle. Right and Bottom are the
// largest coordinates themselves, not one past them.
TRect BoundsOf(std::initializer_list<TPoint> Points)
{
    TRect r{Points.begin()->X, Points.begin()->Y, Points.begin()->X, Points.begin()->Y};
    for (const TPoint& p : Points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

TPoint Rounded(double X, double Y) { return {int32_t(Round(X)), int32_t(Round(Y))}; }

TDPoint UnitVector(const TPoint& From, const TPoint& To)
{
    TDPoint v{double(To.X) - double(From.X), double(To.Y) - double(From.Y)};  // any two points, no int overflow
    NormalizeDVector(v);
    return v;
}

}  // namespace

// ---- TAiAngle ----

TAiAngle::TAiAngle(TAnnotations* Owner, int32_t X, int32_t Y)
    : TAnnotItem(Owner), Points{{{X, Y + 50}, {X, Y}, {X + 50, Y}}}
{
    UpdateBounds();
}

// Value must point to three points. Bounds stays as it was until UpdateBounds runs, while GetAngle
// follows the new points at once.
void TAiAngle::SetAnglePoints(const TPoint* Value)
{
    if (Value) std::copy_n(Value, Points.size(), Points.begin());
}

void TAiAngle::UpdateBounds() { Bounds = BoundsOf({Points[0], Points[1], Points[2]}); }

double TAiAngle::GetAngle() const
{
    double sx, sy;
    GetPixelSizes(sx, sy);
    const TDPoint du = DVectorBetween(Points[1], Points[0]), dv = DVectorBetween(Points[1], Points[2]);
    // Scaling each axis changes the angle: with sx = 2 and sy = 1, arms (10, 0) and (10, 10)
    // become (20, 0) and (20, 10), which gives about 26.6 degrees instead of 45.
    const TDPoint u{du.X * sx, du.Y * sy};
    const TDPoint v{dv.X * sx, dv.Y * sy};
    const double lengths = DVectorLength(u) * DVectorLength(v);
    if (lengths <= 1e-10) return 0;
    const double c = DotProduct(u, v) / lengths;
    // The formula below divides by c, so a right angle is answered here.
    if (std::fabs(c) <= 1e-10) return 90;
    // This is the arc cosine written with atan; max keeps a c rounded slightly above 1 from giving
    // a negative root. For c = -0.5 atan yields -60, and adding 180 makes it 120.
    const double a = std::atan(std::sqrt(std::max(0.0, 1 - c * c)) / c) * Degrees;
    return c >= 0 ? a : a + 180;
}

void TAiAngle::GetVal(int32_t Index, TAnnotValue& Value)
{
    if (Index >= 7 && Index <= 12) {
        // Two indices per point, X then Y: index 10 gives 3 / 2 = 1 with an odd offset, so it is
        // the Y of the vertex.
        const TPoint& p = Points[size_t(Index - 7) / 2];
        Value = (Index - 7) % 2 == 0 ? p.X : p.Y;
    } else if (Index == 13) {
        Value = GetAngle();
    } else {
        GetBaseVal(Index, Value, "TAiAngle", 7);
    }
}

// ---- TAiImplantAngle ----

TAiImplantAngle::TAiImplantAngle(TAnnotations* Owner, int32_t X, int32_t Y)
    : TAnnotItem(Owner), A{X + 50, Y + 50}, B{X + 50, Y}, C{X, Y + 50}, D{X, Y}
{
    UpdateGeometry();
    UpdateBounds();
}

void TAiImplantAngle::AfterLoad()
{
    UpdateGeometry();
    UpdateBounds();
}

void TAiImplantAngle::GetImplantAnglePoints(TPoint* Points)
{
    Points[0] = A;
    Points[1] = B;
    Points[2] = C;
    Points[3] = D;
}

// Copies only; UpdateGeometry and then UpdateBounds must follow before the angle, distances and
// rectangle match the new points.
void TAiImplantAngle::SetImplantAnglePoints(const TPoint* Points)
{
    A = Points[0];
    B = Points[1];
    C = Points[2];
    D = Points[3];
}

void TAiImplantAngle::UpdateGeometry()
{
    // Without an owner the derived fields keep their previous values.
    if (!Owner) return;
    double sx, sy;
    GetPixelSizes(sx, sy);
    const double s = Settings().SliderLen;

    const TDPoint du = DVectorBetween(B, A), dv = DVectorBetween(D, C);
    TDPoint u{du.X * sx, du.Y * sy};
    TDPoint v{dv.X * sx, dv.Y * sy};
    NormalizeDVector(u);
    NormalizeDVector(v);
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN;
    // hence the clamp.
    Angle = std::acos(std::clamp(DotProduct(u, v), -1.0, 1.0)) * Degrees;
    // acos gives only the size, 0 to 180. The sign comes from the side on which u lies relative to
    // the normal built from u and v.
    TDPoint n;
    UnitNormal(u, v, n);
    if (DotProduct(u, n) >= 0) Angle = -Angle;

    // Unswapped, C-D is the reference and R1 is C; swapped, A-B is the reference and R1 is A.
    // Everything below uses these names and needs no further case.
    const TPoint& reference2 = Swapped ? B : D;
    const TPoint& other1 = Swapped ? C : A;
    const TPoint& other2 = Swapped ? D : B;
    R1 = Swapped ? A : C;

    // F is where the perpendicular to the reference line through R1 meets the other line. A new
    // item at (100, 100) has R1 = C = (100, 150) and a vertical reference, so F is (150, 150),
    // which is A.
    TDPoint normal;
    IntUnitNormal(R1, reference2, normal);
    const TDPoint r1{double(R1.X), double(R1.Y)};
    double fx, fy;
    bool onFirst;
    SegmentIntersection(r1, {r1.X + s * normal.X, r1.Y + s * normal.Y}, {double(other1.X), double(other1.Y)},
                        {double(other2.X), double(other2.Y)}, fx, fy, onFirst);
    F = Rounded(fx, fy);

    // The mark is made of steps of length s from R1: towards F, along the reference line, and both
    // together. Mark2 starts from the unrounded mark3 so that it is rounded only once.
    const TDPoint e = UnitVector(R1, F);
    const TDPoint h = UnitVector(R1, reference2);
    Mark1 = Rounded(R1.X + s * e.X, R1.Y + s * e.Y);
    const TDPoint mark3{R1.X + s * h.X, R1.Y + s * h.Y};
    Mark3 = Rounded(mark3.X, mark3.Y);
    Mark2 = Rounded(mark3.X + s * e.X, mark3.Y + s * e.Y);

    Dist1 = CalibratedDistance(R1, other1);
    PerpDist = CalibratedDistance(F, R1);
    Dist2 = CalibratedDistance(F, other1);
}

void TAiImplantAngle::UpdateBounds()
{
    if (!Owner) return;
    // F can lie outside the four end points, so it has to be included. Only the left and top edges
    // are limited to 0.
    Bounds = BoundsOf({A, B, C, D, R1, F});
    Bounds.Left = std::max(Bounds.Left, 0);
    Bounds.Top = std::max(Bounds.Top, 0);
}

void TAiImplantAngle::GetVal(int32_t Index, TAnnotValue& Value)
{
    // The order is the reverse of GetImplantAnglePoints: index 9 is C.X and index 14 is A.Y.
    const TPoint* points[] = {&D, &C, &B, &A};
    if (Index >= 7 && Index <= 14) {
        const TPoint& p = *points[size_t(Index - 7) / 2];
        Value = (Index - 7) % 2 == 0 ? p.X : p.Y;
        return;
    }
    switch (Index) {
    case 15: Value = int32_t(Swapped ? 1 : 0); break;
    case 16: Value = Angle; break;
    case 17: Value = Dist1; break;
    case 18: Value = PerpDist; break;
    case 19: Value = Dist2; break;
    default: GetBaseVal(Index, Value, "TAiImplantAngle", 7);
    }
}

}  // namespace orbenta
