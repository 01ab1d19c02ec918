// The video window's sources that need more than the cameras' common capture: the frame grabber
// (-1) with its two camera buttons and picture settings, the companions of three intra-oral
// cameras (the PointNix watcher around -8, the USB camera's serial port around -9, the imaging
// server of -12 with its proof filter and buttons) and the system's video capture devices, which
// take the codes 0 and above in device number order. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/GlobalMemory.h"

class QBoxLayout;
class QToolButton;

namespace orbenta {

class TDvVideo;
class TLeutronVideoWnd;
class TVideoForm;
class TVistaCamIxDriver;

inline constexpr int32_t LeutronSource = -1;
inline constexpr int32_t PointNixSource = -8;
inline constexpr int32_t VistaCamUsbSource = -9;
inline constexpr int32_t VistaCamIxSource = -12;
// The camera head whose pictures the proof filter takes.
inline constexpr const char* ProofCameraName = "proofcamera";

class TVideoFormSources {
public:
    // Adds the grabber's camera buttons and the proof buttons (hidden) to the form's buttons.
    TVideoFormSources(TVideoForm& Form, QBoxLayout& Buttons);
    ~TVideoFormSources();
    TVideoFormSources(const TVideoFormSources&) = delete;
    TVideoFormSources& operator=(const TVideoFormSources&) = delete;

    // Before a source opens: the camera buttons only for the grabber, the proof buttons hidden.
    void PrepareButtons(int32_t Code);
    // Around the creation of a camera's capture: its companion started before, the proof buttons
    // after.
    void BeforeCamera(int32_t Code);
    void AfterCamera(int32_t Code);
    // Closes everything these sources hold.
    void Close();

    // The grabber: opened (it then shows live at once), its live start with the selected
    // camera's settings, live and freeze, its grab.
    bool OpenLeutron();
    void StartLeutronLive();
    bool IsLeutronActive() const;
    void SetLeutronLive(bool Live, bool Grab);
    HGLOBAL GrabLeutron(bool ForDisplay);
    // The grabber's picture settings while the user drags on the picture (written when done).
    void LeutronParamsChanged(int32_t Kind, double Contrast, double Brightness, double Hue, double Saturation);
    // A camera button: selects camera 1 or 2 and opens it.
    void SelectLeutronCamera(bool First);
    // The grabber's connection dialog: the names chosen are kept for the selected camera.
    void ChooseLeutronSource();

    // Capture device Number of the system, connected; none after the driver message.
    std::unique_ptr<TDvVideo> ConnectCaptureDevice(int32_t Number);

    // The imaging server's events: the proof camera's head shows the proof buttons, a lost
    // camera hides them and returns to live.
    void VistaCamTypeChanged(const std::string& Name);
    void VistaCamCameraLost();
    // A camera frame arrived for GrabState: the proof-filtered frame is made of it while the
    // proof buttons are shown.
    void CameraFrameArrived(HGLOBAL Frame, uint8_t GrabState);
    // The frame shown and turned: the proof-filtered one while the filter is on.
    HGLOBAL CurrentFrame(HGLOBAL Normal) const;
    bool ProofFilterOn() const;
    // Freezing with the filter down grabs and shows the filtered frame.
    bool ProofFilterDown() const;
    // Which frames a save stores.
    bool StoresNormalFrame() const;
    HGLOBAL ProofFrameToStore() const;
    void FreeProofFrame();

    QToolButton* Cam1Btn = nullptr;
    QToolButton* Cam2Btn = nullptr;
    QToolButton* ProofFilterBtn = nullptr;
    QToolButton* SaveNormalBtn = nullptr;
    QToolButton* SaveProofBtn = nullptr;
    TLeutronVideoWnd* Leutron() const { return leutron_; }
    TVistaCamIxDriver* VistaCamIx() const { return vistaCamIx_.get(); }

private:
    // "" for camera 1, "2" for camera 2: the suffix of the grabber's keys.
    std::string CameraSuffix() const;
    void ShowProofButtons(bool Show);
    void WriteProofButtons();

    TVideoForm& form_;
    TLeutronVideoWnd* leutron_ = nullptr;
    bool camera1Selected_ = true;
    std::unique_ptr<TVistaCamIxDriver> vistaCamIx_;
    HGLOBAL proofFrame_ = nullptr;
};

}  // namespace orbenta
