/*
 * Draws annotation objects with their handles, finds the handle under the mouse and moves the
 * points it controls. Geometry is stored in image coordinates and converted to the screen for
 * drawing and hit testing, so pen widths, handle sizes and grab distances stay the same at each
 * zoom. A drag starts with AoBeginMove, which fixes the active handle, its HitPart and the drag
 * offset; AoMoveHandle then reads that HitPart to decide which coordinates change. Object.Points
 * holds the geometry and the handles hold copies, which are refreshed after a move.
 */
#include "model/annotations/ui/AoDraw.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

using pv::TAoBase;
using pv::TAoHandle;
using pv::TAoHandleList;

namespace {

constexpr double ArrowWingAngle = 2.5761059759436304556;  // 147.6 degrees

// The lowest byte is red, so 0x0000FF gives pure red.
QColor Bgr(int32_t Color) { return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF); }

const QColor OutlineGreen = Bgr(0x008000);
const QColor PinGreen = Bgr(0x00C000);
const QColor HandleGreen = Bgr(0x61FF61);

// The 7 x 7 box around Centre, both edges included.
bool InBox(const TPoint& Mouse, const TPoint& Centre)
{
    return std::abs(Mouse.X - Centre.X) <= 3 && std::abs(Mouse.Y - Centre.Y) <= 3;
}

TPoint Screen(const TAoDrawContext& Context, const TPoint& P) { return AoContextImageToScreen(Context, P); }

// With antialiasing, whole coordinates fall on pixel corners; the half-pixel shift puts a line on
// the middle of the pixel.
QPointF PixelCentre(const TPoint& P) { return {P.X + 0.5, P.Y + 0.5}; }

bool FirstPass(TAoHandle& H, const TAoDrawContext& Context, const TPoint& Mouse)
{
    const TPoint own = Screen(Context, H.Point);
    switch (H.HandleKind) {
    case pv::AoHandlePoint:
    case pv::AoHandleSecondPoint:
        // The kind's own number becomes the hit part, which AoMoveHandle later compares with its
        // part numbers. The comma expression stores it and then returns true.
        if (InBox(Mouse, own)) return H.HitPart = H.HandleKind, true;
        return false;
    // A corner handle and its link are opposite corners of a box. Part 1 is the own corner, part 2
    // has the own x and the linked y, and part 3 the linked x and the own y.
    case pv::AoHandleCorner: {
        if (!H.Link) return false;
        const TPoint linked = Screen(Context, H.Link->Point);
        if (InBox(Mouse, own)) return H.HitPart = 1, true;
        if (InBox(Mouse, {own.X, linked.Y})) return H.HitPart = 2, true;
        if (InBox(Mouse, {linked.X, own.Y})) return H.HitPart = 3, true;
        return false;
    }
    case pv::AoHandleLineEnd:
        if (InBox(Mouse, own)) return H.HitPart = 1, true;
        return false;
    default: return false;
    }
}

// Tests the body of an object rather than its grips: part 4 is the inside of a box and part 5 the
// length of a line. Both need a link, since they move two points together.
bool SecondPass(TAoHandle& H, const TAoDrawContext& Context, const TPoint& Mouse)
{
    if (!H.Link) return false;
    const TPoint own = Screen(Context, H.Point);
    const TPoint linked = Screen(Context, H.Link->Point);
    if (H.HandleKind == pv::AoHandleCorner) {
        // Not reordered: a linked point right of or below the own one gives no inside.
        if (Mouse.X >= linked.X && Mouse.X < own.X && Mouse.Y >= linked.Y && Mouse.Y < own.Y)
            return H.HitPart = 4, true;
        return false;
    }
    if (H.HandleKind == pv::AoHandleLineEnd) {
        if (PointNearSegment(Mouse.X, Mouse.Y, linked.X, linked.Y, own.X, own.Y, 6)) return H.HitPart = 5, true;
    }
    return false;
}

// The image point a hit part moves.
TPoint Reference(const TAoHandle& H)
{
    const TPoint linked = H.Link ? H.Link->Point : H.Point;
    switch (H.HitPart) {
    case 2: return {H.Point.X, linked.Y};
    case 3: return {linked.X, H.Point.Y};
    case 4:
    case 5: return linked;
    default: return H.Point;
    }
}

void SyncHandles(TAoBase& Object)
{
    for (int32_t i = 0; i < Object.Handles.Count(); ++i) {
        TAoHandle* h = Object.Handles.GetHandle(i);
        // Handles whose index names no point keep their position.
        if (h->PointIndex >= 0 && size_t(h->PointIndex) < Object.Points.size())
            h->Point = Object.Points[size_t(h->PointIndex)];
    }
}

void MoveBoth(TAoBase& Object, size_t I, size_t J, const TPoint& P)
{
    const TPoint d{P.X - Object.Points[J].X, P.Y - Object.Points[J].Y};
    for (const size_t k : {I, J}) Object.Points[k] = {Object.Points[k].X + d.X, Object.Points[k].Y + d.Y};
}

std::vector<TPoint> ScreenPoints(const TAoBase& Object, const TAoDrawContext& Context)
{
    std::vector<TPoint> points;
    for (const TPoint& p : Object.Points) points.push_back(Screen(Context, p));
    return points;
}

// A closed cardinal spline of tension 0.5 through the points.
QPainterPath ClosedCurve(const std::vector<QPointF>& P)
{
    QPainterPath path(P[0]);
    const size_t n = P.size();
    const double t = 0.5 / 3;
    for (size_t i = 0; i < n; ++i) {
        const QPointF& p0 = P[(i + n - 1) % n];
        const QPointF& p1 = P[i];
        const QPointF& p2 = P[(i + 1) % n];
        const QPointF& p3 = P[(i + 2) % n];
        path.cubicTo(p1 + (p2 - p0) * t, p2 - (p3 - p1) * t, p2);
    }
    return path;
}

// The annotated point is the centre of the round head, and the tail hangs 21 pixels below it. The
// head is drawn last so that it covers the top of the tail.
void DrawIndicator(QPainter& Canvas, const TPoint& P)
{
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    const std::vector<QPointF> pin = {PixelCentre({P.X - 3, P.Y}), PixelCentre({P.X, P.Y + 21}), PixelCentre({P.X + 4, P.Y})};
    const QPainterPath curve = ClosedCurve(pin);
    Canvas.fillPath(curve, PinGreen);
    Canvas.strokePath(curve, QPen(Qt::black, 1));
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.setBrush(PinGreen);
    Canvas.drawEllipse(QRectF(PixelCentre({P.X - 3, P.Y - 3}), QSizeF(6, 6)));
}

QColor Brightened(int32_t Color)
{
    const QColor c = Bgr(Color);
    // Clamped because bright channels overflow: 128 becomes 179, while 200 would become 280 and
    // stops at 255.
    const auto up = [](int v) { return std::clamp(int(Round(v * 1.4)), 0, 255); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

void DrawFilled(QPainter& Canvas, const pv::TAoFilled& Object, const std::vector<TPoint>& P, bool Ellipse)
{
    if (P.size() < 2) return;
    // Only the ellipse needs smoothing; a rectangle's straight edges stay sharp without it.
    Canvas.setRenderHint(QPainter::Antialiasing, Ellipse);
    QRectF r(P[0].X, P[0].Y, P[1].X - P[0].X, P[1].Y - P[0].Y);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setPen(QPen(OutlineGreen, 3));
    Ellipse ? Canvas.drawEllipse(r) : Canvas.drawRect(r);
    // Drawn after the wide outline, so the thin bright line and the fill cover its inner part.
    if (Object.Filled) {
        Canvas.setPen(QPen(Brightened(Object.FillColor), 1));
        Ellipse ? Canvas.drawEllipse(r) : Canvas.drawRect(r);
        // The text below uses the same rectangle, so a filled object's text box also starts one
        // pixel further right and down.
        r.adjust(1, 1, 0, 0);
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(Bgr(Object.FillColor));
        Ellipse ? Canvas.drawEllipse(r) : Canvas.drawRect(r);
    }
    Canvas.setRenderHint(QPainter::TextAntialiasing, true);
    const TAoFontAndBrush font =
        AoCreateFontAndBrush(Object.TextColor, Object.FontStyles, Object.FontSize, Object.FontName);
    Canvas.setFont(font.Font);
    Canvas.setPen(font.Brush.color());
    const int flags = Ellipse ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignTop);
    Canvas.drawText(r, flags | Qt::TextWordWrap, QString::fromStdString(Object.Text));
}

void DrawHandles(const TAoHandleList& Handles, const TAoDrawContext& Context, QPainter& Canvas, int32_t State)
{
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.setBrush(State == 2 ? QBrush(HandleGreen) : QBrush(Qt::NoBrush));
    const auto box = [&](const TPoint& p) { Canvas.drawEllipse(QRectF(PixelCentre({p.X - 3, p.Y - 3}), QSizeF(6, 6))); };
    for (int32_t i = 0; i < Handles.Count(); ++i) {
        const TAoHandle* h = Handles.GetHandle(i);
        const TPoint own = Screen(Context, h->Point);
        box(own);
        // Adds the two mixed corners that FirstPass accepts as parts 2 and 3, so the circles show
        // where a grab works.
        if (h->HandleKind == pv::AoHandleCorner && h->Link) {
            const TPoint linked = Screen(Context, h->Link->Point);
            box({own.X, linked.Y});
            box({linked.X, own.Y});
        }
    }
}

}  // namespace

// All handles get the grip test before any gets the body test, so a grip wins over the inside of a
// box that covers it. Both loops run backwards, giving later handles precedence. HitPart is
// written on a hit even when Select is false; only Active depends on Select, and a miss then
// clears it.
bool AoHandleHitTest(TAoHandleList& Handles, const TAoDrawContext& Context, const TPoint& Mouse, bool Select)
{
    TAoHandle* hit = nullptr;
    for (int32_t i = Handles.Count() - 1; i >= 0 && !hit; --i) {
        if (FirstPass(*Handles.GetHandle(i), Context, Mouse)) hit = Handles.GetHandle(i);
    }
    for (int32_t i = Handles.Count() - 1; i >= 0 && !hit; --i) {
        if (SecondPass(*Handles.GetHandle(i), Context, Mouse)) hit = Handles.GetHandle(i);
    }
    if (Select) Handles.Active = hit;
    return hit != nullptr;
}

bool AoBeginMove(TAoBase& Object, const TAoDrawContext& Context, const TPoint& Mouse)
{
    if (!AoHandleHitTest(Object.Handles, Context, Mouse, true)) return false;
    Object.CurrentHandle = Object.Handles.Active;
    const TPoint image = AoContextScreenToImage(Context, Mouse);
    const TPoint reference = Reference(*Object.CurrentHandle);
    // The offset is kept in image coordinates, like the points it will be applied to.
    Object.DragOffset = {image.X - reference.X, image.Y - reference.Y};
    return true;
}

void AoMoveHandle(TAoBase& Object, const TPoint& P)
{
    const TAoHandle* h = Object.Handles.Active;
    if (!h) return;
    const auto count = Object.Points.size();
    // A negative index turns into a huge size_t here, so the range check below rejects it as well.
    const auto i = size_t(h->PointIndex);
    const auto j = h->Link ? size_t(h->Link->PointIndex) : i;
    if (i >= count || j >= count) return;
    const uint8_t part = h->HitPart;
    switch (Object.Kind) {
    case pv::AoKindLine:
        if (part == 0) Object.Points[0] = P;
        if (part == 1 && count > 1) Object.Points[1] = P;
        if (part == 5) MoveBoth(Object, i, j, P);
        break;
    case pv::AoKindRectangle:
    case pv::AoKindEllipse:
        if (part == 0 || part == 1) Object.Points[i] = P;
        // The dragged corner takes its x from one point and its y from the other. With own (50,
        // 40), linked (10, 10) and P (60, 5), the points become (60, 40) and (10, 5), and the
        // corner sits at P.
        if (part == 2) Object.Points[i].X = P.X, Object.Points[j].Y = P.Y;
        if (part == 3) Object.Points[i].Y = P.Y, Object.Points[j].X = P.X;
        if (part == 4) MoveBoth(Object, i, j, P);
        break;
    case pv::AoKindLineSequence:
        if (part == 0 || part == 1) Object.Points[i] = P;
        if (part == 5) MoveBoth(Object, i, j, P);
        break;
    default:
        if (part == 0) Object.Points[0] = P;
        break;
    }
    // Hit tests and handle drawing read the handles' copies, so without this the grips would stay
    // behind.
    SyncHandles(Object);
}

// Draws two 14-pixel strokes that meet at To. Screen y grows downwards, so it is negated for the
// angle and again for the wing ends. For a line to (100, 0) at angle 0, the strokes start at (88,
// -8) and (88, 8).
void AoArrowHead(QPainter& Canvas, const TPoint& From, const TPoint& To)
{
    const double theta = VectorAngle(To.X - From.X, From.Y - To.Y);
    for (const double wing : {theta + ArrowWingAngle, theta - ArrowWingAngle}) {
        const TPoint start{To.X + int32_t(Round(14 * std::cos(wing))), To.Y - int32_t(Round(14 * std::sin(wing)))};
        Canvas.drawLine(PixelCentre(start), PixelCentre(To));
    }
}

void AoDraw(TAoBase& Object, const TAoDrawContext& Context, QPainter& Canvas, int32_t SelectionState)
{
    // Paired with the restore at the end, so one object's pen, brush, font and hints do not reach
    // the next.
    Canvas.save();
    const std::vector<TPoint> p = ScreenPoints(Object, Context);
    switch (Object.Kind) {
    case pv::AoKindText:
        if (const auto* text = dynamic_cast<const pv::TAoText*>(&Object); text && !p.empty()) {
            Canvas.setRenderHint(QPainter::Antialiasing, false);
            Canvas.setRenderHint(QPainter::TextAntialiasing, true);
            const TAoFontAndBrush font =
                AoCreateFontAndBrush(text->TextColor, text->FontStyles, text->FontSize, text->FontName);
            Canvas.setFont(font.Font);
            Canvas.setPen(font.Brush.color());
            // The huge rectangle only anchors the top-left corner; it leaves the text room to run
            // on without wrapping.
            Canvas.drawText(QRectF(p[0].X, p[0].Y, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop,
                            QString::fromStdString(text->Text));
        }
        break;
    case pv::AoKindIndicator:
        if (!p.empty()) DrawIndicator(Canvas, p[0]);
        break;
    case pv::AoKindLine:
        if (p.size() >= 2) {
            Canvas.setRenderHint(QPainter::Antialiasing, true);
            Canvas.setPen(QPen(OutlineGreen, 3));
            Canvas.drawLine(PixelCentre(p[0]), PixelCentre(p[1]));
            const auto* line = dynamic_cast<const pv::TAoLine*>(&Object);
            // The arguments are swapped so that the tip lands on the line's first point.
            if (line && line->BeginArrow) AoArrowHead(Canvas, p[1], p[0]);
            if (line && line->EndArrow) AoArrowHead(Canvas, p[0], p[1]);
        }
        break;
    case pv::AoKindRectangle:
    case pv::AoKindEllipse:
        if (const auto* filled = dynamic_cast<const pv::TAoFilled*>(&Object))
            DrawFilled(Canvas, *filled, p, Object.Kind == pv::AoKindEllipse);
        break;
    case pv::AoKindLineSequence:
        Canvas.setRenderHint(QPainter::Antialiasing, true);
        Canvas.setPen(QPen(OutlineGreen, 3));
        // Starting at 1 draws nothing for an empty or single-point sequence.
        for (size_t k = 1; k < p.size(); ++k) Canvas.drawLine(PixelCentre(p[k - 1]), PixelCentre(p[k]));
        break;
    default: break;
    }
    // Handles come last so that the object's own drawing cannot hide them.
    if (SelectionState != 0) DrawHandles(Object.Handles, Context, Canvas, SelectionState);
    Canvas.restore();
}

}  // namespace orbenta
