/*
 * Provides plane geometry on integer and floating-point points: rectangles, distances, unit
 * vectors, angles, line crossings and hit tests near a segment. The integer versions convert to
 * double before subtracting where a difference might not fit 32 bits, and several of them hand
 * over to the floating-point ones. Degenerate input such as coinciding points or parallel lines is
 * caught by a threshold or equality test ahead of the division it would upset. The functions keep
 * no state and can be called in any order.
 */
#include "foundation/util/Geometry.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

void NormalizeRect(TRect& R)
{
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
}

void NormalizeRectTo(const TRect& R, TRect& N)
{
    N = R;
    NormalizeRect(N);
}

int32_t RectWidth(const TRect& R)
{
    // The result is negative for a rectangle whose edges are swapped; NormalizeRect puts them in
    // order first.
    return R.Right - R.Left;
}

int32_t RectHeight(const TRect& R)
{
    return R.Bottom - R.Top;
}

void SwapPointXY(const TPoint& P, TPoint& Q)
{
    const TPoint p = P;  // P and Q may be the same point
    Q.X = p.Y;
    Q.Y = p.X;
}

void MakeDPoint(TDPoint& P, double X, double Y)
{
    P.X = X;
    P.Y = Y;
}

void SetQuadRecord(TQuadRecord& Q, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width1, int32_t Height1,
                   int32_t Width2, int32_t Height2)
{
    Q = TQuadRecord{X1, Y1, X2, Y2, Width1, Height1, Width2, Height2};
}

double PointDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    // In double: the differences of 32-bit coordinates may not fit 32 bits.
    const double dx = static_cast<double>(X2) - X1, dy = static_cast<double>(Y2) - Y1;
    return std::sqrt(dx * dx + dy * dy);
}

double PointDistanceF(const TPoint& P, const TPoint& Q)
{
    return PointDistance(P.X, P.Y, Q.X, Q.Y);
}

int32_t PointDistanceRounded(const TPoint& P, const TPoint& Q)
{
    return static_cast<int32_t>(Round(PointDistanceF(P, Q)));
}

double DPointDistance(const TDPoint& P, const TDPoint& Q)
{
    const double dx = Q.X - P.X, dy = Q.Y - P.Y;
    return std::sqrt(dx * dx + dy * dy);
}

double DVectorLength(const TDPoint& V)
{
    return std::sqrt(V.X * V.X + V.Y * V.Y);
}

TDPoint DVectorBetween(const TPoint& From, const TPoint& To)
{
    return TDPoint{static_cast<double>(To.X) - From.X, static_cast<double>(To.Y) - From.Y};
}

double DotProduct(const TDPoint& U, const TDPoint& V)
{
    return U.X * V.X + U.Y * V.Y;
}

void NormalizeDVector(TDPoint& V)
{
    const double length = DVectorLength(V);
    // A vector this short has no usable direction and is left unchanged, so callers can't count on
    // length 1 afterwards.
    if (length <= 1e-20) return;
    V.X /= length;
    V.Y /= length;
}

void UnitNormal(const TDPoint& From, const TDPoint& To, TDPoint& N)
{
    const TDPoint d{To.X - From.X, To.Y - From.Y};
    const double length = DVectorLength(d);
    if (length < 1e-15) {
        N = From;
        return;
    }
    // The direction turned by a quarter and scaled to length 1: from (0, 0) to (0, 5) gives (-1,
    // 0). Swapping From and To flips the sign.
    N = TDPoint{-d.Y / length, d.X / length};
}

void IntUnitNormal(const TPoint& From, const TPoint& To, TDPoint& N)
{
    UnitNormal(TDPoint{static_cast<double>(From.X), static_cast<double>(From.Y)},
               TDPoint{static_cast<double>(To.X), static_cast<double>(To.Y)}, N);
}

double VectorAngle(double DX, double DY)
{
    constexpr double pi = std::numbers::pi;
    // Handles vertical directions, where DY / DX would divide by zero or nearly so. A zero vector
    // also lands here and gives pi / 2.
    if (std::fabs(DX) <= 1e-30) return DY < 0 ? 3 * pi / 2 : pi / 2;
    // The arctangent covers just the right half-plane, so the signs choose a correction that
    // brings the result into 0 to 2 pi. For (-1, 1), -pi/4 becomes 3 pi/4; for (1, -1) it becomes
    // 7 pi/4.
    double angle = std::atan(DY / DX);
    if (DX < 0) angle += pi;
    else if (DY < 0) angle += 2 * pi;
    return angle;
}

bool LineIntersection(const TDPoint& P1, const TDPoint& P2, const TDPoint& P3, const TDPoint& P4, double& X,
                      double& Y, double& T, double& Det)
{
    // The cross product of the two directions, which is zero for parallel lines and also when
    // either line's two points coincide.
    Det = (P2.X - P1.X) * (P4.Y - P3.Y) - (P2.Y - P1.Y) * (P4.X - P3.X);
    if (std::fabs(Det) <= 1e-20) {
        X = P1.X;
        Y = P1.Y;
        T = 0;
        return false;
    }
    // T is the position along the first line, 0 at P1 and 1 at P2. For (0, 0) to (10, 0) crossed
    // by (5, -5) to (5, 5), Det is 100, T is 0.5 and the point is (5, 0).
    T = ((P4.X - P3.X) * (P1.Y - P3.Y) - (P4.Y - P3.Y) * (P1.X - P3.X)) / Det;
    X = P1.X + T * (P2.X - P1.X);
    Y = P1.Y + T * (P2.Y - P1.Y);
    return true;
}

bool SegmentIntersection(const TDPoint& P1, const TDPoint& P2, const TDPoint& P3, const TDPoint& P4, double& X,
                         double& Y, bool& OnFirst)
{
    double t = 0, det = 0;
    const bool meet = LineIntersection(P1, P2, P3, P4, X, Y, t, det);
    // P2 itself is excluded, so a crossing at the joint of two consecutive segments counts for the
    // second one alone. P3 to P4 is treated as an endless line, and the return value says merely
    // that the lines meet.
    OnFirst = meet && t >= 0 && t < 1;
    return meet;
}

bool PointNearSegment(int32_t PX, int32_t PY, int32_t AX, int32_t AY, int32_t BX, int32_t BY, int32_t Tolerance)
{
    if (AX == BX && AY == BY) return false;
    // In double: products of 32-bit coordinate differences overflow 32 and even 64 bits.
    const double dx = static_cast<double>(BX) - AX, dy = static_cast<double>(BY) - AY;
    const double h = (static_cast<double>(PX) - AX) * dx + (static_cast<double>(PY) - AY) * dy;
    const double length2 = dx * dx + dy * dy;
    // h runs from 0 at A to length2 at B, so anything outside means the foot of the perpendicular
    // lies beyond an end. For A (0, 0), B (10, 0) and P (4, 3), h is 40 of 100 and the foot is (4,
    // 0).
    if (h < 0 || h > length2) return false;
    const double qx = AX + static_cast<double>(Round(dx * h / length2));
    const double qy = AY + static_cast<double>(Round(dy * h / length2));
    const double ex = std::fabs(qx - PX), ey = std::fabs(qy - PY);
    if (ex > Tolerance || ey > Tolerance) return false;
    // The rounded distance is compared: offsets of 3 and 1 give about 3.16, which passes a
    // tolerance of 3.
    return static_cast<double>(Round(std::sqrt(ex * ex + ey * ey))) <= Tolerance;
}

bool PointNearSegmentF(double PX, double PY, double AX, double AY, double BX, double BY, double Tolerance)
{
    const double dx = BX - AX, dy = BY - AY;
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0) return false;
    const double h = (PX - AX) * dx + (PY - AY) * dy;
    if (h < 0 || h > length2) return false;
    const double qx = AX + dx * h / length2, qy = AY + dy * h / length2;
    const double ex = std::fabs(qx - PX), ey = std::fabs(qy - PY);
    if (ex > Tolerance || ey > Tolerance) return false;
    // No rounding here, so the same offsets of 3 and 1 fail a tolerance of 3.
    return std::sqrt(ex * ex + ey * ey) <= Tolerance;
}

}  // namespace orbenta
