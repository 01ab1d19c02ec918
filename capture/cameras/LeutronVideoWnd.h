// The live-picture panel of the frame grabber: the grabber draws into the inner "VideoPort"
// window; dragging over it adjusts contrast and brightness (left button) or hue and saturation
// (other buttons); the grabbed image comes out as a packed DIB.
//
// Every grabber failure is reported with the grabber's own status messages and the operation
// returns false; without the vendor library every operation returns false without a message.
// Main thread only.
#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

struct TLeutronFunctions;

// Which picture parameters a call sets or a callback reports.
inline constexpr int32_t LeutronContrast = 1;
inline constexpr int32_t LeutronBrightness = 2;
inline constexpr int32_t LeutronHue = 4;
inline constexpr int32_t LeutronSaturation = 8;
// Callback kinds: a drag with the left button, with another button, and its end (store them).
inline constexpr int32_t LeutronDragLeft = 1;
inline constexpr int32_t LeutronDragOther = 2;
inline constexpr int32_t LeutronDragEnded = 7;

class TLeutronVideoWnd : public QWidget {
public:
    explicit TLeutronVideoWnd(QWidget* Owner);
    ~TLeutronVideoWnd() override;

    bool OpenTask();
    void CloseTask();
    bool CheckStatus();
    bool OpenSource(const std::string& Grabber, const std::string& Camera, bool Live, const std::string& Connector);
    // The grabber's connection dialog; true with the names chosen, else the names stay.
    bool SelectSource(std::string& Grabber, std::string& Camera, std::string& Connector);
    bool IsActive() const;
    bool IsGrabbing() const;
    bool SetLive(bool Live, bool Snap);
    void SetStretch(bool On);
    bool SetMirror(bool Horizontal, bool Vertical);
    // Bits: which of the four to set (Leutron...); each is limited to 0..99 and rounded.
    void SetImageParams(int32_t Bits, double Contrast, double Brightness, double Hue, double Saturation);
    // 50 each without an active task.
    void GetImageParams(double& Contrast, double& Brightness, double& Hue, double& Saturation) const;
    // The last image (a new one first with Snap) as a packed DIB; none without task or image.
    HGLOBAL GrabDib(bool Snap, size_t& Size);

    std::function<void(TLeutronVideoWnd& Window, int32_t Kind, double Contrast, double Brightness, double Hue,
                       double Saturation)>
        OnParams;

    QWidget* VideoPort() const { return videoPort_; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void LayOut();
    void DragTo(const QPoint& Point);
    void ReportParams(int32_t Kind);

    const TLeutronFunctions* lib_ = nullptr;
    int32_t task_ = 0;
    bool stretch_ = false;
    bool dragging_ = false;
    bool leftButton_ = false;
    QPoint dragStart_;
    QWidget* videoPort_;
};

// The grabber's layout rule: where the live picture goes in a window of ClientSize for an image
// of ImageSize, and the live mode that goes with it (3, or 2 when an unstretched image is larger
// than the window).
struct TLeutronPlacement {
    QRect Rect;
    int32_t LiveMode = 3;
};
TLeutronPlacement LeutronPlacement(const QSize& ClientSize, const QSize& ImageSize, bool Stretch);

}  // namespace orbenta
