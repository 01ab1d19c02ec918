/*
 * Looks after the sources that need more than the common camera path: the Leutron grabber, the
 * VistaCam and PointNix cameras, and the system's capture devices. BeforeCamera prepares a
 * camera's helpers, AfterCamera links them to the opened camera and needs what BeforeCamera
 * created, and Close releases them all. For the VistaCam iX each arriving frame may get a filtered
 * twin in proofFrame_, and the button states decide which of the two is shown and which is stored.
 * The Leutron settings are kept per camera, with a key suffix chosen by camera1Selected_.
 */
#include "capture/video/VideoFormSources.h"

#include <QBoxLayout>
#include <QSerialPort>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>

#include "capture/cameras/LeutronVideoWnd.h"
#include "capture/cameras/PointCam.h"
#include "capture/cameras/VistaCamIxDriver.h"
#include "capture/cameras/VistaCamUsbDevice.h"
#include "capture/video/DvVideo.h"
#include "capture/video/V4l2Device.h"
#include "capture/video/VideoForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* SourcesSection = "Video";
// The delay the PointNix watcher is started with.
constexpr uint32_t PointCamDelay = 330;
// A capture device is driven as a grabber is: in the device's own format, without a camera
// button of its own.
constexpr uint8_t CaptureDeviceKind = static_cast<uint8_t>(TCameraKind::WinusGrabber);
constexpr int32_t AllImageParams = LeutronContrast | LeutronBrightness | LeutronHue | LeutronSaturation;
// Combined in Kind with the drag bits: it marks the last report of a drag, whose values are to be
// kept.
constexpr int32_t DragEndedBit = 4;

QToolButton* Toggle(QBoxLayout& Buttons, const char* Name, const char* Text, const char* Hint)
{
    auto* button = new QToolButton(Buttons.parentWidget());
    button->setObjectName(Name);
    button->setText(QString::fromUtf8(Text));
    if (Hint != nullptr) button->setToolTip(QString::fromUtf8(Hint));
    button->setCheckable(true);
    // Hidden explicitly, because isHidden is used below to tell whether a button is offered.
    // Unlike isVisible, it does not change when the window itself is not shown.
    button->hide();
    Buttons.addWidget(button);
    return button;
}

// A picture setting as the grabber's keys hold it: a number with '.' or ',' as its separator.
double ParseSetting(std::string Text, double Default)
{
    // "47,5" becomes 47.5. The whole text has to be a number, so "50%", "1.234,5" and an empty
    // text all give Default.
    std::replace(Text.begin(), Text.end(), ',', '.');
    double value = Default;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    return error == std::errc() && end == Text.data() + Text.size() ? value : Default;
}

std::string SettingText(double Value)
{
    char text[32];
    // Writes the shortest text that reads back as the same number, with '.' in any locale, so
    // ParseSetting recovers the exact value.
    const auto [end, error] = std::to_chars(text, text + sizeof text, Value);
    return error == std::errc() ? std::string(text, end) : "50";
}

}  // namespace

TVideoFormSources::TVideoFormSources(TVideoForm& Form, QBoxLayout& Buttons) : form_(Form)
{
    camera1Selected_ = form_.host_.VideoSettings().ReadBool(SourcesSection, "Camera1Selected", true);
    Cam1Btn = Toggle(Buttons, "Cam1Btn", "1", nullptr);
    Cam2Btn = Toggle(Buttons, "Cam2Btn", "2", nullptr);
    ProofFilterBtn = Toggle(Buttons, "ProofFilterBtn", "Pf", "Enable prooffilter");
    SaveNormalBtn = Toggle(Buttons, "SaveNormalBtn", "SN", "Save normal image");
    SaveProofBtn = Toggle(Buttons, "SaveProofBtn", "SF", "Save prooffiltered image");
    ProofFilterBtn->setEnabled(false);
    // The handlers capture this object, but the connections end with the form or the button, so
    // this object has to live as long as the buttons can be clicked.
    QObject::connect(Cam1Btn, &QToolButton::clicked, &form_, [this] { SelectLeutronCamera(true); });
    QObject::connect(Cam2Btn, &QToolButton::clicked, &form_, [this] { SelectLeutronCamera(false); });
    QObject::connect(ProofFilterBtn, &QToolButton::clicked, &form_, [this] {
        // The filter changes only which frame is drawn, so the frozen picture is redrawn from the
        // frames already held.
        if (!form_.MainImagePanel->isVisible()) form_.RefreshFrozenView();
    });
}

// The frame is a global memory block that nothing else here frees; the Leutron window belongs to
// its Qt parent.
TVideoFormSources::~TVideoFormSources() { FreeProofFrame(); }

void TVideoFormSources::PrepareButtons(int32_t Code)
{
    Cam1Btn->setVisible(Code == LeutronSource);
    Cam2Btn->setVisible(Code == LeutronSource);
    // Reopening the proof camera (back to live after a shown frame) reads the buttons' states
    // from the settings: the user's choices of this session are kept there first.
    if (vistaCamIx_ && !ProofFilterBtn->isHidden()) WriteProofButtons();
    // Hidden until AfterCamera knows which camera is attached, and disabled until a frame has been
    // filtered.
    ShowProofButtons(false);
    ProofFilterBtn->setEnabled(false);
}

void TVideoFormSources::ShowProofButtons(bool Show)
{
    for (QToolButton* button : {ProofFilterBtn, SaveNormalBtn, SaveProofBtn}) button->setVisible(Show);
}

void TVideoFormSources::WriteProofButtons()
{
    TCustomIniFile& ini = form_.host_.VideoSettings();
    ini.WriteBool(SourcesSection, "VistaCamIx_ShowProof", ProofFilterBtn->isChecked());
    ini.WriteBool(SourcesSection, "VistaCamIx_SaveNormal", SaveNormalBtn->isChecked());
    ini.WriteBool(SourcesSection, "VistaCamIx_SaveProof", SaveProofBtn->isChecked());
    ini.UpdateFile();
}

void TVideoFormSources::BeforeCamera(int32_t Code)
{
    IVideoFormHost& host = form_.host_;
    if (Code == VistaCamUsbSource) {
        CoreSetStatusText(GetLangStrDots(1651));
        OpenVistaCamUsbOnLastPort(host.VistaCamUsbDevice(), host.VistaCamUsbPort(), host.VideoSettings(), true);
    } else if (Code == PointNixSource) {
        StartPointCam(static_cast<uint64_t>(form_.winId()), PointCamDelay);
    } else if (Code == VistaCamIxSource && !vistaCamIx_) {
        vistaCamIx_ = std::make_unique<TVistaCamIxDriver>(ReadVistaCamIxSettings(host.VideoSettings()));
        // The handlers are set before connecting, so an event that arrives during the connection
        // already finds them.
        vistaCamIx_->OnCameraOn = [this](const std::string& Name) { VistaCamTypeChanged(Name); };
        vistaCamIx_->OnCameraOff = [this](const std::string&) { VistaCamCameraLost(); };
        try {
            vistaCamIx_->SetConnected(true);
        } catch (const std::exception& e) {
            // The camera works without its events.
            ShowErrorMsg(std::string("Error connecting to VistaCam iX event server: ") + e.what());
        }
    }
}

void TVideoFormSources::AfterCamera(int32_t Code)
{
    if (Code != VistaCamIxSource || !vistaCamIx_) return;
    // The hand switch reaches the form through the camera's button poll.
    vistaCamIx_->OnButtonPressed = [this] {
        // Looked up at each press, as the camera may have been closed or replaced since the
        // handler was set.
        if (form_.dvVideo_) form_.dvVideo_->SetButtonEvent();
    };
    // The name from the driver's events comes first; the camera is asked for its type only when
    // there is none.
    std::string camera = vistaCamIx_->CurrentCamera();
    if (camera.empty()) camera = vistaCamIx_->GetCameraType();
    const TCustomIniFile& ini = form_.host_.VideoSettings();
    ProofFilterBtn->setChecked(ini.ReadBool(SourcesSection, "VistaCamIx_ShowProof", false));
    SaveNormalBtn->setChecked(ini.ReadBool(SourcesSection, "VistaCamIx_SaveNormal", true));
    SaveProofBtn->setChecked(ini.ReadBool(SourcesSection, "VistaCamIx_SaveProof", false));
    ShowProofButtons(camera == ProofCameraName);
}

void TVideoFormSources::Close()
{
    // The button states are written before they are hidden, and the driver goes with its handlers,
    // so no later event can show the buttons again.
    if (vistaCamIx_) {
        WriteProofButtons();
        vistaCamIx_.reset();
    }
    ShowProofButtons(false);
    FreeProofFrame();
    if (leutron_) {
        leutron_->CloseTask();
        // The window is hidden but kept, and OpenLeutron uses it again.
        leutron_->hide();
    }
    ClosePointCam();
    UnloadPointCamDll();
    // The USB camera's port is switched off and closed whoever opened it.
    if (QSerialPort& port = form_.host_.VistaCamUsbPort(); port.isOpen()) form_.host_.VistaCamUsbDevice().Close(port);
}

// The first camera uses the plain keys, such as GrabberName, and the second the same keys with a
// 2, GrabberName2.
std::string TVideoFormSources::CameraSuffix() const { return camera1Selected_ ? "" : "2"; }

bool TVideoFormSources::OpenLeutron()
{
    if (leutron_ == nullptr) {
        leutron_ = new TLeutronVideoWnd(form_.ImagePanel);
        // A widget can have only one layout, so one that ImagePanel already has is used again.
        QLayout* layout = form_.ImagePanel->layout() ? form_.ImagePanel->layout() : new QVBoxLayout(form_.ImagePanel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(leutron_);
        leutron_->OnParams = [this](TLeutronVideoWnd&, int32_t Kind, double Contrast, double Brightness, double Hue,
                                    double Saturation) {
            LeutronParamsChanged(Kind, Contrast, Brightness, Hue, Saturation);
        };
    }
    leutron_->show();
    Cam1Btn->setChecked(camera1Selected_);
    Cam2Btn->setChecked(!camera1Selected_);
    const std::string suffix = CameraSuffix();
    const TCustomIniFile& ini = form_.host_.VideoSettings();
    // With no grabber stored the user is asked first. The names are read again below because the
    // choice arrives through the settings; after a cancelled choice the grabber name passed on is
    // still empty.
    if (ini.ReadString(SourcesSection, "GrabberName" + suffix, "").empty()) ChooseLeutronSource();
    return leutron_->OpenSource(ini.ReadString(SourcesSection, "GrabberName" + suffix, ""),
                                ini.ReadString(SourcesSection, "CameraName" + suffix, ""), false,
                                ini.ReadString(SourcesSection, "ConnectorName" + suffix, ""));
}

void TVideoFormSources::ChooseLeutronSource()
{
    if (leutron_ == nullptr) return;
    TCustomIniFile& ini = form_.host_.VideoSettings();
    const std::string suffix = CameraSuffix();
    std::string grabber = ini.ReadString(SourcesSection, "GrabberName" + suffix, "");
    std::string camera = ini.ReadString(SourcesSection, "CameraName" + suffix, "");
    std::string connector = ini.ReadString(SourcesSection, "ConnectorName" + suffix, "");
    // SelectSource changes the three names in place. If it returns false nothing is written, so
    // the stored choice stays whole.
    if (!leutron_->SelectSource(grabber, camera, connector)) return;
    ini.WriteString(SourcesSection, "GrabberName" + suffix, grabber);
    ini.WriteString(SourcesSection, "CameraName" + suffix, camera);
    ini.WriteString(SourcesSection, "ConnectorName" + suffix, connector);
    ini.UpdateFile();
}

void TVideoFormSources::StartLeutronLive()
{
    if (leutron_ == nullptr) return;
    const TCustomIniFile& ini = form_.host_.VideoSettings();
    const std::string suffix = CameraSuffix();
    const auto setting = [&](const char* Key) { return ParseSetting(ini.ReadString(SourcesSection, Key + suffix, "50"), 50); };
    // The picture is stopped while its parameters and stretch are set, and started again below.
    // The mirroring follows from the buttons, which have just been loaded for this camera.
    leutron_->SetLive(false, false);
    leutron_->SetImageParams(AllImageParams, setting("CurContrast"), setting("CurBrightness"), setting("CurHue"),
                             setting("CurSaturation"));
    leutron_->SetStretch(form_.stretch_);
    form_.MirrorXBtn->setEnabled(true);
    form_.MirrorYBtn->setEnabled(true);
    form_.MirrorXBtn->setChecked(ini.ReadBool(SourcesSection, "CurMirrorX" + suffix, false));
    form_.MirrorYBtn->setChecked(ini.ReadBool(SourcesSection, "CurMirrorY" + suffix, false));
    leutron_->SetLive(true, false);
    leutron_->SetMirror(form_.MirrorXBtn->isChecked(), form_.MirrorYBtn->isChecked());
}

bool TVideoFormSources::IsLeutronActive() const { return leutron_ != nullptr && leutron_->IsActive(); }

void TVideoFormSources::SetLeutronLive(bool Live, bool Grab)
{
    if (leutron_) leutron_->SetLive(Live, Grab);
}

HGLOBAL TVideoFormSources::GrabLeutron(bool ForDisplay)
{
    if (leutron_ == nullptr) return nullptr;
    size_t size = 0;
    // While the window is grabbing, the frame is taken as for display whatever the caller asked.
    // The size is required by the call but not passed on.
    return leutron_->GrabDib(ForDisplay || leutron_->IsGrabbing(), size);
}

void TVideoFormSources::LeutronParamsChanged(int32_t Kind, double Contrast, double Brightness, double Hue,
                                             double Saturation)
{
    std::string caption = GetLangStr(580);
    // During a drag the values only appear in the title; the settings file is written once, at the
    // end. A contrast of 47.6 with a brightness of 60 shows as " C48 B60", and the last report
    // brings the plain caption back.
    if (Kind & DragEndedBit) {
        TCustomIniFile& ini = form_.host_.VideoSettings();
        const std::string suffix = CameraSuffix();
        if (Kind & LeutronDragLeft) {
            ini.WriteString(SourcesSection, "CurContrast" + suffix, SettingText(Contrast));
            ini.WriteString(SourcesSection, "CurBrightness" + suffix, SettingText(Brightness));
        }
        if (Kind & LeutronDragOther) {
            ini.WriteString(SourcesSection, "CurHue" + suffix, SettingText(Hue));
            ini.WriteString(SourcesSection, "CurSaturation" + suffix, SettingText(Saturation));
        }
        ini.UpdateFile();
    } else if (Kind & LeutronDragLeft) {
        caption += Format(" C%0.0f B%0.0f", Contrast, Brightness);
    } else if (Kind & LeutronDragOther) {
        caption += Format(" H%0.0f S%0.0f", Hue, Saturation);
    }
    form_.setWindowTitle(QString::fromStdString(caption));
    form_.update();
}

void TVideoFormSources::SelectLeutronCamera(bool First)
{
    camera1Selected_ = First;
    form_.WriteSetting("Camera1Selected", First ? 1 : 0);
    // With another source active the choice is only remembered, and it takes effect when the
    // Leutron source is next started.
    if (form_.driverIndex_ == LeutronSource) form_.StartSourceLive();
}

std::unique_ptr<TDvVideo> TVideoFormSources::ConnectCaptureDevice(int32_t Number)
{
    IVideoFormHost& host = form_.host_;
    TDvVideoServices services = form_.FormCameraServices();
    const std::vector<std::string> devices = VideoCaptureDevices(services.Opener, host.VideoDeviceFolder());
    // The list is read anew, so a device picked in the menu may be gone by now. A number out of
    // range and a failed connection end alike, with the message and a null result.
    if (Number >= 0 && static_cast<size_t>(Number) < devices.size()) {
        // The settings have to be filled in before services is moved into the camera object.
        services.Settings = ReadDvVideoSettings(host.VideoSettings());
        auto video = std::make_unique<TDvVideo>(&form_, form_.ImagePanel, std::move(services));
        bool found = false;
        if (video->Connect(devices[static_cast<size_t>(Number)], 0, 0, found, CaptureDeviceKind) >= 0) return video;
    }
    ShowErrorMsg(GetLangStr(3508));
    return nullptr;
}

void TVideoFormSources::VistaCamTypeChanged(const std::string& Name)
{
    if (!SameText(Name, ProofCameraName)) return;
    ShowProofButtons(Name == ProofCameraName);
    ProofFilterBtn->setEnabled(false);
}

void TVideoFormSources::VistaCamCameraLost()
{
    ShowProofButtons(false);
    ProofFilterBtn->setEnabled(false);
    // The frozen picture is given up and the form goes back to live when the camera disappears.
    if (!form_.LiveBtn->isChecked()) form_.SetLive();
}

void TVideoFormSources::CameraFrameArrived(HGLOBAL Frame, uint8_t GrabState)
{
    // The old filtered frame goes first, even if no new one is made, so it cannot be shown or
    // stored beside a newer normal frame.
    FreeProofFrame();
    // Only grab states below 4 are filtered, and only while the proof buttons are offered.
    if (GrabState >= 4 || ProofFilterBtn->isHidden() || !vistaCamIx_) return;
    {
        const TLockedBlock block(Frame);
        size_t size = 0;
        vistaCamIx_->GetProofFilterImage(block.Data(), block.Size(), size, proofFrame_);
    }
    // In states 2 and 3 the filtered frame exists but the button is disabled: CurrentFrame then
    // returns the normal frame, while ProofFrameToStore can still return the filtered one.
    ProofFilterBtn->setEnabled(GrabState < 2);
}

bool TVideoFormSources::ProofFilterOn() const
{
    return !ProofFilterBtn->isHidden() && ProofFilterBtn->isEnabled() && ProofFilterBtn->isChecked();
}

// Unlike ProofFilterOn, this ignores whether the button is enabled, so it gives the user's choice
// even while no filtered view is available.
bool TVideoFormSources::ProofFilterDown() const { return !ProofFilterBtn->isHidden() && ProofFilterBtn->isChecked(); }

HGLOBAL TVideoFormSources::CurrentFrame(HGLOBAL Normal) const
{
    // Falls back to the normal frame when the filter is on but produced no image.
    return ProofFilterOn() && proofFrame_ != nullptr ? proofFrame_ : Normal;
}

bool TVideoFormSources::StoresNormalFrame() const
{
    // The normal frame is left out only when the buttons are offered, SN is off and SF is on. With
    // both off it is still stored, so a save does not end up with nothing chosen.
    return !(!SaveNormalBtn->isHidden() && !SaveNormalBtn->isChecked() && SaveProofBtn->isChecked());
}

HGLOBAL TVideoFormSources::ProofFrameToStore() const
{
    // The block still belongs to this object and is freed at the next frame or at Close, so the
    // caller must not free it or hold on to it. It may be null even with the button checked.
    return !SaveProofBtn->isHidden() && SaveProofBtn->isChecked() ? proofFrame_ : nullptr;
}

void TVideoFormSources::FreeProofFrame()
{
    if (proofFrame_ != nullptr) GlobalFree(proofFrame_);
    // Cleared so that a repeated call, as from Close and then the destructor, does not free the
    // block twice.
    proofFrame_ = nullptr;
}

}  // namespace orbenta
