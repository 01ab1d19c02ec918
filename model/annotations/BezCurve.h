// The smooth curve under the endodontic-file annotation: a Bezier curve of degree up to 7 given
// by control points, turned into a 9-point polyline for drawing, measuring and hit testing, and
// bent by dragging any point of it. Coordinates are those of its user (annotation coordinates).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/util/Geometry.h"
#include "platform/rtl/Object.h"

namespace orbenta {

inline constexpr int BezMaxDegree = 7;
inline constexpr int BezMaxPoints = BezMaxDegree + 1;

// A control point; Value travels with the point through every operation but does not shape the
// curve.
struct TBezPoint {
    double X = 0;
    double Y = 0;
    double Value = 0;
    friend bool operator==(const TBezPoint&, const TBezPoint&) = default;
};

// The Bernstein polynomials B(i, n)(t) = C(n, i) t^i (1 - t)^(n - i) as coefficients of powers
// of t: [n - 1][i][k] belongs to t^k, for n = 1..7, i = 0..n. Filled once, then only read.
using TBernsteinTable = std::array<std::array<std::array<double, BezMaxPoints>, BezMaxPoints>, BezMaxDegree>;
void InitBernsteinTable(TBernsteinTable& Table);
const TBernsteinTable& BernsteinTable();

// n! (1 for n <= 0) and n! / (k! (n - k)!).
int64_t Factorial(int N);
int64_t Binomial(int N, int K);
// The coefficients of B(I, N) into Out[0..N].
void BernsteinCoefficients(int N, int I, double* Out);
// Out[i] := B(i, N)(T) for i = 0..N, from the table by Horner's rule; B(0, 0) = 1.
void BernsteinWeightsAt(int N, double* Out, double T);

class TBezCurve : public TObject {
public:
    static constexpr int PolyPointCapacity = 10;  // 9 curve points and a spare slot for the user
    static constexpr size_t ControlBlockSize = BezMaxPoints * 3 * sizeof(double);

    // Degree limited to 0..7; control points zero; no polyline yet.
    explicit TBezCurve(int Degree);
    // Control point i at Left + i/Degree (Right - Left), Bottom + i/Degree (Top - Bottom), value
    // 0; the first and the last get value 255; then Recalc. Degree 0 puts its point at
    // (Left, Bottom).
    static TBezCurve CreateInRect(int Degree, const TRect& Rect);

    // The polyline at t = 0, 1/8, ..., 1 by a fixed-point de Casteljau subdivision (see the
    // .cpp), and its bounds.
    void Recalc();
    // Saves the control points and takes the drag parameter Index / PointCount.
    void BeginDrag(int Index);
    void ComputeWeights();
    // Moves the curve point at the drag parameter by (Dx, Dy), the end points staying; nothing
    // when the inner weights are (nearly) zero.
    void DragTo(double Dx, double Dy);
    // Puts the inner control points on the line from the first to the last one.
    void Straighten();

    // The control points as the stored 192-byte block: 8 records of three little-endian doubles
    // X, Y, Value, no padding.
    std::array<uint8_t, ControlBlockSize> GetControlBlock() const;
    void SetControlBlock(const std::array<uint8_t, ControlBlockSize>& Block);

    int Degree = 0;
    std::array<double, BezMaxPoints> Weights{};
    std::array<TBezPoint, BezMaxPoints> ControlPoints{};
    std::array<TBezPoint, BezMaxPoints> SavedPoints{};
    std::array<TPoint, PolyPointCapacity> PolyPoints{};
    int PointCount = 0;
    TRect PolyBounds;
    double DragParam = 0;
    double WeightSumSq = 0;
};

}  // namespace orbenta
