// The live capture window of an Ion slide scanner: the scanner's video, seen as a capture device
// (CaptureSource.h) found by its card name, in a window that stays on top, with "SnapShot" (also
// F8) and Close. A snapshot takes the newest frame of the capture format's size and hands the
// 8-bit gray DIB made of it (IonImage.h) to OnImage. The window keeps its placement in the user's
// ini; the video renderer is the capture code's own video window, and a click into it is told to
// OnClick.
//
// Main thread only; frames arrive on the capture thread and are kept, newest only, until taken.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/video/CaptureSource.h"
#include "platform/win/GlobalMemory.h"

class QPushButton;

namespace orbenta {
class TVideoWindow;
}

namespace orbenta::MxSensIon {

// The newest frame the capture thread handed over.
class TIonFrameStore {
public:
    // Capture thread.
    void Keep(const TCaptureFrame& Frame);
    // Main thread: a 24-bit DIB of Width x Height holding at most its pixel bytes of the newest
    // frame (FrameToDib24); none before the first frame.
    HGLOBAL TakeDib(int32_t Width, int32_t Height);

private:
    std::mutex mutex_;
    std::vector<uint8_t> rows_;
    bool any_ = false;
};

class TIonVideoSdkForm : public QWidget {
public:
    explicit TIonVideoSdkForm(QWidget* Owner);
    // Stops the capture and keeps the placement.
    ~TIonVideoSdkForm() override;

    // Opens the first capture device (in enumeration order) whose card name contains SourceName,
    // in any letter case, and starts its video: PAL-B where the device has analog standards, the
    // third input where it has that many. Raises "ION device not found", or "Could not start
    // video: " and the device's text.
    void OpenDevice(const std::string& SourceName);
    // The newest frame as a 24-bit DIB of the capture format's size; none while no video runs,
    // before the first frame, or for a format that gives no size (the window then closes when
    // CloseOnError is set).
    HGLOBAL GrabFrame();
    // GrabFrame, converted for delivery and handed to OnImage (freed without one).
    void Snapshot();
    bool Streaming() const { return source_ && source_->Streaming(); }

    bool CloseOnError = false;
    // Owns the DIB of Size bytes from then on.
    std::function<void(HGLOBAL Dib, size_t Size)> OnImage;
    std::function<void()> OnClick;
    // The user closed the window; it goes after this.
    std::function<void()> OnClose;

    QPushButton *SnapShotBtn, *CloseBtn;
    TVideoWindow* VideoWindow;

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void StopVideo();

    std::unique_ptr<CaptureSource> source_;
    std::shared_ptr<TIonFrameStore> frames_ = std::make_shared<TIonFrameStore>();
};

}  // namespace orbenta::MxSensIon
