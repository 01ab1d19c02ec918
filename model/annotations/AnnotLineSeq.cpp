/*
 * Computes the lengths of a clicked polyline and of a file along a curve, and places the strokes
 * that mark positions on that curve. Results are cached in fields, and GetVal only reads them, so
 * UpdateLengths or UpdateLength has to run after a change of points, markers or calibration. For
 * the curve the order is Recalc, then PlaceMarker, then UpdateLength, since each step reads what
 * the one before it left.
 */
#include "model/annotations/AnnotLineSeq.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

constexpr double ExtensionLength = 500;

// Callers check before they touch Vertices, so a refused change leaves the sequence as it was.
void CheckVertexCount(size_t Count)
{
    if (Count > size_t(TAiLineSeq::MaxVertices))
        throw EListError(Format("A line sequence holds at most %d vertices (%d)", TAiLineSeq::MaxVertices, int64_t(Count)));
}

TPoint Midpoint(const TPoint& A, const TPoint& B) { return {(A.X + B.X) / 2, (A.Y + B.Y) / 2}; }

double Distance(const TPoint& A, const TPoint& B) { return DVectorLength(DVectorBetween(A, B)); }

}  // namespace

// ---- TAiLineSeq ----

TAiLineSeq::TAiLineSeq(TAnnotations* Owner, int32_t X, int32_t Y) : TAnnotItem(Owner), Vertices{{X, Y}}
{
    UpdateBounds();
}

// Size counts bytes, and a trailing partial point is dropped: 20 bytes give 2 points. Zero or a
// negative size empties the sequence. Bounds and the lengths stay as they were until their update
// methods run.
void TAiLineSeq::SetVertices(const TPoint* Points, int32_t Size)
{
    const size_t count = Size > 0 ? size_t(Size) / 8 : 0;
    CheckVertexCount(count);
    Vertices.assign(Points, Points + count);
}

void TAiLineSeq::AddPoint(const TPoint& P)
{
    CheckVertexCount(Vertices.size() + 1);
    Vertices.push_back(P);
}

void TAiLineSeq::DeletePoint(int32_t K)
{
    const int32_t count = GetVertexCount();
    // Segment K joins vertices K and K + 1, so the first vertex can't be removed here and the
    // sequence keeps at least one.
    if (count <= 1 || K < 0 || K >= count - 1) return;
    Vertices.erase(Vertices.begin() + K + 1);
    // FileEndIndex is a segment index, at most the vertex count minus 2. If it was 2 with four
    // vertices, three remain and it becomes -1.
    if (FileEndIndex > GetVertexCount() - 2) FileEndIndex = -1;
    UpdateBounds();
}

void TAiLineSeq::UpdateBounds()
{
    if (Vertices.empty()) {
        Bounds = {};
        return;
    }
    Bounds = {Vertices[0].X, Vertices[0].Y, Vertices[0].X, Vertices[0].Y};
    for (const TPoint& p : Vertices) {
        Bounds.Left = std::min(Bounds.Left, p.X);
        Bounds.Top = std::min(Bounds.Top, p.Y);
        Bounds.Right = std::max(Bounds.Right, p.X);
        Bounds.Bottom = std::max(Bounds.Bottom, p.Y);
    }
}

// The file ends at vertex FileEndIndex + 1. With segments of 10, 5 and 3 mm, FileEndIndex 0 and
// Through set, the running total goes 10, 5, 2 and FileLength is 10. With FileEndIndex -1 no
// vertex matches, so FileLength and the estimate are 0.
void TAiLineSeq::UpdateLengths()
{
    FileLength = 0;
    TotalLength = 0;
    for (int32_t k = 1; k < GetVertexCount(); ++k) {
        double length = CalibratedDistance(Vertices[size_t(k) - 1], Vertices[size_t(k)]);
        if (Through && k > FileEndIndex + 1) length = -length;
        TotalLength += length;
        if (k == FileEndIndex + 1) FileLength = TotalLength;
    }
    // The part after the file is scaled by real over measured file length: a file measured as 10
    // and really 12, with a total of 15, gives 12 + 5 * 12 / 10 = 18. The test avoids dividing by
    // zero.
    EstimatedLength =
        std::fabs(FileLength) < 1e-10 ? 0 : RealLength + (TotalLength - FileLength) * RealLength / FileLength;
}

void TAiLineSeq::GetVal(int32_t Index, TAnnotValue& Value)
{
    switch (Index) {
    case 7: Value = TotalLength; break;
    case 8: Value = FileLength; break;
    case 9: Value = TotalLength - FileLength; break;
    case 10: Value = EstimatedLength; break;
    case 11: Value = RealLength; break;
    case 12: Value = EstimatedLength - RealLength; break;
    default: GetBaseVal(Index, Value, "TAiLineSeq", 7);
    }
}

// ---- TAiEndoFile ----

TAiEndoFile::TAiEndoFile(TAnnotations* Owner, std::unique_ptr<TBezCurve> Curve)
    : TAnnotItem(Owner), Curve(std::move(Curve))
{
    // The parameter Curve hides the member and is already moved from, hence this->.
    this->Curve->Recalc();
    Bounds = this->Curve->PolyBounds;
    // SegmentIndex merely receives the output here and is reset to 0 below.
    PlaceMarker(0.1, StartA, StartB, SegmentIndex);
    SliderPos = 0.9;
    PlaceMarker(SliderPos, SliderA, SliderB, SliderIndex);
    SegmentIndex = 0;
}

void TAiEndoFile::AfterLoad()
{
    Curve->Recalc();
    // A local takes the start marker's segment so that SegmentIndex keeps its value.
    int32_t startIndex = 0;
    PlaceMarker(0, StartA, StartB, startIndex);
    PlaceMarker(SliderPos, SliderA, SliderB, SliderIndex);
}

void TAiEndoFile::PlaceMarker(double F, TPoint& A, TPoint& B, int32_t& Index) const
{
    const int n = std::min(Curve->PointCount, PolyCount);
    A = B = {};
    Index = 0;
    if (n < 1) return;
    // The polyline and one point 500 pixels beyond its end, in the direction of its last segment.
    std::array<TPoint, PolyCount + 1> p{};
    std::copy_n(Curve->PolyPoints.begin(), n, p.begin());
    // The extra point repeats the last one, so the extension has length 0 when there is no last
    // segment to give a direction.
    p[size_t(n)] = p[size_t(n) - 1];
    if (n >= 2) {
        const auto [dx, dy] = DVectorBetween(p[n - 2], p[n - 1]);
        const double length = std::hypot(dx, dy);
        if (length > 1e-20) {
            p[size_t(n)] = {int32_t(Round(p[n - 1].X + ExtensionLength * dx / length)),
                            int32_t(Round(p[n - 1].Y + ExtensionLength * dy / length))};
        }
    }
    double total = 0;
    // The extension is left out of the total, so F = 1 is the curve's end, and 1.1 on a 200 pixel
    // polyline lies 20 pixels beyond it.
    for (int i = 0; i + 1 < n; ++i) total += Distance(p[size_t(i)], p[size_t(i) + 1]);
    const double target = F * total;

    // These values hold when the target lies even beyond the extension: the marker then sits at
    // the polyline's last point.
    TDPoint m{double(p[n - 1].X), double(p[n - 1].Y)};
    int i = n - 1;
    double accumulated = 0;
    for (int k = 0; k < n; ++k) {
        const double segment = Distance(p[size_t(k)], p[size_t(k) + 1]);
        // With segments of 30 and 50 and a target of 40, the second segment is chosen with h =
        // 0.2. A target exactly on a vertex belongs to the segment ending there.
        if (accumulated + segment >= target) {
            const double h = segment < 1e-20 ? 0 : (target - accumulated) / segment;
            const TDPoint step = DVectorBetween(p[k], p[k + 1]);
            m = {p[k].X + h * step.X, p[k].Y + h * step.Y};
            i = k;
            break;
        }
        accumulated += segment;
    }
    i = std::min(i, n - 1);
    TDPoint d{m.X - p[size_t(i)].X, m.Y - p[size_t(i)].Y};
    // On the segment's first point the offset has no direction, so it is taken from the next
    // point; i is at most n - 1, so that point exists in p.
    if (d.X == 0 && d.Y == 0) {
        d = {m.X - p[size_t(i) + 1].X, m.Y - p[size_t(i) + 1].Y};
        ++i;
    }
    Index = i;
    const double D = Settings().SliderLen;
    const double w = std::hypot(d.X, d.Y);
    if (w < 1e-15) {
        A = {int32_t(Round(m.X - D)), int32_t(Round(m.Y))};
        B = {int32_t(Round(m.X + D)), int32_t(Round(m.Y))};
        return;
    }
    // The stroke is d turned by a right angle, D to each side of m: d = (3, 4) with D = 10 gives
    // offsets (-8, 6) and (8, -6).
    A = {int32_t(Round(m.X - d.Y * D / w)), int32_t(Round(m.Y + d.X * D / w))};
    B = {int32_t(Round(m.X + d.Y * D / w)), int32_t(Round(m.Y - d.X * D / w))};
}

// Measures from the start marker's midpoint along the polyline points to the slider's midpoint.
void TAiEndoFile::UpdateLength()
{
    const int n = std::min(Curve->PointCount, PolyCount);
    const TPoint s = Midpoint(SliderA, SliderB);
    const TPoint t = Midpoint(StartA, StartB);
    // The clamp maps an index past the last polyline point, which PlaceMarker can return, to that
    // last point.
    const auto point = [this](int k) { return Curve->PolyPoints[size_t(std::clamp(k, 0, PolyCount - 1))]; };
    if (SliderIndex == 0) {
        StopLength = CalibratedDistance(t, s);
    } else {
        StopLength = CalibratedDistance(t, point(1));
        for (int k = 1; k < SliderIndex; ++k) StopLength += CalibratedDistance(point(k), point(k + 1));
        StopLength += CalibratedDistance(point(SliderIndex), s);
    }
    Remaining = n > 0 ? CalibratedDistance(point(n - 1), s) : 0;
    // Beyond the end the overshoot is already in StopLength, so a negative Remaining takes it off
    // again: 22 and -2 sum to 20.
    if (SliderPos > 1) Remaining = -Remaining;
}

// A measured stop length of 20 that is really 21, with 2 remaining, shows 21 + 21 / 20 * 2 = 23.1.
double TAiEndoFile::ShownLength() const
{
    if (RealStopLength != 0 && StopLength != 0) return RealStopLength + RealStopLength / StopLength * Remaining;
    return StopLength + Remaining;
}

void TAiEndoFile::GetVal(int32_t Index, TAnnotValue& Value)
{
    switch (Index) {
    case 7: Value = AuxLength; break;
    case 8: Value = StopLength; break;
    case 9: Value = Remaining; break;
    case 10: Value = RealStopLength; break;
    default: GetBaseVal(Index, Value, "TAiEndoFile", 7);
    }
}

}  // namespace orbenta
