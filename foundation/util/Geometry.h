// Plane geometry for measurements and annotations: points, rectangles, distances, normals,
// angles and intersections.
#pragma once

#include <cstdint>

namespace orbenta {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TDPoint {
    double X = 0;
    double Y = 0;
    friend bool operator==(const TDPoint&, const TDPoint&) = default;
};

// Two points and two sizes.
struct TQuadRecord {
    int32_t X1 = 0, Y1 = 0;
    int32_t X2 = 0, Y2 = 0;
    int32_t Width1 = 0, Height1 = 0;
    int32_t Width2 = 0, Height2 = 0;
    friend bool operator==(const TQuadRecord&, const TQuadRecord&) = default;
};

// Swaps Left/Right and Top/Bottom where needed so that Left <= Right and Top <= Bottom.
void NormalizeRect(TRect& R);
void NormalizeRectTo(const TRect& R, TRect& N);
int32_t RectWidth(const TRect& R);
int32_t RectHeight(const TRect& R);

void SwapPointXY(const TPoint& P, TPoint& Q);
void MakeDPoint(TDPoint& P, double X, double Y);
void SetQuadRecord(TQuadRecord& Q, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width1, int32_t Height1,
                   int32_t Width2, int32_t Height2);

// Euclidean distances.
double PointDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
double PointDistanceF(const TPoint& P, const TPoint& Q);
int32_t PointDistanceRounded(const TPoint& P, const TPoint& Q);  // halves to even
double DPointDistance(const TDPoint& P, const TDPoint& Q);
double DVectorLength(const TDPoint& V);
// To - From, taken in doubles so that far-apart stored points cannot overflow.
TDPoint DVectorBetween(const TPoint& From, const TPoint& To);
double DotProduct(const TDPoint& U, const TDPoint& V);

// V divided by its length; unchanged when the length is <= 1e-20.
void NormalizeDVector(TDPoint& V);
// The unit vector at right angles to From->To: (-D.Y / L, D.X / L). When the points (nearly)
// coincide (L < 1e-15), N is From itself.
void UnitNormal(const TDPoint& From, const TDPoint& To, TDPoint& N);
void IntUnitNormal(const TPoint& From, const TPoint& To, TDPoint& N);

// The direction's angle in radians in [0, 2 pi); pi/2 or 3 pi/2 when |DX| <= 1e-30.
double VectorAngle(double DX, double DY);

// Where the line P1-P2 meets the line P3-P4: (X, Y) = P1 + T (P2 - P1). False, with (X, Y) = P1,
// when the lines are parallel (|Det| <= 1e-20).
bool LineIntersection(const TDPoint& P1, const TDPoint& P2, const TDPoint& P3, const TDPoint& P4, double& X,
                      double& Y, double& T, double& Det);
// As LineIntersection; OnFirst tells whether the crossing lies on the segment P1-P2 (0 <= T < 1,
// P2 itself excluded).
bool SegmentIntersection(const TDPoint& P1, const TDPoint& P2, const TDPoint& P3, const TDPoint& P4, double& X,
                         double& Y, bool& OnFirst);

// Whether P lies within Tolerance of the segment A-B, with its projection inside the segment.
// Always false for A = B. The integer form rounds the projection (halves to even) and the
// distance.
bool PointNearSegment(int32_t PX, int32_t PY, int32_t AX, int32_t AY, int32_t BX, int32_t BY, int32_t Tolerance);
bool PointNearSegmentF(double PX, double PY, double AX, double AY, double BX, double BY, double Tolerance);

}  // namespace orbenta
