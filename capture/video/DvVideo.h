// A camera or grabber of the video acquisition form: binds the device (waiting for it with a
// "Connecting to video source..." window that can be cancelled), chooses the capture format by
// camera kind, routes the input and sets the TV standard, shows the live picture in the form's
// image panel (or full screen), grabs single frames through the tee's capture output and the
// one-shot grabber, and polls the camera's own button.
//
// The capture runs on the source's capture thread: each frame goes to the preview (the video
// window) and, while the tee's capture output is started, to the grabber. Everything else runs
// on the main thread.
#pragma once

#include <QColor>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/video/CaptureSource.h"
#include "capture/video/VideoWindow.h"
#include "platform/rtl/Interface.h"

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace orbenta {

class TCustomIniFile;
class TDvVideoFullScreen;
class TSampleGrabberCB;
class TTeeStreamControl;

// What TDvVideo reads from section "Video" of the program ini.
struct TDvVideoSettings {
    int32_t CamButtonHoldOff = 800;  // ms between two accepted camera-register button presses
    int32_t TvFormat = 0;            // analog video standard value; 0 leaves the device's
    bool OldStyleFullScreen = false;  // full screen as the video window's own, not a form's
};
TDvVideoSettings ReadDvVideoSettings(TCustomIniFile& Ini);

// The camera register library through which kind 4's button is read (the program's
// LoadSoproLib and friends).
class ICameraRegisters {
public:
    virtual ~ICameraRegisters() = default;
    // A device handle, 0 when the library or the device is missing (reported by the library).
    virtual intptr_t LoadSoproLib() = 0;
    virtual void UnloadSoproLib(intptr_t Device) = 0;
    virtual bool SoproLibLoaded() const = 0;
    virtual int32_t SoproGetReg(intptr_t Device, int32_t Register, int32_t Size, int32_t* Value) = 0;
    virtual int32_t SoproSetReg(intptr_t Device, int32_t Register, int32_t Size, int32_t Value) = 0;
};

struct TDvVideoServices {
    TDvVideoSettings Settings;
    TV4l2Opener Opener;  // empty: libv4l2
    ICameraRegisters* Registers = nullptr;  // none: kind 4 has no button
    // The foot-pedal bit mapping the button's bit passes; empty: unchanged.
    std::function<uint32_t(uint32_t)> MapFootPedalBits;
    // Milliseconds of a monotonic clock; empty: the system's.
    std::function<uint32_t()> TickCount;
    QColor Background = Qt::black;  // of the full-screen form
    // The video form's handlers, which the full-screen form passes its keys and clicks to.
    std::function<void(QKeyEvent*)> KeyHandler;
    std::function<void(QMouseEvent*)> MouseDownHandler;
};

class TDvVideo {
public:
    TDvVideo(QWidget* Form, QWidget* Panel, TDvVideoServices Services = {});
    ~TDvVideo();
    TDvVideo(const TDvVideo&) = delete;
    TDvVideo& operator=(const TDvVideo&) = delete;

    // Binds the device Moniker (its path) for camera kind Kind, waiting up to WaitTime ms for it
    // (0: one try), and builds the capture: the format by kind, the input by SourceMode (1
    // composite, 2 S-Video, 3 tuner, 0 leaves it) and the TV standard. SourceFound tells whether a
    // source was bound. Negative: failure (the bind's error, E_NOTIMPL for a kind without a path).
    HRESULT Connect(const std::string& Moniker, int32_t WaitTime, int32_t SourceMode, bool& SourceFound, uint8_t Kind);
    // Runs (live) or stops (freeze) the capture; the window keeps the last picture when frozen.
    bool SetLive(bool Live);
    bool Live() const;
    // Arms the grabber for one frame: Window gets a TFrameGrabbedEvent of type Message. False
    // without a built capture.
    bool GrabFrame(QObject* Window, QEvent::Type Message);
    // Places the video window in Rect (of the panel): with Stretch as large as fits with the
    // video's aspect, without at the video's size, centred either way.
    void SetVideoRect(bool Stretch, const QRect& Rect);
    // The video's size: the capture format's, 640 x 480 when it cannot be read.
    QSize GetVideoSize();
    void SetFullScreen(bool On);
    bool FullScreen() const { return fullScreen_; }
    // The device's controls in a dialog owned by Form (modal), when it has any.
    void ShowSourceProperties(QWidget* Form);
    // The camera's own button: 1 when pressed since the last poll, through the foot-pedal
    // mapping; 0 without a source.
    uint32_t PollCameraButton();
    // The intra-oral camera's hand switch was pressed (its imaging server's event): the next poll
    // of a VistaCam iX camera reports it.
    void SetButtonEvent() { buttonEvent_ = true; }
    // Closes the capture and the device.
    void Close();

    CaptureSource* Source() const { return source_.get(); }
    TVideoWindow* VideoWindow() const { return videoWindow_; }
    QWidget* FullScreenForm() const;

private:
    HRESULT BindSource(const std::string& Moniker, uint8_t Kind, int32_t WaitTime);
    HRESULT BuildGraph();
    void StopGraph();
    void SetRgb640Format();
    void RouteCrossbar(int32_t PhysicalType);
    void PlaceVideo(const QRect& Rect);
    uint32_t Ticks() const;

    QWidget* form_;
    QWidget* panel_;
    TDvVideoServices services_;
    uint8_t kind_ = 0;
    int32_t sourceMode_ = 0;
    std::unique_ptr<CaptureSource> source_;
    std::shared_ptr<TSampleGrabberCB> grabber_;
    std::shared_ptr<TTeeStreamControl> teeCapture_;
    QPointer<TVideoWindow> videoWindow_;
    bool stretch_ = false;
    intptr_t soproDevice_ = 0;
    std::optional<uint32_t> lastSoproPress_;
    bool buttonEvent_ = false;
    bool fullScreen_ = false;
    QRect savedRect_;
    std::unique_ptr<TDvVideoFullScreen> fullScreenForm_;
};

}  // namespace orbenta
