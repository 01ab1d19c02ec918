/*
 * Carries frames from the capture thread to the GUI thread and paints them. Present copies a frame
 * under the mutex and posts an event unless one is pending; the window answers it with a repaint,
 * and paintEvent collects the newest frame through TakeImage. The presenter is shared, so it can
 * outlive the window, whose destructor detaches it.
 */
#include "capture/video/VideoWindow.h"

#include <QCoreApplication>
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
    // The window lives until Detach, which takes this mutex; Qt drops the events of a window
    // that has gone. A plain event carries nothing of ours across: the frame stays under the mutex.
    QCoreApplication::postEvent(window_, new QEvent(TVideoWindow::RepaintRequest()));
}

QImage TFramePresenter::TakeImage()
{
    const std::lock_guard lock(mutex_);
    // Cleared ahead of the early returns, so that even an unusable frame lets the next Present
    // post an event again.
    repaintPending_ = false;
    if (!fresh_ || width_ <= 0 || height_ <= 0) return {};
    fresh_ = false;
    // Rows are padded to 4 bytes: width 638 gives 1914 bytes and a stride of 1916.
    const qsizetype stride = (static_cast<qsizetype>(width_) * 3 + 3) & ~qsizetype{3};
    if (static_cast<size_t>(stride) * static_cast<size_t>(height_) > rows_.size()) return {};
    // DIB rows are bottom-up blue-green-red.
    const QImage view(rows_.data(), width_, height_, stride, QImage::Format_BGR888);
    // The view only borrows rows_; mirrored makes an image with its own pixels, which stays valid
    // once the mutex is released and rows_ is overwritten.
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
    // Qt does not clear the background with this attribute, so paintEvent has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVideoWindow::~TVideoWindow() { presenter_->Detach(); }

QEvent::Type TVideoWindow::RepaintRequest()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TVideoWindow::event(QEvent* Event)
{
    if (Event->type() != RepaintRequest()) return QWidget::event(Event);
    update();
    return true;
}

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
