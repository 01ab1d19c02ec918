// The video window: the live picture of a camera or grabber, frozen, turned and mirrored, and
// stored as new images of the open patient, either through the caller's callback (the X-ray input
// form) or into the patient's images. The source is chosen by a source code kept in section
// "Video" of the program ini, with a crash guard: while a source is being opened the ini holds
// DriverIndex = -9999 and LastDriverIndex = that source, so that a source that hung the program is
// offered again only after a question on the next opening.
//
// The cameras (codes -15 to -8, -6, -4 to -2) and the system's video capture devices (0 and above)
// run through TDvVideo; the FireWire ones and the HDV camera (-5) have no capture path on this
// system and say so; the network cameras (-16, -7) show their own panels; the frame grabber (-1)
// and the cameras' companions are TVideoFormSources. Main thread only.
#pragma once

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/video/CameraButtons.h"
#include "capture/video/DvVideo.h"
#include "capture/video/JoystickIds.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"
#include "capture/video/VideoFrames.h"
#include "capture/video/Vmr9VideoCtrl.h"

class QAction;
class QKeyEvent;
class QMenu;
class QSerialPort;
class QToolButton;

namespace orbenta {

class TAxisVideoCtrl;
class TCustomIniFile;
class TIpVideoCtrl;
class TO3BitmapWindow;
class TPhotoData;
class TVideoFormSources;
class TVistaCamUsbDevice;

inline constexpr int32_t VideoSourceNone = -9999;
// "None", "Sopro UsbCam", ... for the codes of the form's table; other codes their number.
std::string VideoSourceName(int32_t Code);
// The camera kind of a camera's source code; none for the other codes.
std::optional<uint8_t> CameraKindOfSource(int32_t Code);

// A still view of frozen and grabbed frames that a host puts in place of the window's bitmap
// window. Its widget is a child of the window.
class IVideoStillView {
public:
    virtual ~IVideoStillView() = default;
    virtual QWidget* Widget() = 0;
    // Shows the frame of Dib, which the view frees; none empties the view.
    virtual void ShowDib(HGLOBAL Dib) = 0;
    virtual bool HasImage() const = 0;
};

// What the form needs from the program.
class IVideoFormHost {
public:
    virtual ~IVideoFormHost() = default;
    // The program ini whose section "Video" holds the form's settings; written at once.
    virtual TCustomIniFile& VideoSettings() = 0;
    // The current role allows the function (a refusal shown unless Silent).
    virtual bool IsFunctionAllowed(int32_t Function, bool Silent) = 0;
    virtual bool InputDateTime(const std::string& Caption, TDateTime& Value) = 0;
    // A record for a new image of the open patient.
    virtual std::unique_ptr<TPhotoData> NewImageTemplate() = 0;
    // Keeps a copy of the frame among the last images and inserts it for the open patient; true
    // when stored (Record and Dib are then the store's).
    virtual bool StoreNewImage(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Dib) = 0;
    // The foot pedal's device type (section "FootPedal"), the save bit that waits for the pedal's
    // delayed save, and the program's help.
    virtual int32_t FootPedalMode() { return 0; }
    virtual void SetPendingPedalBit(uint32_t) {}
    virtual void ShowHelp(int32_t) {}
    // The system's joysticks.
    virtual TJoystickList Joysticks() { return SystemJoysticks(); }
    // The button of camera kind Kind read besides the camera's own (the grabber's, a joystick's);
    // none for the other kinds.
    virtual std::unique_ptr<ICameraButton> CameraButton(uint8_t Kind, TCustomIniFile& Ini, int32_t HoldOffMs)
    {
        return SystemCameraButton(Kind, Ini, FootPedalMode(), HoldOffMs);
    }
    // The cameras' device access and the program's parts they use.
    virtual TDvVideoServices CameraServices() = 0;
    // Where the system's video capture devices are.
    virtual std::string VideoDeviceFolder() { return "/dev"; }
    // The program's USB intra-oral camera and the main window's serial port it answers on.
    virtual TVistaCamUsbDevice& VistaCamUsbDevice() = 0;
    virtual QSerialPort& VistaCamUsbPort() = 0;
    // The host's still view on Parent; none keeps the window's bitmap window.
    virtual std::unique_ptr<IVideoStillView> NewStillView(QWidget* /*Parent*/) { return nullptr; }
};

// Receives each stored frame (its DIB and record become the callee's); clearing KeepOpen closes
// the form after this image.
using TVideoFormCallback = std::function<void(HGLOBAL Dib, bool& KeepOpen, std::unique_ptr<TPhotoData> Record)>;

class TVideoForm : public QDialog {
public:
    TVideoForm(QWidget* Owner, IVideoFormHost& Host, TVideoFormCallback Callback = {});
    ~TVideoForm() override;

    // The Live and Freeze buttons; outside requests reach these too.
    void SetLive();
    void Freeze();
    void ToggleLiveFreeze();
    // Stores the current frame without grabbing.
    void SaveFrames();

    // The form while one is open (there is one at a time), else none.
    static TVideoForm* Instance();
    // The event type of the camera's grabbed frames.
    static QEvent::Type GrabbedMessage();

    int32_t DriverIndex() const { return driverIndex_; }
    uint8_t GrabState() const { return grabState_; }
    TDvVideo* Camera() const { return dvVideo_.get(); }
    HGLOBAL NormalFrame() const { return normalFrame_; }
    // The host's still view, none where the bitmap window shows the frames.
    IVideoStillView* StillView() const { return stillView_.get(); }
    // The grabber, the cameras' companions and their buttons.
    TVideoFormSources& Sources() const { return *sources_; }

    QToolButton* LiveBtn = nullptr;
    QToolButton* FreezeBtn = nullptr;
    QToolButton* GrabImgBtn = nullptr;
    QToolButton* SaveImgBtn = nullptr;
    QToolButton* ConfigureBtn = nullptr;
    QToolButton* CloseBtn = nullptr;
    QToolButton* Rotate90Btn = nullptr;
    QToolButton* Rotate180Btn = nullptr;
    QToolButton* MirrorXBtn = nullptr;
    QToolButton* MirrorYBtn = nullptr;
    QWidget* MainImagePanel = nullptr;
    QWidget* ImagePanel = nullptr;
    TO3BitmapWindow* BitWindow = nullptr;
    QMenu* VideoCfgMenu = nullptr;
    QAction* AskDateItem = nullptr;
    QAction* ScaleImageItem = nullptr;

    // Keys, pedal actions, camera buttons and full screen (VideoFormKeys.cpp), the configuration
    // menu and its dialogs (VideoFormMenu.cpp).
    void PedalAction(uint32_t Bits);
    void ToggleFullScreen();
    bool IsFullScreen() const;
    void ApplyStretch(bool On);
    // The HDV camera's 4:3 choice for its control's native size.
    void UpdateVmrAspect(TVmr9VideoCtrl& Control);
    void DriverMenuItemClick(int32_t Code);
    QMenu* VideoDriverMenu = nullptr;
    QAction* OverlayItem = nullptr;
    QAction* FullScreenItem = nullptr;
    QAction* Set4To3Item = nullptr;
    QAction* VideoSourceItem = nullptr;
    QAction* VideoFormatItem = nullptr;
    QAction* VideoDisplayItem = nullptr;
    QTimer* UsbCamPedalTimer = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void customEvent(QEvent* Event) override;
    void done(int Result) override;

private:
    friend class TVideoFormSources;
    bool OpenSource(int32_t Code);
    void CreateDvVideo(uint8_t Kind);
    // The network cameras' panels fill the image panel; one is open at a time.
    void OpenNetworkCamera(int32_t Code);
    void CloseSources();
    void SetNetworkCameraLive(bool Live);
    HGLOBAL GrabNetworkCamera();
    void ShowLiveView(bool Live);
    void StartSourceLive();
    void SetSourceLive(bool Live, bool Grab);
    bool IsSourceOpen() const;
    HGLOBAL GrabFrame(bool ForDisplay);
    bool CheckFrameDepth(HGLOBAL& Dib);
    void FrameGrabbed(const void* Dib);
    void GrabAndShow();
    void ShowFrame(HGLOBAL Dib);
    // The widget that shows frozen frames and whether it shows one.
    QWidget* FrozenView() const;
    bool ShowsFrozenFrame() const;
    void RefreshFrozenView();
    void EnableOrientationButtons(bool On);
    TFrameOrientation Orientation() const;
    void SaveImgBtnClick();
    void StoreImage(HGLOBAL Dib);
    void CloseBtnClick();
    void FreeNormalFrame();
    void WriteSetting(const char* Key, int32_t Value);

    void BuildControls();
    // The program's camera services with the window's key and click handlers.
    TDvVideoServices FormCameraServices();
    bool FormKeyDown(QKeyEvent* Event);
    void FormKeyUp(QKeyEvent* Event);
    void UsbCamPedalTimerTimer();
    void FullScreenItemClick();
    void LeaveFullScreen();
    void ClickCameraButton(const char* Name);
    void VideoCfgMenuPopup();
    void VideoSourceItemClick();
    void VideoFormatItemClick();

    IVideoFormHost& host_;
    TVideoFormCallback callback_;
    int32_t driverIndex_ = VideoSourceNone;
    int32_t lastDriverIndex_ = VideoSourceNone;
    bool stretch_ = true;
    uint8_t grabState_ = 4;  // 0 freeze, 1 show, 2 save, 4 idle
    HGLOBAL normalFrame_ = nullptr;
    std::unique_ptr<TPhotoData> imageTemplate_;
    std::unique_ptr<TDvVideo> dvVideo_;
    std::unique_ptr<IVideoStillView> stillView_;
    TAxisVideoCtrl* axisVideo_ = nullptr;
    TIpVideoCtrl* ipVideo_ = nullptr;
    std::unique_ptr<TVideoFormSources> sources_;
    bool shown_ = false;
    bool closing_ = false;
    bool altOneHeld_ = false;
    bool altTwoHeld_ = false;
    std::unique_ptr<ICameraButton> cameraButton_;
    const TDvVideo* buttonCamera_ = nullptr;  // the camera and source cameraButton_ belongs to
    int32_t buttonCode_ = VideoSourceNone;
    std::function<uint32_t(uint32_t)> mapPedalBits_;
};

}  // namespace orbenta
