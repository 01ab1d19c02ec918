/*
 * Draws annotation items with QPainter in window pixels. Draw first prepares the whole list for
 * the current zoom, then applies the visibility options and hands each visible item to PaintItem,
 * which picks the colour and calls the function for the item's type. Those functions convert the
 * item's points through the viewport and share TItemCanvas, which holds the drawing helpers and
 * restores the painter afterwards. Handles, labels and strokes have pixel sizes of their own and
 * do not grow with the zoom. Painting can also write to an item, such as a line's label or a
 * file's length, so items are passed without const.
 */
#include "model/annotations/ui/AnnotPainter.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotEditing.h"
#include "model/annotations/ui/AnnotViewport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// Window pixels are addressed by their centres, so one-pixel strokes cover whole pixels.
QPointF At(const TPoint& P) { return {P.X + 0.5, P.Y + 0.5}; }
// For positions that were not rounded to whole pixels, such as implant axes and ruler ends.
QPointF At(double X, double Y) { return {X + 0.5, Y + 0.5}; }

// An item without an owner gets default settings; the static object keeps the returned reference
// valid.
const TAnnotSettings& PaintSettingsOf(const TAnnotItem& Item)
{
    static const TAnnotSettings defaults;
    return Item.Owner ? Item.Owner->Settings : defaults;
}

std::string MmText(double Value) { return FormatFloatDot("0.#", Value); }

// Saves the painter's state when built and restores it when destroyed, so the paint functions may
// change pen, brush, font and hints freely. It keeps references only and must not outlive the
// painter, viewport or options.
class TItemCanvas {
public:
    TItemCanvas(QPainter& Canvas, const TAnnotViewport& View, const TAnnotPaintOptions& Options, QColor Color,
                int32_t LineWidth)
        : canvas(Canvas), view(View), options(Options), color(Color)
    {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, true);
        SetupPenAndBrush(Color, LineWidth);
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(10);
        canvas.setFont(font);
    }
    ~TItemCanvas() { canvas.restore(); }
    TItemCanvas(const TItemCanvas&) = delete;
    TItemCanvas& operator=(const TItemCanvas&) = delete;

    void SetupPenAndBrush(const QColor& Color, int32_t LineWidth)
    {
        QPen pen(Color);
        // Width 0 is Qt's cosmetic pen, one pixel wide at any transformation; negative widths are
        // raised to it.
        pen.setWidth(std::max(0, LineWidth));
        canvas.setPen(pen);
        canvas.setBrush(Color);
    }
    TPoint Screen(const TPoint& P) const { return view.AnnotToScreen(P); }
    // Unrounded, for lengths and directions that rounding to whole pixels would distort.
    TDPoint ScreenF(double X, double Y) const { return view.AnnotToScreenF({X, Y}); }
    void Line(const TPoint& A, const TPoint& B) { canvas.drawLine(At(A), At(B)); }
    // An end point: a circle over x-2..x+2, y-2..y+2.
    void EndCircle(const TPoint& P) { canvas.drawEllipse(At(P), 2.0, 2.0); }
    // A square over x-Half..x+Half.
    void Square(const TPoint& P, int32_t Half)
    {
        // With Half 2 around X 10 the rectangle runs from 8.5 to 12.5, the centres of pixels 8 and
        // 12.
        canvas.drawRect(QRectF(At(P.X - Half, P.Y - Half), QSizeF(2 * Half, 2 * Half)));
    }
    // Text with its top-left corner at (X, Y) on the brush colour; black or white for contrast.
    QSize Label(const std::string& Text, int32_t X, int32_t Y, bool CentreX, bool CentreY)
    {
        const QString text = QString::fromStdString(Text);
        const QFontMetrics metrics(canvas.font());
        const QSize size(metrics.horizontalAdvance(text), metrics.height());
        if (CentreX) X -= size.width() / 2;
        if (CentreY) Y -= size.height() / 2;
        // The background is whatever brush is set, so a caller that switched the brush off must
        // set a solid one again before it writes a label.
        const QColor back = canvas.brush().color();
        canvas.fillRect(QRect(QPoint(X, Y), size), back);
        // The strongest channel decides: a green of 128 alone is below 160 and gets white text, a
        // full yellow gets black.
        canvas.setPen(std::max({back.red(), back.green(), back.blue()}) < 160 ? Qt::white : Qt::black);
        canvas.drawText(QRect(QPoint(X, Y), size), Qt::AlignLeft | Qt::AlignTop, text);
        // Restores the item's colour but not its line width; strokes after a label are one pixel
        // wide unless a pen is set again.
        canvas.setPen(QPen(color));
        return size;
    }

    QPainter& canvas;
    const TAnnotViewport& view;
    const TAnnotPaintOptions& options;
    QColor color;
};

// A pin: a round head with a triangle below it that ends in the tip.
void PaintDot(TItemCanvas& c, TAiDot& Item)
{
    // Annotation Y runs against window Y, so the bounds' Top gives the lower end in the window,
    // where the tip is.
    const TPoint bottom = c.Screen({Item.Bounds.Left, Item.Bounds.Top});
    const TPoint top = c.Screen({Item.Bounds.Right, Item.Bounds.Bottom});
    const int32_t x = bottom.X, yb = bottom.Y, yt = top.Y;
    const int32_t n = std::max(Item.PinSize, 6);
    c.canvas.setPen(QPen(Qt::black));
    // With n = 6 the triangle's upper corners lie at x+1 and x+5 and its tip at x+3, centred under
    // a head from x to x+6.
    const QPointF body[] = {At(x + n / 2 - n / 3, yt + n / 2), At(x + n / 3 + n / 2, yt + n / 2),
                            At(x + n / 2, yb - 1)};
    c.canvas.drawPolygon(body, 3);
    c.canvas.drawEllipse(QRectF(At(x, yt), QSizeF(n, n)));
}

void PaintCDot(TItemCanvas& c, TAiCDot& Item)
{
    const TPoint p = c.Screen(Item.Centre);
    const double r = std::max(Item.Radius, 5);
    c.canvas.setBrush(Qt::NoBrush);
    // A wide white ring under the thin coloured one keeps the circle visible on dark and light
    // images alike.
    c.canvas.setPen(QPen(Qt::white, 3));
    c.canvas.drawEllipse(At(p), r, r);
    c.canvas.setPen(QPen(c.color, 0));
    c.canvas.drawEllipse(At(p), r, r);
}

void PaintText(TItemCanvas& c, TAiText& Item)
{
    QFont font(QString::fromStdString(c.options.TextFont));
    // Qt does not accept point sizes of zero or less.
    font.setPointSize(std::max(1, c.options.TextSize));
    c.canvas.setFont(font);
    const TPoint p1 = c.Screen({Item.Bounds.Left, Item.Bounds.Top});
    const TPoint p2 = c.Screen({Item.Bounds.Right, Item.Bounds.Bottom});
    // p2.Y is the upper edge, since the Y axis is flipped. An empty text is drawn as a space so
    // that its box keeps some width.
    const QSize size = c.Label(Item.Text.empty() ? " " : Item.Text, p1.X + 1, p2.Y, false, false);
    // The frame follows the size just drawn, not the item's stored bounds.
    const int32_t w = size.width() + 1, h = size.height();
    const QPalette palette;
    c.canvas.setRenderHint(QPainter::Antialiasing, false);
    // Light on the top and left edges and dark on the bottom and right make the box look raised;
    // antialiasing is off to keep these lines sharp.
    c.canvas.setPen(palette.color(QPalette::Light));
    c.canvas.drawPolyline(QPolygon({QPoint(p1.X + w, p2.Y), QPoint(p1.X, p2.Y), QPoint(p1.X, p2.Y + h)}));
    c.canvas.setPen(palette.color(QPalette::Dark));
    c.canvas.drawPolyline(QPolygon({QPoint(p1.X, p2.Y + h), QPoint(p1.X + w, p2.Y + h), QPoint(p1.X + w, p2.Y)}));
}

void PaintLineBody(TItemCanvas& c, const TPoint& p1, const TPoint& p2)
{
    c.Line(p1, p2);
    c.EndCircle(p1);
    c.EndCircle(p2);
}

void PaintLine(TItemCanvas& c, TAiLine& Item)
{
    const TPoint p1 = c.Screen(Item.P1), p2 = c.Screen(Item.P2);
    PaintLineBody(c, p1, p2);
    // The text is kept in the item as well as drawn, so painting refreshes it after a change of
    // length or calibration.
    Item.Label = " " + MmText(Item.GetCalibratedLength()) + " ";
    c.Label(Item.Label, p1.X + (p2.X - p1.X) / 2, p2.Y - (p2.Y - p1.Y) / 2, true, true);
}

void PaintLineDens(TItemCanvas& c, TAiLineDens& Item)
{
    const TPoint p1 = c.Screen(Item.P1), p2 = c.Screen(Item.P2);
    PaintLineBody(c, p1, p2);
    // The label sits a fifth of the way from P1, leaving the middle of the line free: from X 0 to
    // 100 it is centred at 20.
    c.Label(std::string(" ") + Item.NextLabelChar() + " ", p1.X + (p2.X - p1.X) / 5, p1.Y + (p2.Y - p1.Y) / 5, true,
            true);
}

void PaintArrow(TItemCanvas& c, TAiArrow& Item)
{
    const TPoint p1 = c.Screen(Item.P1), p2 = c.Screen(Item.P2);
    c.Line(p1, p2);
    // The head is at P1: two strokes of 15 pixels, 30 degrees to either side of the direction
    // towards P2. The angle is taken in annotation coordinates, hence the minus for Y in the
    // window.
    const double theta = VectorAngle(Item.P2.X - Item.P1.X, Item.P2.Y - Item.P1.Y);
    for (const double wing : {theta + std::numbers::pi / 6, theta - std::numbers::pi / 6}) {
        c.Line(p1, {p1.X + int32_t(Round(15 * std::cos(wing))), p1.Y - int32_t(Round(15 * std::sin(wing)))});
    }
    if (Item.State == 2) {
        c.canvas.setPen(QPen(c.color, 0));
        c.Square(p1, 2);
        c.Square(p2, 2);
    }
}

// The outline rectangle of a shape in window pixels, far edges included.
QRectF ShapeOutline(TItemCanvas& c, const TAiShapeItem& Item, TPoint Corners[4])
{
    // A drag can put P2 on either side of P1, so the corners are ordered first.
    TRect r{Item.P1.X, Item.P1.Y, Item.P2.X, Item.P2.Y};
    NormalizeRect(r);
    const TPoint p1 = c.Screen({r.Left, r.Top}), p2 = c.Screen({r.Right, r.Bottom});
    Corners[0] = p1, Corners[1] = {p1.X, p2.Y}, Corners[2] = p2, Corners[3] = {p2.X, p1.Y};
    // The flipped Y axis undoes the order of top and bottom, so the window rectangle needs its own
    // minimum and absolute size.
    const int32_t left = std::min(p1.X, p2.X), top = std::min(p1.Y, p2.Y);
    return QRectF(At(left, top), QSizeF(std::abs(p2.X - p1.X), std::abs(p2.Y - p1.Y)));
}

void PaintShape(TItemCanvas& c, TAiShapeItem& Item, bool Ellipse, bool Selection)
{
    if (Ellipse) {
        TRect r{Item.P1.X, Item.P1.Y, Item.P2.X, Item.P2.Y};
        NormalizeRect(r);
        LogImage(Format("Paint ellipse: %d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom), llInfo);
    }
    TPoint corners[4];
    const QRectF outline = ShapeOutline(c, Item, corners);
    // A selection shows its larger handles in every state. They are drawn before the brush is
    // switched off, so they are filled while the outline is not.
    if (Selection) {
        for (const TPoint& p : corners) c.Square(p, 3);
    }
    c.canvas.setBrush(Qt::NoBrush);
    if (Ellipse)
        c.canvas.drawEllipse(outline);
    else
        c.canvas.drawRect(outline);
    if (Item.State == 2 && !Selection) {
        // A selected ellipse also shows its bounding rectangle, which the corner handles belong
        // to.
        if (Ellipse) {
            c.canvas.setPen(QPen(c.color, 0));
            c.canvas.drawRect(outline);
        }
        c.canvas.setBrush(c.color);
        for (const TPoint& p : corners) c.Square(p, 2);
    }
}

void PaintRuler(TItemCanvas& c, TAiRuler& Item)
{
    c.canvas.setBrush(QColor(192, 192, 192));
    c.canvas.setPen(QPen(Qt::red, 0));
    const TDPoint a = c.ScreenF(Item.EndA.X, Item.EndA.Y), b = c.ScreenF(Item.EndB.X, Item.EndB.Y);
    c.canvas.drawLine(At(a.X, a.Y), At(b.X, b.Y));
    const double l = std::hypot(b.X - a.X, b.Y - a.Y);
    // Both values are divisors below; a ruler with no length on screen or in millimetres gets no
    // ticks.
    if (l <= 1e-10 || Item.LengthMm <= 0) return;
    c.canvas.setPen(QPen(QColor(0, 255, 0), 0));
    // One tick per millimetre. On a 20 mm ruler spanning 100 pixels, tick 5 lies 25 pixels from
    // end A.
    const auto ticks = int32_t(Round(Item.LengthMm));
    for (int32_t h = 0; h <= ticks; ++h) {
        const double px = a.X + double(Round(h * (b.X - a.X) / Item.LengthMm));
        const double py = a.Y + double(Round(h * (b.Y - a.Y) / Item.LengthMm));
        // Half the tick's length: 6 pixels at every tenth, 4 at the other fifths and 2 elsewhere.
        const double o = h % 10 == 0 ? 6 : h % 5 == 0 ? 4 : 2;
        // The ruler's direction turned by 90 degrees and scaled to o, so ticks stand square to it
        // at any angle.
        const double nx = o * (b.Y - a.Y) / l, ny = o * (b.X - a.X) / l;
        c.canvas.drawLine(At(double(Round(px - nx)), double(Round(py + ny))),
                          At(double(Round(px + nx)), double(Round(py - ny))));
    }
}

void PaintLineSeq(TItemCanvas& c, TAiLineSeq& Item)
{
    const auto& v = Item.Vertices;
    if (v.empty()) return;
    std::vector<TPoint> p;
    for (const TPoint& q : v) p.push_back(c.Screen(q));
    for (size_t k = 1; k < p.size(); ++k) {
        // The pen is built anew for each segment, so a dotted style does not carry over.
        QPen pen(c.color, c.canvas.pen().width());
        // The file ends at vertex FileEndIndex + 1, and the segments beyond it are dotted. With
        // FileEndIndex 1 the segments up to vertex 2 are solid and the one to vertex 3 is dotted;
        // a negative index leaves all solid.
        if (Item.FileEndIndex >= 0 && int32_t(k) > Item.FileEndIndex + 1) pen.setStyle(Qt::DotLine);
        c.canvas.setPen(pen);
        c.Line(p[k - 1], p[k]);
    }
    const QColor highlight = AnnotColorToQColor(c.options.NonSelectedColor);
    for (size_t k = 0; k < p.size(); ++k) {
        // The highlighted vertex of a selected sequence takes the non-selected colour to stand out
        // from the rest.
        const QColor mark = Item.State == 2 && int32_t(k) == Item.HighlightIndex ? highlight : c.color;
        c.canvas.setPen(QPen(mark, 0));
        c.canvas.setBrush(mark);
        if (k == 0 || k + 1 == p.size())
            c.EndCircle(p[k]);
        else
            c.Square(p[k], 1);
    }
    // The last vertex may have left the highlight colour behind; the bar and the label's
    // background need the item's own.
    c.canvas.setPen(QPen(c.color, 0));
    c.canvas.setBrush(c.color);
    const int32_t end = Item.FileEndIndex + 1;
    // The bar needs a neighbour on both sides, so it is left out when the file ends at the last
    // vertex.
    if (Item.FileEndIndex >= 0 && end > 0 && size_t(end) + 1 < p.size()) {
        const double s = PaintSettingsOf(Item).SliderLen;
        const TPoint& q = p[size_t(end)];
        TDPoint d{double(p[size_t(end) + 1].X - p[size_t(end) - 1].X),
                  double(p[size_t(end) + 1].Y - p[size_t(end) - 1].Y)};
        const double w = DVectorLength(d);
        // When the neighbours share a pixel there is no direction to be square to, and the bar is
        // horizontal. Otherwise it crosses their connecting line at a right angle: with neighbours
        // 100 pixels apart horizontally and SliderLen 10 it reaches 5 pixels above and below the
        // vertex.
        if (w < 1e-15)
            c.Line({q.X - int32_t(s), q.Y}, {q.X + int32_t(s), q.Y});
        else
            c.Line({int32_t(Round(q.X - d.Y * s / 2 / w)), int32_t(Round(q.Y + d.X * s / 2 / w))},
                   {int32_t(Round(q.X + d.Y * s / 2 / w)), int32_t(Round(q.Y - d.X * s / 2 / w))});
    }
    if (p.size() >= 2) {
        // A RealLength of practically zero counts as not given, and the measured total is shown
        // instead of the estimate.
        const double value = std::abs(Item.RealLength) < 1e-4 ? Item.TotalLength : Item.EstimatedLength;
        c.Label(" " + MmText(value) + " ", p[0].X + (p[1].X - p[0].X) / 5, p[0].Y + (p[1].Y - p[0].Y) / 5, true, true);
    }
}

void PaintEndoFile(TItemCanvas& c, TAiEndoFile& Item, bool SliderDragged)
{
    // The length must be current before ShownLength is put into the label.
    Item.UpdateLength();
    const int n = TAiEndoFile::PolyCount;
    std::vector<TPoint> p;
    for (int i = 0; i < n; ++i) p.push_back(c.Screen(Item.Curve->PolyPoints[size_t(i)]));
    c.EndCircle(p[0]);
    // While the slider is dragged the curve and its label are left out; the start circle, the
    // start mark and the slider remain.
    if (!SliderDragged) {
        for (int i = 1; i < n; ++i) c.Line(p[size_t(i - 1)], p[size_t(i)]);
        for (int i = 1; i < n - 1; ++i) c.Square(p[size_t(i)], 1);
        c.EndCircle(p[size_t(n - 1)]);
        // The label is centred between two neighbouring points near the middle of the curve.
        const TPoint& m1 = p[size_t(n / 2)];
        const TPoint& m2 = p[size_t(n / 2 + 1)];
        c.Label(std::string(" ") + Item.NextLabelChar() + "=" + MmText(Item.ShownLength()) + " ", (m1.X + m2.X) / 2,
                (m1.Y + m2.Y) / 2, true, true);
    }
    c.Line(c.Screen(Item.StartA), c.Screen(Item.StartB));
    c.canvas.setPen(QPen(Qt::black, 0));
    const TPoint a = c.Screen(Item.SliderA), b = c.Screen(Item.SliderB);
    c.Line(a, b);
    c.EndCircle(a);
    c.EndCircle(b);
    // A dotted line joins the curve's last point to the middle of the slider once the slider has
    // moved beyond 1.
    if (Item.SliderPos > 1 && !SliderDragged) {
        QPen dotted(Qt::black, 0);
        dotted.setStyle(Qt::DotLine);
        c.canvas.setPen(dotted);
        c.Line(p[size_t(n - 1)], {(a.X + b.X) / 2, (a.Y + b.Y) / 2});
    }
}

void PaintAngle(TItemCanvas& c, TAiAngle& Item)
{
    const TPoint q0 = c.Screen(Item.Points[0]), q1 = c.Screen(Item.Points[1]), q2 = c.Screen(Item.Points[2]);
    c.Line(q0, q1);
    c.Line(q1, q2);
    c.EndCircle(q0);
    c.EndCircle(q2);
    c.Square(q1, 1);
    c.Label(std::string(" ") + Item.NextLabelChar() + "=" + MmText(Item.GetAngle()) + " ", q0.X + (q1.X - q0.X) / 5,
            q0.Y + (q1.Y - q0.Y) / 5, true, true);
}

void PaintImplantAngle(TItemCanvas& c, TAiImplantAngle& Item)
{
    PaintLineBody(c, c.Screen(Item.A), c.Screen(Item.B));
    PaintLineBody(c, c.Screen(Item.C), c.Screen(Item.D));
    const TPoint r1 = c.Screen(Item.R1), f = c.Screen(Item.F);
    c.Line(r1, f);
    c.EndCircle(r1);
    c.Square(f, 1);
    c.canvas.setBrush(Qt::NoBrush);
    c.canvas.drawPolyline(QPolygonF({At(c.Screen(Item.Mark1)), At(c.Screen(Item.Mark2)), At(c.Screen(Item.Mark3))}));
    // Label takes its background from the brush, which was switched off for the open angle mark.
    c.canvas.setBrush(c.color);
    c.Label(std::string(" ") + Item.NextLabelChar() + "=" + MmText(Item.Angle) + "\u00B0 ", (r1.X + f.X) / 2,
            (r1.Y + f.Y) / 2, true, true);
}

void PaintImplant(TItemCanvas& c, TAiImplant& Item)
{
    // Height is the divisor of the scale below, so an item without a model or with height 0 draws
    // nothing.
    const double length = Item.ImplantItem ? Item.ImplantItem->Height : 0;
    if (length == 0) return;
    const TDPoint a = c.ScreenF(Item.AxisA.X, Item.AxisA.Y), b = c.ScreenF(Item.AxisB.X, Item.AxisB.Y);
    const TDPoint centre = c.ScreenF(Item.Centre.X, Item.Centre.Y);
    // Window pixels per unit of the model: an axis of 200 pixels for a height of 10 gives 20.
    const double s = DPointDistance(a, b) / length;
    // At a tiny scale the outline is skipped and only the two end marks are drawn.
    if (s > 0.01) {
        const double beta = VectorAngle(b.X - a.X, b.Y - a.Y);
        const double sinB = std::sin(beta), cosB = std::cos(beta);
        c.canvas.setBrush(Qt::NoBrush);
        for (const auto& segment : Item.ImplantItem->Segments) {
            QPolygonF outline;
            for (const TImpPoint& q : segment->Points) {
                // Turns the model onto the axis. When the axis points straight down the window,
                // the sine is 1 and the cosine 0, so model X runs to the right and model Y upwards
                // from the centre.
                outline << At(double(Round(centre.X + s * (sinB * q.X - cosB * q.Y))),
                              double(Round(centre.Y - s * (cosB * q.X + sinB * q.Y))));
            }
            c.canvas.drawPolyline(outline);
        }
    }
    // A circle marks end A and a square end B, which tells the two ends apart.
    c.canvas.setPen(QPen(QColor(0, 255, 0), 0));
    c.canvas.setBrush(Qt::NoBrush);
    c.canvas.drawEllipse(At(a.X, a.Y), 2.0, 2.0);
    c.canvas.drawRect(QRectF(At(b.X - 2, b.Y - 2), QSizeF(4, 4)));
}

void PaintTomoLine(TItemCanvas& c, TAiPctTomoLine& Item)
{
    const TAnnotSettings& settings = PaintSettingsOf(Item);
    const double t = 4.0 * settings.SliderLen;
    // A darker shade of the item's colour, for the frames of slices that are not marked: a channel
    // of 200 becomes 140.
    const QColor c70(int(Round(c.color.red() * 0.7)), int(Round(c.color.green() * 0.7)),
                     int(Round(c.color.blue() * 0.7)));
    const TPoint p1 = c.Screen(Item.P1), p2 = c.Screen(Item.P2);
    PaintLineBody(c, p1, p2);
    const bool rightToLeft = p2.X < p1.X;
    // Points from P2 to P1, because the ticks are counted from P2.
    TDPoint u{double(p1.X - p2.X), double(p1.Y - p2.Y)};
    const double total = DVectorLength(u);
    NormalizeDVector(u);
    double sx, sy;
    Item.GetPixelSizes(sx, sy);
    const double pixels = double(Round(settings.TomoScaleFactor * 1000 / sx));
    // The distance between two converted points gives the step in window pixels; the viewport's
    // offset cancels out.
    const TDPoint o = c.ScreenF(0, 0), e = c.ScreenF(pixels, 0);
    const double step = std::hypot(e.X - o.X, e.Y - o.Y);
    const QFontMetrics metrics(c.canvas.font());
    // The tick at P2 is drawn even on a line without length. A step of zero would never reach the
    // end of the line, so the loop then stops after that tick.
    for (int32_t k = 0; k == 0 || k * step < total; ++k) {
        if (step < 1e-15 && k > 0) break;
        // P2 has code 24. The third tick from it is 27 when P2 lies left of P1 and 21 otherwise,
        // so codes fall from left to right in both cases.
        const int32_t m = rightToLeft ? 24 + k : 24 - k;
        const TDPoint q{p2.X + k * step * u.X, p2.Y + k * step * u.Y};
        TDPoint end{q.X + t, q.Y};
        if (step >= 1e-15) {
            // The sign follows the line's direction so that ticks point upwards in the window
            // whichever way it was drawn, away from the labels below.
            const double side = rightToLeft ? 1 : -1;
            end = {q.X + side * t / 2 * u.Y, q.Y - side * t / 2 * u.X};
        }
        c.canvas.setPen(QPen(c.color, 0));
        c.canvas.drawLine(At(q.X, q.Y), At(end.X, end.Y));
        c.canvas.fillRect(QRectF(At(q.X - 1.5, q.Y - 1.5), QSizeF(3, 3)), c.color);
        // Codes outside 4 to 44 keep their tick but get no label.
        if (m <= 3 || m > 44) continue;
        const QString text = QString::fromStdString(FormatQuarterValue(m));
        const int w = metrics.horizontalAdvance(text), h = metrics.height();
        bool marked = false;
        for (const auto& slice : Item.MarkedSlices) marked = marked || slice->TomoCode == m;
        const QRectF box(QPointF(q.X - w / 2.0 - 1, q.Y + 3), QPointF(q.X + w / 2.0 + 2, q.Y + 3 + h));
        c.canvas.setBrush(Qt::gray);
        c.canvas.setPen(marked ? QColor(Qt::white) : c70);
        c.canvas.drawRoundedRect(box, 2.5, 2.5);
        c.canvas.setPen(marked ? Qt::white : Qt::black);
        // drawText with a point expects the baseline, hence the added ascent.
        c.canvas.drawText(QPointF(q.X - w / 2.0, q.Y + 3 + metrics.ascent()), text);
    }
}

}  // namespace

// Red is in the lowest byte: 0x0000FF is pure red and 0x008000 a medium green. The top byte is
// ignored, so colours flagged with 0xFF there convert as well.
QColor AnnotColorToQColor(uint32_t Color)
{
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

QColor TAnnotPainter::ItemColor(const TAnnotItem& Item) const
{
    // An own colour wins over the state, so such an item does not change colour when hovered or
    // selected. Any value with a bit set in the top byte means no own colour.
    if (Item.Color <= 0xFFFFFF) return AnnotColorToQColor(Item.Color);
    switch (Item.State) {
    // State 1, the hover or blink mark, uses SelectedColor; state 2, the selected item, uses
    // ActiveColor.
    case 1: return AnnotColorToQColor(options_.SelectedColor);
    case 2: return AnnotColorToQColor(options_.ActiveColor);
    default: return AnnotColorToQColor(options_.NonSelectedColor);
    }
}

void TAnnotPainter::PaintItem(QPainter& Canvas, TAnnotItem& Item) const
{
    // Lives until the function returns, so the painter is restored on each of the returns below.
    TItemCanvas c(Canvas, view_, options_, ItemColor(Item), Item.LineWidth);
    // The first cast that succeeds decides, so a type derived from another one listed here has to
    // be tested before its base. A type that matches none draws nothing.
    if (auto* dot = dynamic_cast<TAiDot*>(&Item)) return PaintDot(c, *dot);
    if (auto* cdot = dynamic_cast<TAiCDot*>(&Item)) return PaintCDot(c, *cdot);
    if (auto* text = dynamic_cast<TAiText*>(&Item)) return PaintText(c, *text);
    if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item)) {
        if (!options_.HideTomoRulers) PaintTomoLine(c, *tomo);
        return;
    }
    if (auto* ellipse = dynamic_cast<TAiEllipse*>(&Item)) return PaintShape(c, *ellipse, true, false);
    if (auto* selection = dynamic_cast<TAiSelection*>(&Item)) return PaintShape(c, *selection, false, true);
    if (auto* rectangle = dynamic_cast<TAiRectangle*>(&Item)) return PaintShape(c, *rectangle, false, false);
    if (auto* line = dynamic_cast<TAiLine*>(&Item)) return PaintLine(c, *line);
    if (auto* dens = dynamic_cast<TAiLineDens*>(&Item)) return PaintLineDens(c, *dens);
    if (auto* arrow = dynamic_cast<TAiArrow*>(&Item)) return PaintArrow(c, *arrow);
    if (auto* ruler = dynamic_cast<TAiRuler*>(&Item)) return PaintRuler(c, *ruler);
    if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) return PaintLineSeq(c, *sequence);
    if (auto* file = dynamic_cast<TAiEndoFile*>(&Item)) return PaintEndoFile(c, *file, false);
    if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) return PaintAngle(c, *angle);
    if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) return PaintImplantAngle(c, *implantAngle);
    if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) return PaintImplant(c, *implant);
}

void TAnnotPainter::Draw(QPainter& Canvas, TAnnotations& List) const
{
    TAnnotEditContext context;
    context.View = &view_;
    context.HideTomoRulers = options_.HideTomoRulers;
    context.TextFont = options_.TextFont;
    context.TextSize = options_.TextSize;
    // Done before the visibility test, so the zoom-dependent geometry is current even when nothing
    // is drawn.
    for (int32_t i = 0; i < List.GetCount(); ++i) AnnotPrepare(List.Item(i), context);
    if (!options_.ViewMeasurements && !options_.ViewMarkers && !options_.ToolBoxOpen) return;
    // An open tool box shows everything; otherwise markers without measurements leave just the two
    // kinds of dots.
    const bool markersOnly = options_.ViewMarkers && !options_.ViewMeasurements && !options_.ToolBoxOpen;
    // Later items are painted over earlier ones.
    for (int32_t i = 0; i < List.GetCount(); ++i) {
        TAnnotItem& item = List.Item(i);
        if (markersOnly && !dynamic_cast<TAiDot*>(&item) && !dynamic_cast<TAiCDot*>(&item)) continue;
        PaintItem(Canvas, item);
    }
}

}  // namespace orbenta
