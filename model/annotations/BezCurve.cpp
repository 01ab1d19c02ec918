#include "model/annotations/BezCurve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

// ---- Bernstein polynomials ----

int64_t Factorial(int N)
{
    int64_t result = 1;
    for (int i = 2; i <= N; ++i) result *= i;
    return result;
}

int64_t Binomial(int N, int K)
{
    if (K < 0 || K > N) return 0;
    return Factorial(N) / (Factorial(K) * Factorial(N - K));
}

// C(n, i) t^i (1 - t)^(n - i) = sum over j of C(n, i) C(n - i, j) (-1)^j t^(i + j).
void BernsteinCoefficients(int N, int I, double* Out)
{
    for (int k = 0; k <= N; ++k) Out[k] = 0;
    for (int j = 0; j <= N - I; ++j)
        Out[I + j] = static_cast<double>(Binomial(N, I) * Binomial(N - I, j)) * ((j % 2 == 0) ? 1.0 : -1.0);
}

void InitBernsteinTable(TBernsteinTable& Table)
{
    for (auto& degree : Table)
        for (auto& row : degree) row.fill(0);
    for (int n = 1; n <= BezMaxDegree; ++n)
        for (int i = 0; i <= n; ++i) BernsteinCoefficients(n, i, Table[static_cast<size_t>(n - 1)][static_cast<size_t>(i)].data());
}

const TBernsteinTable& BernsteinTable()
{
    static const TBernsteinTable table = [] {
        TBernsteinTable t;
        InitBernsteinTable(t);
        return t;
    }();
    return table;
}

void BernsteinWeightsAt(int N, double* Out, double T)
{
    if (N <= 0) {
        Out[0] = 1;
        return;
    }
    const auto& degree = BernsteinTable()[static_cast<size_t>(std::min(N, BezMaxDegree) - 1)];
    for (int i = 0; i <= N; ++i) {
        const auto& c = degree[static_cast<size_t>(i)];
        double value = c[static_cast<size_t>(N)];
        for (int k = N - 1; k >= 0; --k) value = value * T + c[static_cast<size_t>(k)];
        Out[i] = value;
    }
}

// ---- the curve ----

namespace {

// A point in fixed point with 7 fractional bits.
struct TFixedPoint {
    int64_t X, Y, V;
};

constexpr int FixedShift = 128;
constexpr int SubdivisionDepth = 3;

// The coordinate rounded (halves to even) and scaled. Stored points come from blobs: a value
// that is no number counts as 0 and one beyond 32 bits is limited to them, so the arithmetic
// cannot overflow.
int64_t ToFixed(double Value)
{
    if (!std::isfinite(Value)) return 0;
    const double limited = std::clamp(Value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return Round(limited) * FixedShift;
}

TPoint FromFixed(const TFixedPoint& P)
{
    return {static_cast<int32_t>(P.X / FixedShift), static_cast<int32_t>(P.Y / FixedShift)};
}

TFixedPoint Midpoint(const TFixedPoint& A, const TFixedPoint& B)
{
    return {(A.X + B.X) / 2, (A.Y + B.Y) / 2, (A.V + B.V) / 2};
}

// Splits the piece at its middle down to Depth levels, left half first; each leaf appends its
// last control point.
void Subdivide(const TFixedPoint* Points, int Count, int Depth, TPoint* Out, int& OutCount)
{
    if (Depth == 0) {
        Out[OutCount++] = FromFixed(Points[Count - 1]);
        return;
    }
    std::array<TFixedPoint, BezMaxPoints> work{}, left{}, right{};
    std::copy(Points, Points + Count, work.begin());
    left[0] = work[0];
    right[static_cast<size_t>(Count - 1)] = work[static_cast<size_t>(Count - 1)];
    for (int level = 1; level < Count; ++level) {
        for (int i = 0; i < Count - level; ++i)
            work[static_cast<size_t>(i)] = Midpoint(work[static_cast<size_t>(i)], work[static_cast<size_t>(i + 1)]);
        left[static_cast<size_t>(level)] = work[0];
        right[static_cast<size_t>(Count - 1 - level)] = work[static_cast<size_t>(Count - 1 - level)];
    }
    Subdivide(left.data(), Count, Depth - 1, Out, OutCount);
    Subdivide(right.data(), Count, Depth - 1, Out, OutCount);
}

void PutDouble(uint8_t* Out, double Value)
{
    const auto bits = std::bit_cast<uint64_t>(Value);
    for (int i = 0; i < 8; ++i) Out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double GetDouble(const uint8_t* In)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(In[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

}  // namespace

TBezCurve::TBezCurve(int Degree) : Degree(std::clamp(Degree, 0, BezMaxDegree)) {}

TBezCurve TBezCurve::CreateInRect(int Degree, const TRect& Rect)
{
    TBezCurve curve(Degree);
    for (int i = 0; i <= curve.Degree; ++i) {
        const double f = curve.Degree == 0 ? 0.0 : static_cast<double>(i) / curve.Degree;
        curve.ControlPoints[static_cast<size_t>(i)] = {Rect.Left + f * (Rect.Right - Rect.Left),
                                                       Rect.Bottom + f * (Rect.Top - Rect.Bottom), 0};
    }
    curve.ControlPoints[0].Value = 255;
    curve.ControlPoints[static_cast<size_t>(curve.Degree)].Value = 255;
    curve.Recalc();
    return curve;
}

// Each control point is rounded and scaled by 128; the curve is split at its middle into halves
// by successive midpoints (integer halving, rounding toward zero), down to depth 3. The first
// control point and the last point of each of the 8 leaves, scaled back (rounding toward zero),
// make the 9 polyline points. The halving truncates, so the points may lie up to a unit below
// the exact curve.
void TBezCurve::Recalc()
{
    const int count = Degree + 1;
    std::array<TFixedPoint, BezMaxPoints> fixed{};
    for (int i = 0; i < count; ++i) {
        const TBezPoint& p = ControlPoints[static_cast<size_t>(i)];
        fixed[static_cast<size_t>(i)] = {ToFixed(p.X), ToFixed(p.Y), ToFixed(p.Value)};
    }
    PointCount = 0;
    PolyPoints[static_cast<size_t>(PointCount++)] = FromFixed(fixed[0]);
    Subdivide(fixed.data(), count, SubdivisionDepth, PolyPoints.data(), PointCount);

    PolyBounds = {PolyPoints[0].X, PolyPoints[0].Y, PolyPoints[0].X, PolyPoints[0].Y};
    for (int i = 1; i < PointCount; ++i) {
        const TPoint& p = PolyPoints[static_cast<size_t>(i)];
        PolyBounds.Left = std::min(PolyBounds.Left, p.X);
        PolyBounds.Top = std::min(PolyBounds.Top, p.Y);
        PolyBounds.Right = std::max(PolyBounds.Right, p.X);
        PolyBounds.Bottom = std::max(PolyBounds.Bottom, p.Y);
    }
}

void TBezCurve::BeginDrag(int Index)
{
    SavedPoints = ControlPoints;
    // Before the first Recalc there is no polyline; the drag then starts at the curve's start.
    DragParam = PointCount > 0 ? static_cast<double>(Index) / PointCount : 0.0;
    ComputeWeights();
}

void TBezCurve::ComputeWeights()
{
    Weights.fill(0);
    BernsteinWeightsAt(Degree, Weights.data(), DragParam);
    WeightSumSq = 0;
    for (int i = 1; i < Degree; ++i) WeightSumSq += Weights[static_cast<size_t>(i)] * Weights[static_cast<size_t>(i)];
}

// Inner point i moves by (Dx, Dy) x B(i)(t) / sum of B(j)(t)^2; since the sum over the inner
// points of B(i)(t) x B(i)(t) / that sum is 1, the curve point at t follows the displacement
// exactly.
void TBezCurve::DragTo(double Dx, double Dy)
{
    if (std::abs(WeightSumSq) < 1e-6) return;
    for (int i = 1; i < Degree; ++i) {
        const auto k = static_cast<size_t>(i);
        const double factor = Weights[k] / WeightSumSq;
        ControlPoints[k] = {SavedPoints[k].X + Dx * factor, SavedPoints[k].Y + Dy * factor, SavedPoints[k].Value};
    }
    Recalc();
}

void TBezCurve::Straighten()
{
    const TBezPoint first = ControlPoints[0];
    const TBezPoint last = ControlPoints[static_cast<size_t>(Degree)];
    for (int i = 1; i < Degree; ++i) {
        const double f = static_cast<double>(i) / Degree;
        ControlPoints[static_cast<size_t>(i)] = {first.X + f * (last.X - first.X), first.Y + f * (last.Y - first.Y),
                                                 first.Value + f * (last.Value - first.Value)};
    }
}

std::array<uint8_t, TBezCurve::ControlBlockSize> TBezCurve::GetControlBlock() const
{
    std::array<uint8_t, ControlBlockSize> block{};
    for (size_t i = 0; i < ControlPoints.size(); ++i) {
        PutDouble(&block[i * 24], ControlPoints[i].X);
        PutDouble(&block[i * 24 + 8], ControlPoints[i].Y);
        PutDouble(&block[i * 24 + 16], ControlPoints[i].Value);
    }
    return block;
}

void TBezCurve::SetControlBlock(const std::array<uint8_t, ControlBlockSize>& Block)
{
    for (size_t i = 0; i < ControlPoints.size(); ++i)
        ControlPoints[i] = {GetDouble(&Block[i * 24]), GetDouble(&Block[i * 24 + 8]), GetDouble(&Block[i * 24 + 16])};
}

}  // namespace orbenta
