/*
 * Shows a rectangle of the current video frame in a widget. New frames and changes of the
 * rectangle are only stored and followed by a repaint request; paintEvent then scales the
 * rectangle into the client area. The native size comes from the last frame shown, so an aspect
 * cut needs a frame to have arrived first.
 */
#include "capture/video/Vmr9VideoCtrl.h"

#include <QPainter>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

std::optional<TRect> AspectSourceRect(int32_t Width, int32_t Height, int32_t A, int32_t B)
{
    if (A <= 0 || B <= 0 || Width <= 0 || Height <= 0) return std::nullopt;
    // c is the width the aspect needs at full height. 1920 x 1080 cut to 4 : 3 gives c = 1440,
    // columns 240 to 1680. 1440 x 1080 cut to 16 : 9 gives c = 1920, more than there is, so the
    // height is cut instead to d = 810, rows 135 to 945.
    const auto c = static_cast<int32_t>(Round(static_cast<double>(A) * Height / B));
    if (c < Width) return TRect{(Width - c) / 2, 0, (Width - c) / 2 + c, Height};
    if (c == Width) return std::nullopt;
    const auto d = static_cast<int32_t>(Round(static_cast<double>(B) * Width / A));
    return TRect{0, (Height - d) / 2, Width, (Height - d) / 2 + d};
}

TVmr9VideoCtrl::TVmr9VideoCtrl(QWidget* Owner) : QWidget(Owner) { setObjectName("Vmr9VideoCtrl"); }

void TVmr9VideoCtrl::BuildGraph() { source_ = {}; }

void TVmr9VideoCtrl::ShowFrame(const QImage& Frame)
{
    // The source rectangle is in pixels of the old size, so a new size drops the cut; frames of
    // the same size keep it.
    if (Frame.size() != nativeSize_) {
        nativeSize_ = Frame.size();
        ResetAspect();
    }
    frame_ = Frame;
    update();
}

void TVmr9VideoCtrl::SetVideoRect(const TRect& Source)
{
    if (Source.Left >= Source.Right && Source.Top >= Source.Bottom) source_ = {0, 0, nativeSize_.width(), nativeSize_.height()};
    else source_ = Source;
    update();
}

void TVmr9VideoCtrl::SetAspectRatio(int32_t A, int32_t B)
{
    // Measured against the native size and not the current source, so repeated calls do not cut
    // further and further.
    if (const std::optional<TRect> source = AspectSourceRect(nativeSize_.width(), nativeSize_.height(), A, B))
        SetVideoRect(*source);
}

void TVmr9VideoCtrl::ResetAspect() { SetVideoRect({0, 0, nativeSize_.width(), nativeSize_.height()}); }

void TVmr9VideoCtrl::SetKeepAspect(bool On)
{
    keepAspect_ = On;
    update();
}

void TVmr9VideoCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), border_);
    if (frame_.isNull() || source_.Right <= source_.Left || source_.Bottom <= source_.Top) return;
    const QRect source(source_.Left, source_.Top, source_.Right - source_.Left, source_.Bottom - source_.Top);
    QRect target = rect();
    if (keepAspect_) {
        // Letter-box: the source's aspect, as large as fits, centred.
        QSize fitted = source.size().scaled(target.size(), Qt::KeepAspectRatio);
        // A 1920 x 1080 source in an 800 x 800 widget is drawn as 800 x 450, starting at y = 175.
        target = QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }
    painter.drawImage(target, frame_, source);
}

TObVideoVmr::TObVideoVmr(QWidget* Panel) : TVmr9VideoCtrl(Panel)
{
    setObjectName("ObVideoVmr");
    if (Panel != nullptr) setGeometry(Panel->rect());
}

void TObVideoVmr::BuildGraph()
{
    TVmr9VideoCtrl::BuildGraph();
    throw EVideoError("Sony HDV cameras (AV/C over FireWire) cannot be used on this system");
}

}  // namespace orbenta
