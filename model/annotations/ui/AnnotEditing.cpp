/*
 * Mouse editing of annotations: finding the part of an item under a point, dragging it, and
 * bringing derived geometry up to date. The steps share state kept in the item itself:
 * AnnotHitTest records the part hit, AnnotDragOffset uses it to choose a reference point, and
 * AnnotSetPosition switches on it to decide what moves. They therefore run in that order, with
 * AnnotSetPosition repeated during the drag and AnnotEndDrag last. AnnotPrepare, AnnotSetCaption
 * and AnnotStraightenFile work without a drag. The public functions find the item type by a chain
 * of dynamic casts, where the first match wins.
 */
#include "model/annotations/ui/AnnotEditing.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotViewport.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

TPoint Rounded(double X, double Y) { return {int32_t(Round(X)), int32_t(Round(Y))}; }
TPoint Sub(const TPoint& A, const TPoint& B) { return {A.X - B.X, A.Y - B.Y}; }
TPoint Add(const TPoint& A, const TPoint& B) { return {A.X + B.X, A.Y + B.Y}; }

bool Near(const TPoint& P, const TPoint& Q, int32_t Tolerance) { return PointDistanceRounded(P, Q) <= Tolerance; }
bool NearSegment(const TPoint& P, const TPoint& A, const TPoint& B, int32_t Tolerance)
{
    return PointNearSegment(P.X, P.Y, A.X, A.Y, B.X, B.Y, Tolerance);
}
// Compares the unrounded distance, border included: with a tolerance of 10, a point 6 across and 8
// down (distance 10) still hits.
bool NearF(const TPoint& P, double X, double Y, double Tolerance) { return std::hypot(P.X - X, P.Y - Y) <= Tolerance; }
// Left and Top included, Right and Bottom excluded.
bool Inside(const TRect& R, const TPoint& P)
{
    // A rectangle with Left >= Right or Top >= Bottom contains no point, so one built from two
    // free corners has to be normalized first.
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

const TAnnotSettings& SettingsOf(const TAnnotItem& Item)
{
    // An item without an owner works with default settings. The object is static because a
    // reference to it leaves the function.
    static const TAnnotSettings defaults;
    return Item.Owner ? Item.Owner->Settings : defaults;
}

TPoint ScreenSize(const TAnnotEditContext& Context, int32_t W, int32_t H)
{
    // Turns a size in screen pixels into annotation units, so that handles and texts fit the
    // current view. Without a view the numbers are taken over unchanged.
    return Context.View ? Context.View->ScreenSizeToAnnot({W, H}) : TPoint{W, H};
}

// ---- two-point items ----

bool HitTwoPoint(TAiTwoPointItem& Item, const TPoint& P, int32_t EndTolerance, int32_t L, bool SecondFirst)
{
    // DragPart becomes 0 for P1, 2 for P2 and 1 for the whole line. The ends are tested before the
    // line, because they also lie on it and could otherwise not be grabbed alone. A miss leaves
    // DragPart as it was.
    const bool onP1 = Near(P, Item.P1, EndTolerance);
    const bool onP2 = Near(P, Item.P2, EndTolerance);
    // Matters when both ends are in reach: with P1 and P2 both at (10, 10), a hit there takes P2
    // if SecondFirst is set and P1 otherwise.
    if (SecondFirst && onP2) return Item.DragPart = 2, true;
    if (onP1) return Item.DragPart = 0, true;
    if (onP2) return Item.DragPart = 2, true;
    if (NearSegment(P, Item.P1, Item.P2, L)) return Item.DragPart = 1, true;
    return false;
}

void MoveTwoPoint(TAiTwoPointItem& Item, const TPoint& T, const TPoint& Offset)
{
    switch (Item.DragPart) {
    case 0: Item.P1 = T; break;
    case 1:
        // P2 has to move first, since the shift is measured from the old P1.
        Item.P2 = Add(Item.P2, Sub(T, Item.P1));
        Item.P1 = T;
        break;
    // AnnotDragOffset measures from P1 even when P2 is dragged, so the offset is taken off again.
    // With P1 (10, 10) and P2 grabbed at (50, 50), the offset is (-40, -40); a pointer at (60, 55)
    // gives the target (20, 15), and P2 becomes (60, 55).
    case 2: Item.P2 = Sub(T, Offset); break;
    default: break;
    }
    // The ends go in unsorted, so Left exceeds Right when P2 lies to the left of P1.
    Item.Bounds = {Item.P1.X, Item.P1.Y, Item.P2.X, Item.P2.Y};
}

// ---- rectangle, ellipse, selection ----

bool HitShape(TAiShapeItem& Item, const TPoint& P, int32_t L, bool Selection)
{
    const int32_t corner = Selection ? L : 2 * L;
    const TPoint& a = Item.P1;
    const TPoint& b = Item.P2;
    // Corner numbers belong to coordinates of P1 and P2, not to places on the screen: 1 is P1, 3
    // is P2, 2 is (P1.X, P2.Y) and 4 is (P2.X, P1.Y). P2 comes first, so it is the one grabbed
    // while the shape still has no size.
    const struct {
        TPoint At;
        uint8_t Corner;
    } corners[] = {{{b.X, b.Y}, 3}, {{a.X, b.Y}, 2}, {{a.X, a.Y}, 1}, {{b.X, a.Y}, 4}};
    for (const auto& c : corners) {
        if (Near(P, c.At, corner)) return Item.Corner = c.Corner, true;
    }
    // Dragging can carry one corner past the other. Only this copy is sorted; P1 and P2 keep their
    // roles, on which the corner numbers depend.
    TRect r{a.X, a.Y, b.X, b.Y};
    NormalizeRect(r);
    const int32_t grow = Selection ? 0 : L;
    r = {r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow};
    // Corner 0 stands for the whole shape and is reached only when no corner was near enough.
    if (Inside(r, P)) return Item.Corner = 0, true;
    return false;
}

void MoveShape(TAiShapeItem& Item, const TPoint& T, const TPoint& Offset, const TAnnotEditContext& Context)
{
    const TPoint m = Sub(T, Offset);
    const TPoint old1 = Item.P1, old2 = Item.P2;
    TPoint& a = Item.P1;
    TPoint& b = Item.P2;
    switch (Item.Corner) {
    case 0: {
        // The size must be read before P1 is overwritten, or the shape would be distorted instead
        // of moved.
        const TPoint size = Sub(b, a);
        a = T;
        b = Add(T, size);
        break;
    }
    case 1: a = T; break;
    // Takes one coordinate from each point, so the opposite corner (P2.X, P1.Y) stays where it is.
    case 2: a.X = m.X, b.Y = m.Y; break;
    case 3: b = m; break;
    case 4: b.X = m.X, a.Y = m.Y; break;
    default: break;
    }
    // Shapes cannot leave the image: each axis that would goes back.
    if (Context.View) {
        const int32_t w = Context.View->ImageWidth(), h = Context.View->ImageHeight();
        // Both X values go back together, which keeps the width, while Y may still follow the
        // pointer along the border. In an image 1000 wide, a move to X 960..1010 is undone in X
        // only. Positions 0 and w themselves are allowed.
        if (a.X < 0 || a.X > w || b.X < 0 || b.X > w) a.X = old1.X, b.X = old2.X;
        if (a.Y < 0 || a.Y > h || b.Y < 0 || b.Y > h) a.Y = old1.Y, b.Y = old2.Y;
    }
    Item.Bounds = {a.X, a.Y, b.X, b.Y};
}

// ---- ruler ----

void MoveRuler(TAiRuler& Item, const TPoint& T, const TAnnotEditContext& Context)
{
    // The old centre serves as the previous target, so this has to happen before Centre is set. A
    // target 30 lower lengthens a 50 mm ruler to 60 mm; the length never falls below 10. Changes
    // add up from call to call.
    if (Context.Ctrl) Item.LengthMm = std::max(10.0, Item.LengthMm + (T.Y - Item.Centre.Y) / 3.0);
    // Two units to the right turn the ruler by one degree; the angle is not brought back into a
    // fixed range.
    if (Context.Shift) Item.AngleDeg += (T.X - Item.Centre.X) / 2.0;
    Item.UpdateHalf();
    Item.Centre = T;
    Item.UpdateEnds();
}

// ---- coloured dot and text ----

void UpdateCDotBounds(TAiCDot& Item, const TAnnotEditContext& Context)
{
    // The box reaches two radii to each side: a radius of 5 gives 10 screen pixels each way, which
    // makes a small dot easier to hit.
    const TPoint s = ScreenSize(Context, 2 * Item.Radius, 2 * Item.Radius);
    Item.Bounds = {Item.Centre.X - s.X, Item.Centre.Y - s.Y, Item.Centre.X + s.X, Item.Centre.Y + s.Y};
    Item.NormalizeItemRect();
}

void UpdateTextBounds(TAiText& Item, const TAnnotEditContext& Context)
{
    QFont font(QString::fromStdString(Context.TextFont));
    // Qt accepts only point sizes above 0.
    font.setPointSize(std::max(1, Context.TextSize));
    const QFontMetrics metrics(font);
    // An empty text is measured as one blank, so its box keeps a width and the item can still be
    // hit.
    const QString text = Item.Text.empty() ? QStringLiteral(" ") : QString::fromStdString(Item.Text);
    const TPoint s = ScreenSize(Context, metrics.horizontalAdvance(text) + 3, metrics.height() + 3);
    // The lower left corner is the anchor: a longer text grows to the right and a taller font
    // upwards.
    Item.Bounds = {Item.Bounds.Left, Item.Bounds.Bottom - s.Y, Item.Bounds.Left + s.X, Item.Bounds.Bottom};
}

// ---- line sequence ----

bool HitLineSeq(TAiLineSeq& Item, const TPoint& P, const TAnnotEditContext& Context)
{
    const int32_t e = SettingsOf(Item).EndoMinDist;
    const auto& v = Item.Vertices;
    // Vertices come before segments and have twice the reach, since a segment also passes through
    // its ends. The search runs backwards, so of two vertices in reach the later one wins.
    for (auto k = int32_t(v.size()) - 1; k >= 0; --k) {
        if (Near(P, v[size_t(k)], 2 * e)) {
            Item.DragIndex = k;
            // Part 0 moves the whole sequence, 1 a single vertex and 2 a segment; Alt turns any
            // hit into part 0.
            Item.DragPart = Context.Alt ? 0 : 1;
            return true;
        }
    }
    for (size_t k = 0; k + 1 < v.size(); ++k) {
        if (NearSegment(P, v[k], v[k + 1], e)) {
            // A segment is named by its first vertex; MoveLineSeq takes the other end as DragIndex
            // + 1.
            Item.DragIndex = int32_t(k);
            Item.DragPart = Context.Alt ? 0 : 2;
            return true;
        }
    }
    return false;
}

void MoveLineSeq(TAiLineSeq& Item, const TPoint& T)
{
    auto& v = Item.Vertices;
    // Without vertices the clamp below would get an upper limit of -1, under its lower limit,
    // which std::clamp does not allow.
    if (v.empty()) return;
    const auto i = size_t(std::clamp(Item.DragIndex, 0, int32_t(v.size()) - 1));
    switch (Item.DragPart) {
    case 0: {
        const TPoint d = Sub(T, v[0]);
        for (TPoint& p : v) p = Add(p, d);
        break;
    }
    case 1: v[i] = T; break;
    case 2: {
        // Both ends shift by the same amount, so the segment keeps its length and direction while
        // its neighbours stretch. With (10, 10) and (30, 10), the target (15, 12) moves the second
        // end to (35, 12).
        const TPoint d = Sub(T, v[i]);
        v[i] = T;
        if (i + 1 < v.size()) v[i + 1] = Add(v[i + 1], d);
        break;
    }
    default: break;
    }
    Item.UpdateBounds();
}

// ---- endodontic file ----

TPoint FirstControl(const TAiEndoFile& Item)
{
    // Curve must be set; the functions for endodontic files use it without a check.
    const TBezPoint& c = Item.Curve->ControlPoints[0];
    return Rounded(c.X, c.Y);
}

TPoint LastControl(const TAiEndoFile& Item)
{
    const TBezPoint& c = Item.Curve->ControlPoints[size_t(Item.Curve->Degree)];
    return Rounded(c.X, c.Y);
}

// The polyline of the curve and its extension 500 pixels beyond the last point.
std::vector<TDPoint> ExtendedPolyline(const TAiEndoFile& Item)
{
    // Reads the polyline, so Recalc must have run since the control points last changed.
    const int n = TAiEndoFile::PolyCount;
    std::vector<TDPoint> points;
    for (int i = 0; i < n; ++i) {
        const TPoint& p = Item.Curve->PolyPoints[size_t(i)];
        points.push_back({double(p.X), double(p.Y)});
    }
    // The extension continues the last polyline segment, which lets the slider be dragged past the
    // tip of the curve.
    TDPoint d{points[n - 1].X - points[n - 2].X, points[n - 1].Y - points[n - 2].Y};
    NormalizeDVector(d);
    points.push_back({double(Round(points[n - 1].X + 500 * d.X)), double(Round(points[n - 1].Y + 500 * d.Y))});
    return points;
}

// The fraction of the curve's length at the polyline point nearest to (X, Y).
double SliderFraction(const TAiEndoFile& Item, double X, double Y)
{
    const std::vector<TDPoint> p = ExtendedPolyline(Item);
    const size_t n = p.size() - 1;  // segments, the extension included
    double curveLength = 0;
    // Stops before the last segment, the extension, so the result is relative to the curve alone
    // and can exceed 1: on a curve 200 long, the far end of the extension gives about 3.5.
    for (size_t i = 0; i + 1 < n; ++i) curveLength += DPointDistance(p[i], p[i + 1]);
    // All polyline points coincide; this avoids a division by zero.
    if (curveLength == 0) return 0;
    double best = 0, bestDistance = INFINITY, walked = 0;
    for (size_t i = 0; i < n; ++i) {
        const double length = DPointDistance(p[i], p[i + 1]);
        double along = 0;
        if (length > 0) {
            // Divided by the length once, not squared, so t is a distance and not a fraction: on
            // (0, 0)-(10, 0), a point with X = 4 gives 40 / 10 = 4.
            const double t = ((X - p[i].X) * (p[i + 1].X - p[i].X) + (Y - p[i].Y) * (p[i + 1].Y - p[i].Y)) / length;
            along = std::clamp(t, 0.0, double(Round(length)));
        }
        const double f = length > 0 ? along / length : 0;
        const TDPoint q{p[i].X + f * (p[i + 1].X - p[i].X), p[i].Y + f * (p[i + 1].Y - p[i].Y)};
        const double distance = std::hypot(X - q.X, Y - q.Y);
        // The strict comparison keeps the earlier segment when two are equally near, as at a
        // shared corner.
        if (distance < bestDistance) bestDistance = distance, best = walked + along;
        walked += length;
    }
    return best / curveLength;
}

TPoint SliderMidpoint(const TAiEndoFile& Item)
{
    return {(Item.SliderA.X + Item.SliderB.X) / 2, (Item.SliderA.Y + Item.SliderB.Y) / 2};
}

void IncludePoint(TRect& R, const TPoint& P)
{
    R.Left = std::min(R.Left, P.X);
    R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X);
    R.Bottom = std::max(R.Bottom, P.Y);
}

void PlaceEndoMarkers(TAiEndoFile& Item)
{
    // The start marker sits at fraction 0 and its segment index is not kept, unlike that of the
    // slider.
    int32_t startIndex = 0;
    Item.PlaceMarker(0, Item.StartA, Item.StartB, startIndex);
    Item.PlaceMarker(Item.SliderPos, Item.SliderA, Item.SliderB, Item.SliderIndex);
    // Needs a fresh Recalc for PolyBounds. The slider is added because it may stand on the
    // extension, outside the curve's own bounds.
    Item.Bounds = Item.Curve->PolyBounds;
    IncludePoint(Item.Bounds, SliderMidpoint(Item));
}

bool HitEndoFile(TAiEndoFile& Item, const TPoint& P, const TAnnotEditContext& Context)
{
    const TAnnotSettings& s = SettingsOf(Item);
    const auto& c = Item.Curve->ControlPoints;
    const TBezPoint& last = c[size_t(Item.Curve->Degree)];
    // Part 0 is the first control point, 1 a bend, 2 the last control point, 4 the whole file and
    // 5 the slider. The tip is tested first and so wins over a slider standing on it.
    if (NearF(P, last.X, last.Y, 2 * s.EndoMinDist)) return Item.DragPart = Context.Alt ? 4 : 2, true;
    // Comes before the first control point, so a slider pushed back to the start can still be
    // taken. With Alt it is skipped, and the hit can go to the file as a whole.
    if (!Context.Alt && (Near(P, Item.SliderA, s.SliderMinDist) || Near(P, Item.SliderB, s.SliderMinDist)))
        return Item.DragPart = 5, true;
    if (NearF(P, c[0].X, c[0].Y, 2 * s.EndoMinDist)) return Item.DragPart = Context.Alt ? 4 : 0, true;
    const auto& poly = Item.Curve->PolyPoints;
    for (int k = 1; k < TAiEndoFile::PolyCount; ++k) {
        if (NearSegment(P, poly[size_t(k - 1)], poly[size_t(k)], s.EndoMinDist)) {
            // Counts from 1. BeginDrag divides it by the point count, so segment 4 of a 9-point
            // polyline gives t = 4/9, which lies between that segment's ends at 3/8 and 4/8.
            Item.SegmentIndex = k;
            Item.DragPart = Context.Alt ? 4 : 1;
            return true;
        }
    }
    return false;
}

void MoveEndoFile(TAiEndoFile& Item, const TPoint& T, const TPoint& Offset)
{
    TBezCurve& curve = *Item.Curve;
    auto& c = curve.ControlPoints;
    switch (Item.DragPart) {
    case 0: c[0].X = T.X, c[0].Y = T.Y; break;
    // DragTo wants the whole displacement since BeginDrag, because it starts from the saved
    // points. The first control point stays fixed during a bend and was the reference for the
    // offset, so T minus it is just that. Repeated calls therefore do not add up.
    case 1: curve.DragTo(double(Round(T.X - c[0].X)), double(Round(T.Y - c[0].Y))); break;
    case 2: c[size_t(curve.Degree)].X = T.X, c[size_t(curve.Degree)].Y = T.Y; break;
    case 4: {
        // Taken before the loop, which changes the first control point in its first pass.
        const double dx = T.X - c[0].X, dy = T.Y - c[0].Y;
        for (int i = 0; i <= curve.Degree; ++i) c[size_t(i)].X += dx, c[size_t(i)].Y += dy;
        break;
    }
    case 5: {
        // The offset was measured from the first control point, so it is removed to get back to
        // the pointer.
        const TPoint m = Sub(T, Offset);
        Item.SliderPos = std::max(0.0, SliderFraction(Item, m.X, m.Y));
        Item.PlaceMarker(Item.SliderPos, Item.SliderA, Item.SliderB, Item.SliderIndex);
        // The curve has not changed, so there is no Recalc; Bounds take in the new slider place
        // when AnnotEndDrag runs.
        return;
    }
    default: return;
    }
    curve.Recalc();
    // Has to follow Recalc, as the bounds come from the new polyline.
    PlaceEndoMarkers(Item);
}

// ---- angle and implant angle ----

bool HitAngle(TAiAngle& Item, const TPoint& P, const TAnnotEditContext& Context)
{
    const int32_t e = SettingsOf(Item).EndoMinDist;
    // Runs backwards, so where points lie together the last one is taken and can be pulled away.
    for (int i = 2; i >= 0; --i) {
        if (Near(P, Item.Points[size_t(i)], 2 * e)) {
            Item.DragIndex = i;
            Item.DragPart = Context.Alt ? 0 : 1;
            return true;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (NearSegment(P, Item.Points[size_t(i)], Item.Points[size_t(i + 1)], e)) {
            Item.DragIndex = i;
            Item.DragPart = Context.Alt ? 0 : 2;
            return true;
        }
    }
    return false;
}

void MoveAngle(TAiAngle& Item, const TPoint& T)
{
    auto& q = Item.Points;
    const auto i = size_t(std::clamp(Item.DragIndex, 0, 2));
    switch (Item.DragPart) {
    case 0: {
        const TPoint d = Sub(T, q[0]);
        for (TPoint& p : q) p = Add(p, d);
        break;
    }
    case 1: q[i] = T; break;
    case 2: {
        const TPoint d = Sub(T, q[i]);
        q[i] = T;
        // The last point has no successor, so with i = 2 only that point moves.
        if (i + 1 < q.size()) q[i + 1] = Add(q[i + 1], d);
        break;
    }
    default: break;
    }
    Item.UpdateBounds();
}

TPoint* ImplantAnglePoint(TAiImplantAngle& Item, int32_t Index)
{
    // Gives the four separate members an index; the pointer leads into the item, so writing
    // through it changes the point.
    TPoint* points[] = {&Item.A, &Item.B, &Item.C, &Item.D};
    return points[std::clamp(Index, 0, 3)];
}

bool HitImplantAngle(TAiImplantAngle& Item, const TPoint& P, const TAnnotEditContext& Context)
{
    const int32_t e = SettingsOf(Item).EndoMinDist;
    for (int32_t i = 0; i < 4; ++i) {
        if (Near(P, *ImplantAnglePoint(Item, i), 2 * e)) {
            // The part numbers differ from those of the plain angle: here 0 is a point, 1 a line
            // and 2 the whole item.
            Item.HitIndex = i;
            Item.DragPart = Context.Alt ? 2 : 0;
            return true;
        }
    }
    // The step of 2 gives the two lines A-B and C-D; B and C are not joined.
    for (int32_t i = 0; i < 4; i += 2) {
        if (NearSegment(P, *ImplantAnglePoint(Item, i), *ImplantAnglePoint(Item, i + 1), e)) {
            Item.HitIndex = i;
            Item.HitIndex2 = i + 1;
            Item.DragPart = Context.Alt ? 2 : 1;
            return true;
        }
    }
    return false;
}

// The bounds kept inside the image the window shows.
void ClampImplantAngleBounds(TAiImplantAngle& Item, const TAnnotEditContext& Context)
{
    Item.UpdateBounds();
    if (Context.View) {
        Item.Bounds.Right = std::min(Item.Bounds.Right, Context.View->ImageWidth());
        Item.Bounds.Bottom = std::min(Item.Bounds.Bottom, Context.View->ImageHeight());
    }
}

void MoveImplantAngle(TAiImplantAngle& Item, const TPoint& T, const TAnnotEditContext& Context)
{
    TPoint& hit = *ImplantAnglePoint(Item, Item.HitIndex);
    switch (Item.DragPart) {
    case 0: hit = T; break;
    case 1: {
        // The shift must be worked out before hit, a reference into the item, is overwritten.
        const TPoint d = Sub(T, hit);
        hit = T;
        TPoint& other = *ImplantAnglePoint(Item, Item.HitIndex2);
        other = Add(other, d);
        break;
    }
    case 2: {
        const TPoint d = Sub(T, Item.A);
        for (int32_t i = 0; i < 4; ++i) *ImplantAnglePoint(Item, i) = Add(*ImplantAnglePoint(Item, i), d);
        break;
    }
    default: break;
    }
    Item.UpdateGeometry();
    ClampImplantAngleBounds(Item, Context);
}

// ---- implant ----

bool HitImplant(TAiImplant& Item, const TPoint& P)
{
    const int32_t l = SettingsOf(Item).LineMinDist;
    // The AxisA end turns the implant (part 1), the rest of the axis moves it (part 0). The end
    // lies within the wide reach of the axis and must be tested first.
    if (NearF(P, Item.AxisA.X, Item.AxisA.Y, 2 * l)) return Item.DragPart = 1, true;
    if (PointNearSegmentF(P.X, P.Y, Item.AxisA.X, Item.AxisA.Y, Item.AxisB.X, Item.AxisB.Y, 4 * l))
        return Item.DragPart = 0, true;
    return false;
}

void MoveImplant(TAiImplant& Item, const TPoint& T)
{
    if (Item.DragPart == 0) {
        // Shifts the centre by what AxisA lacks to the target, since AxisA is the reference of the
        // drag.
        Item.Centre = {Item.Centre.X + (T.X - Item.AxisA.X), Item.Centre.Y + (T.Y - Item.AxisA.Y)};
    } else {
        // The centre stays fixed and the vector runs from the target to it; the factor turns
        // radians into degrees.
        Item.Angle = VectorAngle(Item.Centre.X - T.X, Item.Centre.Y - T.Y) * 180 / std::numbers::pi;
    }
    Item.UpdateAxis();
    Item.UpdateBounds();
}

}  // namespace

void AnnotPrepare(TAnnotItem& Item, const TAnnotEditContext& Context)
{
    if (auto* dot = dynamic_cast<TAiDot*>(&Item)) {
        dot->PinSize = 6;
        const TPoint s = ScreenSize(Context, 6, 24);
        // The upper left corner stays and only the size follows the view; the 2 is added in
        // annotation units, after the conversion.
        dot->Bounds = {dot->Bounds.Left, dot->Bounds.Top, dot->Bounds.Left + s.X + 2, dot->Bounds.Top + s.Y + 2};
    } else if (auto* cdot = dynamic_cast<TAiCDot*>(&Item)) {
        cdot->Radius = 5;
        UpdateCDotBounds(*cdot, Context);
    } else if (auto* text = dynamic_cast<TAiText*>(&Item)) {
        UpdateTextBounds(*text, Context);
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        sequence->UpdateLengths();
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        implant->UpdateAxis();
        implant->UpdateBounds();
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        // Its distances follow the calibration the image has now.
        implantAngle->UpdateGeometry();
        ClampImplantAngleBounds(*implantAngle, Context);
    }
}

bool AnnotHitTest(TAnnotItem& Item, const TPoint& P, const TAnnotEditContext& Context)
{
    const int32_t l = SettingsOf(Item).LineMinDist;
    // Has to precede the general two-point test, which would also match. A hidden line returns
    // false at once and never gets there.
    if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item))
        return !Context.HideTomoRulers && HitTwoPoint(*tomo, P, l, l, false);
    if (auto* shape = dynamic_cast<TAiShapeItem*>(&Item))
        return HitShape(*shape, P, l, dynamic_cast<TAiSelection*>(&Item) != nullptr);
    if (auto* arrow = dynamic_cast<TAiArrow*>(&Item)) return HitTwoPoint(*arrow, P, 2 * l, l, false);
    // Here the second end is preferred when both are in reach.
    if (auto* dens = dynamic_cast<TAiLineDens*>(&Item)) return HitTwoPoint(*dens, P, l, l, true);
    if (auto* line = dynamic_cast<TAiTwoPointItem*>(&Item)) return HitTwoPoint(*line, P, l, l, false);
    // A ruler is hit at any point, however far away.
    if (dynamic_cast<TAiRuler*>(&Item)) return true;
    if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) return HitLineSeq(*sequence, P, Context);
    if (auto* file = dynamic_cast<TAiEndoFile*>(&Item)) return HitEndoFile(*file, P, Context);
    if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) return HitAngle(*angle, P, Context);
    if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) return HitImplantAngle(*implantAngle, P, Context);
    if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) return HitImplant(*implant, P);
    // Items without a test of their own are hit anywhere in their bounds, which must be up to date
    // and sorted.
    return Inside(Item.Bounds, P);
}

TPoint AnnotDragOffset(TAnnotItem& Item, const TPoint& P)
{
    // The reference chosen for a type and part must be the point its move function puts on the
    // target, or that function must take the offset off again; otherwise the item jumps at the
    // first move.
    TPoint reference{Item.Bounds.Left, Item.Bounds.Top};
    if (auto* line = dynamic_cast<TAiTwoPointItem*>(&Item)) {
        reference = line->P1;
    } else if (auto* cdot = dynamic_cast<TAiCDot*>(&Item)) {
        reference = cdot->Centre;
    } else if (auto* ruler = dynamic_cast<TAiRuler*>(&Item)) {
        reference = ruler->Centre;
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        reference = Rounded(implant->AxisA.X, implant->AxisA.Y);
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        const int32_t i = sequence->DragPart == 0 ? 0 : sequence->DragIndex;
        if (!sequence->Vertices.empty())
            reference = sequence->Vertices[size_t(std::clamp(i, 0, sequence->GetVertexCount() - 1))];
    } else if (auto* file = dynamic_cast<TAiEndoFile*>(&Item)) {
        reference = file->DragPart == 2 ? LastControl(*file) : FirstControl(*file);
        // Saves the control points and weights that later DragTo calls start from, so this
        // function is called once per drag, after the hit test and before the first move.
        if (file->DragPart != 5) file->Curve->BeginDrag(file->SegmentIndex);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        reference = angle->Points[size_t(angle->DragPart == 0 ? 0 : std::clamp(angle->DragIndex, 0, 2))];
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        reference =
            implantAngle->DragPart == 2 ? implantAngle->A : *ImplantAnglePoint(*implantAngle, implantAngle->HitIndex);
    }
    // With the reference at (100, 40) and P at (103, 42) the offset is (-3, -2); adding it to the
    // pointer gives the reference again.
    return Sub(reference, P);
}

void AnnotSetPosition(TAnnotItem& Item, const TPoint& Target, const TPoint& Offset, const TAnnotEditContext& Context)
{
    if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item)) {
        MoveTwoPoint(*tomo, Target, Offset);
        // Replaces the plain end-to-end bounds that MoveTwoPoint has just set.
        tomo->UpdateBounds();
    } else if (auto* shape = dynamic_cast<TAiShapeItem*>(&Item)) {
        MoveShape(*shape, Target, Offset, Context);
    } else if (auto* line = dynamic_cast<TAiTwoPointItem*>(&Item)) {
        MoveTwoPoint(*line, Target, Offset);
    } else if (auto* ruler = dynamic_cast<TAiRuler*>(&Item)) {
        MoveRuler(*ruler, Target, Context);
    } else if (auto* cdot = dynamic_cast<TAiCDot*>(&Item)) {
        cdot->Centre = Target;
        UpdateCDotBounds(*cdot, Context);
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        MoveLineSeq(*sequence, Target);
    } else if (auto* file = dynamic_cast<TAiEndoFile*>(&Item)) {
        MoveEndoFile(*file, Target, Offset);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        MoveAngle(*angle, Target);
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        MoveImplantAngle(*implantAngle, Target, Context);
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        MoveImplant(*implant, Target);
    } else {
        // Other items move by their upper left corner and keep their size.
        const int32_t w = Item.Bounds.Right - Item.Bounds.Left, h = Item.Bounds.Bottom - Item.Bounds.Top;
        Item.Bounds = {Target.X, Target.Y, Target.X + w, Target.Y + h};
    }
}

void AnnotSetCaption(TAnnotItem& Item, const std::string& Caption, const TAnnotEditContext& Context)
{
    auto* text = dynamic_cast<TAiText*>(&Item);
    if (!text) return;
    text->Text = Caption;
    // The box is measured again at once, since its size depends on the text.
    UpdateTextBounds(*text, Context);
}

void AnnotStraightenFile(TAnnotItem& Item)
{
    auto* file = dynamic_cast<TAiEndoFile*>(&Item);
    if (!file) return;
    // Straighten changes only the control points, so the polyline and then the markers must
    // follow. SliderPos is kept, and the slider is placed again at the same fraction of the new
    // curve.
    file->Curve->Straighten();
    file->Curve->Recalc();
    PlaceEndoMarkers(*file);
}

void AnnotEndDrag(TAnnotItem& Item)
{
    if (auto* file = dynamic_cast<TAiEndoFile*>(&Item)) {
        file->Curve->Recalc();
        PlaceEndoMarkers(*file);
        // Part 0 also means the first control point, so the next drag needs a new hit test. Other
        // item types keep their drag state.
        file->DragPart = 0;
    }
}

}  // namespace orbenta
