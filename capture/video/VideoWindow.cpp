#include "capture/video/VideoWindow.h"

#include <QPainter>

#include <cstring>

namespace orbenta {

void TFramePresenter::Present(const TCaptureFrame& Frame)
{
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr) return;
    rows_.assign(Frame.Rows, Frame.Rows + Frame.Length);
    width_ = Frame.Width;
    height_ = Frame.Height;
    fresh_ = true;
    if (repaintPending_) return;
    repaintPending_ = true;
    // The window lives until Detach, which takes this mutex; a queued call to a window that has
    // gone is dropped by Qt.
    QMetaObject::invokeMethod(window_, [window = window_] { window->update(); }, Qt::QueuedConnection);
}

QImage TFramePresenter::TakeImage()
{
    const std::lock_guard lock(mutex_);
    repaintPending_ = false;
    if (!fresh_ || width_ <= 0 || height_ <= 0) return {};
    fresh_ = false;
    const qsizetype stride = (static_cast<qsizetype>(width_) * 3 + 3) & ~qsizetype{3};
    if (static_cast<size_t>(stride) * static_cast<size_t>(height_) > rows_.size()) return {};
    // DIB rows are bottom-up blue-green-red.
    const QImage view(rows_.data(), width_, height_, stride, QImage::Format_BGR888);
    return view.mirrored(false, true);
}

void TFramePresenter::Detach()
{
    const std::lock_guard lock(mutex_);
    window_ = nullptr;
}

TVideoWindow::TVideoWindow(QWidget* Parent)
    : QWidget(Parent), presenter_(std::make_shared<TFramePresenter>(this))
{
    setObjectName("VideoWindow");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVideoWindow::~TVideoWindow() { presenter_->Detach(); }

void TVideoWindow::paintEvent(QPaintEvent*)
{
    QImage next = presenter_->TakeImage();
    if (!next.isNull()) picture_ = std::move(next);
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

}  // namespace orbenta
