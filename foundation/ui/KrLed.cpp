/*
 * Draws the control in three layers: background, caption box, then the LED on top. Setters store a
 * value and repaint synchronously, and paintEvent reads the fields to draw. A state change takes a
 * shorter path: SetLedState raises ledOnly_ around its repaint, so that paintEvent skips the first
 * two layers and leaves their pixels standing. LedBox and CaptionBox derive the geometry from the
 * current size and margins on each call, so nothing needs updating after a resize.
 */
#include "foundation/ui/KrLed.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace orbenta {

namespace {

const QColor Gray{0x80, 0x80, 0x80};

// A Windows-style rectangle: the pixels L..R-1 and T..B-1, outlined with the pen and filled.
void Rectangle(QPainter& Canvas, int L, int T, int R, int B)
{
    // A one-pixel pen makes drawRect cover one pixel more than its width, hence the - 1: L = 0 and
    // R = 10 draw with width 9 and fill pixels 0 to 9.
    if (R - L < 1 || B - T < 1) return;
    Canvas.drawRect(L, T, R - L - 1, B - T - 1);
}

// The 3D frame: first colour from bottom-left up and across the top, second colour down the right
// and back along the bottom.
void Frame3d(QPainter& Canvas, int L, int T, int R, int B, const QColor& First, const QColor& Second)
{
    // R and B are drawn on, unlike in Rectangle, so a frame around the whole control is called
    // with W - 1 and H - 1. The second colour is drawn last and takes the corners at top right and
    // bottom left.
    Canvas.setPen(First);
    Canvas.drawLine(L, B, L, T);
    Canvas.drawLine(L, T, R, T);
    Canvas.setPen(Second);
    Canvas.drawLine(R, T, R, B);
    Canvas.drawLine(R, B, L, B);
}

// The angle in sixteenths of a degree, counter-clockwise from three o'clock, of a point seen from
// the centre of Box.
int AngleOf(const QRect& Box, int X, int Y)
{
    const double cx = Box.left() + Box.width() / 2.0;
    const double cy = Box.top() + Box.height() / 2.0;
    // Screen Y grows downwards, so it is negated to make angles run counter-clockwise: a point
    // straight below the centre gives -90 degrees, returned as -1440.
    const double degrees = std::atan2(-(Y - cy), X - cx) * 180.0 / std::numbers::pi;
    return static_cast<int>(std::lround(degrees * 16.0));
}

}  // namespace

TKrLed::TKrLed(QWidget* Parent) : QWidget(Parent)
{
    // The state change paints the LED alone over what is already there.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

template <class T>
void TKrLed::Change(T& Field, const T& Value)
{
    // Comparing first spares a synchronous repaint when a caller sets the same value over and
    // over.
    if (Field == Value) return;
    Field = Value;
    repaint();
}

void TKrLed::SetCaption(const std::string& Value) { Change(caption_, Value); }
void TKrLed::SetCaptionAlign(TCAlign Value) { Change(captionAlign_, Value); }
void TKrLed::SetCaptionMargin(int32_t Value) { Change(captionMargin_, Value); }
void TKrLed::SetCaptionBorder(TBorder Value) { Change(captionBorder_, Value); }
void TKrLed::SetCaptionLineColor(QColor Value) { Change(captionLineColor_, Value); }
void TKrLed::SetCaptionBackGround(QColor Value) { Change(captionBackGround_, Value); }
void TKrLed::SetCaptionTransparant(bool Value) { Change(captionTransparant_, Value); }
void TKrLed::SetLedOnColor(QColor Value) { Change(ledOnColor_, Value); }
void TKrLed::SetLedOffColor(QColor Value) { Change(ledOffColor_, Value); }
void TKrLed::SetColorBackGround(QColor Value) { Change(colorBackGround_, Value); }
void TKrLed::SetLedColorLine(QColor Value) { Change(ledColorLine_, Value); }
void TKrLed::SetLedAlign(TAlign Value) { Change(ledAlign_, Value); }
void TKrLed::SetLedCircle(int32_t Value) { Change(ledCircle_, Value); }
void TKrLed::SetLedBorder(TBorder Value) { Change(ledBorder_, Value); }
void TKrLed::SetLedMargin(int32_t Value) { Change(ledMargin_, Value); }
void TKrLed::SetBorder(TBorder Value) { Change(border_, Value); }
void TKrLed::SetBorderLine(QColor Value) { Change(borderLine_, Value); }
void TKrLed::SetLedSpot(bool Value) { Change(ledSpot_, Value); }
void TKrLed::SetLedSpotColorOn(QColor Value) { Change(ledSpotColorOn_, Value); }
void TKrLed::SetLedSpotColorOff(QColor Value) { Change(ledSpotColorOff_, Value); }

void TKrLed::SetTransparant(bool Value)
{
    // Painting even for an equal value lets a caller pick up a changed parent colour.
    transparant_ = Value;
    repaint();
}

void TKrLed::SetLedState(TState Value)
{
    if (Value == ledState_) return;
    bool status = true;
    // The handler still sees the old state through LedState(), and a veto leaves before anything
    // is changed or painted.
    if (OnBeforeChange) OnBeforeChange(*this, status);
    if (!status) return;
    ledState_ = Value;
    // The flag works only because repaint() runs paintEvent before it returns; with a deferred
    // update() it would already be false again when painting starts.
    ledOnly_ = true;
    // The extra pixel on each side leaves room for the arc that PaintLed shifts by half a pixel.
    repaint(LedBox().adjusted(-1, -1, 1, 1));
    ledOnly_ = false;
    if (OnAfterChange) OnAfterChange(*this);
}

QColor TKrLed::ParentColor() const
{
    const QWidget* parent = parentWidget();
    return (parent != nullptr ? parent : this)->palette().color(QPalette::Window);
}

QRect TKrLed::LedBox() const
{
    const int W = width(), H = height(), C = ledCircle_, M = ledMargin_;
    int x1 = 0, y1 = 0;
    switch (ledAlign_) {
        // The halves are rounded separately: with H = 25 and C = 12 the top is 12 - 6 = 6.
        case TAlign::alLeft: x1 = M; y1 = H / 2 - C / 2; break;
        // With W = 100, C = 12 and M = 5 the LED starts at 83 and ends at 94, leaving five pixels
        // free.
        case TAlign::alRight: x1 = W - C - M; y1 = H / 2 - C / 2; break;
        case TAlign::alCenter: x1 = W / 2 - C / 2; y1 = H / 2 - C / 2; break;
        case TAlign::alBottom: x1 = W / 2 - C / 2; y1 = H - C - M; break;
        case TAlign::alTop: x1 = W / 2 - C / 2; y1 = M; break;
    }
    return QRect(x1, y1, C, C);
}

QRect TKrLed::CaptionBox() const
{
    // The space taken by the LED and both margins. By default 5 + 12 + 2 = 19: the LED covers 5 to
    // 16, two pixels stay free and the caption box starts at 19.
    const int W = width(), H = height(), room = ledMargin_ + ledCircle_ + captionMargin_;
    switch (ledAlign_) {
        case TAlign::alLeft: return QRect(QPoint(room, 1), QPoint(W - 1, H - 1));
        case TAlign::alRight: return QRect(QPoint(1, 1), QPoint(W - room, H - 1));
        // With a centred LED the caption gets the whole control, and the LED is painted over it.
        case TAlign::alCenter: break;
        case TAlign::alBottom: return QRect(QPoint(1, 1), QPoint(W - 1, H - room));
        case TAlign::alTop: return QRect(QPoint(1, room), QPoint(W - 1, H - 1));
    }
    return QRect(QPoint(1, 1), QPoint(W - 1, H - 1));
}

void TKrLed::paintEvent(QPaintEvent* Event)
{
    QPainter canvas(this);
    canvas.setClipRegion(Event->region());
    if (!ledOnly_) {
        PaintBackground(canvas);
        PaintCaption(canvas);
    }
    PaintLed(canvas);
}

void TKrLed::PaintBackground(QPainter& Canvas) const
{
    const int W = width(), H = height();
    const QColor fill = transparant_ ? ParentColor() : colorBackGround_;
    Canvas.setBrush(fill);
    // Without a line border the pen takes the fill colour, so the outline disappears into the
    // background.
    Canvas.setPen(border_ == TBorder::olLine ? borderLine_ : fill);
    Rectangle(Canvas, 0, 0, W, H);
    if (border_ == TBorder::ol3dUp) Frame3d(Canvas, 0, 0, W - 1, H - 1, Qt::white, Gray);
    if (border_ == TBorder::ol3dDown) Frame3d(Canvas, 0, 0, W - 1, H - 1, Gray, Qt::white);
}

void TKrLed::PaintCaption(QPainter& Canvas) const
{
    Canvas.setFont(font());
    const QString text = QString::fromStdString(caption_);
    const QFontMetrics metrics(font());
    const int tw = metrics.horizontalAdvance(text), th = metrics.height();
    const QRect box = CaptionBox();
    const int L = box.left(), T = box.top(), R = box.right(), B = box.bottom();

    // A transparent caption takes the colour of what lies behind it: the control's background, or
    // the parent's colour when the control is transparent too.
    QColor fill = colorBackGround_;
    if (!captionTransparant_)
        fill = captionBackGround_;
    else if (transparant_)
        fill = ParentColor();
    Canvas.setBrush(fill);
    if (captionBorder_ == TBorder::olNone) Canvas.setPen(fill);
    if (captionBorder_ == TBorder::olLine) Canvas.setPen(captionLineColor_);
    Rectangle(Canvas, L, T, R, B);
    if (captionBorder_ == TBorder::ol3dUp) Frame3d(Canvas, L, T, R, B, Qt::white, Gray);
    if (captionBorder_ == TBorder::ol3dDown) Frame3d(Canvas, L, T, R, B, Gray, Qt::white);

    // Starts centred on both axes; the alignment then replaces one of them, so caLeft stays
    // centred vertically and caTop horizontally.
    int x = (L + R) / 2 - tw / 2;
    int y = (T + B) / 2 - th / 2;
    switch (captionAlign_) {
        case TCAlign::caLeft: x = L + 2; break;
        case TCAlign::caRight: x = R - tw - 2; break;
        case TCAlign::caCenter: break;
        case TCAlign::caTop: y = T + 2; break;
        case TCAlign::caBottom: y = B - th - 2; break;
    }
    // The inside of the box without its outline. A box too small to have an inside gets no text.
    const QRect clip(QPoint(L + 1, T + 1), QPoint(R - 2, B - 2));
    if (!clip.isValid()) return;
    Canvas.save();
    // Intersecting keeps the clip of the paint event in force; replacing it would let the text
    // paint outside the exposed region.
    Canvas.setClipRect(clip, Qt::IntersectClip);
    Canvas.fillRect(clip, fill);
    Canvas.setPen(palette().color(QPalette::WindowText));
    // drawText takes the baseline, while y is the top of the text line, so the ascent is added.
    Canvas.drawText(QPoint(x, y + metrics.ascent()), text);
    Canvas.restore();
}

void TKrLed::PaintLed(QPainter& Canvas) const
{
    const QRect box = LedBox();
    const int x1 = box.left(), y1 = box.top(), C = ledCircle_;
    const bool on = ledState_ == TState::stOn;
    const QColor fill = on ? ledOnColor_ : ledOffColor_;
    QColor outline = fill;
    if (ledBorder_ == TBorder::ol3dUp) outline = Qt::white;
    if (ledBorder_ == TBorder::ol3dDown) outline = Gray;
    if (ledBorder_ == TBorder::olLine) outline = ledColorLine_;
    Canvas.setBrush(fill);
    Canvas.setPen(outline);
    // One less than the diameter because the pen adds a pixel: 11 here covers the 12 pixels of
    // LedBox.
    const QRect circle(x1, y1, C - 1, C - 1);
    Canvas.drawEllipse(circle);

    if (ledBorder_ == TBorder::ol3dUp || ledBorder_ == TBorder::ol3dDown) {
        // Along the lower half, counter-clockwise from the left to the right side.
        const int start = AngleOf(circle, x1, y1 + (C + 5) / 2);
        // With C = 12 the start lies 5.5 left of and 2.5 below the centre, at -2489, and the end
        // 6.5 right and 2.5 above, at 337, so the span is 2826, about 177 degrees.
        int span = AngleOf(circle, x1 + C, y1 + (C - 5) / 2) - start;
        // drawArc runs clockwise for a negative span, so a full turn is added to keep the
        // direction.
        if (span <= 0) span += 360 * 16;
        Canvas.setPen(ledBorder_ == TBorder::ol3dUp ? Gray : QColor(Qt::white));
        Canvas.setBrush(Qt::NoBrush);
        // The arc is rasterised half a pixel inside the ellipse of the same box; shifted, it lies on
        // the outline.
        Canvas.drawArc(QRectF(circle).translated(0.5, 0.5), start, span);
    }
    if (ledSpot_) {
        const QColor spot = on ? ledSpotColorOn_ : ledSpotColorOff_;
        Canvas.setBrush(spot);
        Canvas.setPen(spot);
        // Two overlapping ellipses in the upper left quarter form the highlight: for C = 12 one is
        // 4 by 3 pixels and the other 3 by 4.
        for (const QRect& highlight : {QRect(QPoint(x1 + C / 5, y1 + C / 4), QPoint(x1 + C / 2 - 1, y1 + C / 2 - 1)),
                                       QRect(QPoint(x1 + C / 4, y1 + C / 5), QPoint(x1 + C / 2 - 1, y1 + C / 2 - 1))})
            Canvas.drawEllipse(highlight);
    }
}

}  // namespace orbenta
