// The video window of a camera: a child of the video form's image panel that shows the live
// frames the capture thread hands it, scaled to its own rectangle; frozen, it keeps the last one.
#pragma once

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/video/CaptureSource.h"

namespace orbenta {

// Where the capture thread leaves the newest frame for the window (any thread may present;
// the window takes it on the GUI thread). Frames that come faster than the window paints are
// dropped, except the newest.
class TFramePresenter {
public:
    explicit TFramePresenter(QWidget* Window) : window_(Window) {}
    // Capture thread: copies the frame and asks the window for a repaint unless one is pending.
    void Present(const TCaptureFrame& Frame);
    // GUI thread: the newest frame as an image (top row first), null before the first.
    QImage TakeImage();
    // GUI thread, before the window goes: no more repaint requests.
    void Detach();

private:
    std::mutex mutex_;
    QWidget* window_;
    std::vector<uint8_t> rows_;
    int32_t width_ = 0, height_ = 0;
    bool fresh_ = false;
    bool repaintPending_ = false;
};

class TVideoWindow : public QWidget {
public:
    explicit TVideoWindow(QWidget* Parent);
    ~TVideoWindow() override;

    const std::shared_ptr<TFramePresenter>& Presenter() const { return presenter_; }
    // The picture shown last (null before the first frame).
    const QImage& Picture() const { return picture_; }
    // The event the presenter posts when a new frame waits.
    static QEvent::Type RepaintRequest();

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    std::shared_ptr<TFramePresenter> presenter_;
    QImage picture_;
};

}  // namespace orbenta
