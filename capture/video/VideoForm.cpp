/*
 * Runs the video window from opening a source to handing over finished images. A frame reaches
 * normalFrame_ either directly, from a network camera or the frame grabber, or later as a
 * GrabbedMessage event, from a TDvVideo camera. grabState_ ties the two halves of the second path
 * together: the request sets it, and FrameGrabbed reads it to decide whether the frame is held,
 * shown, stored or dropped. normalFrame_ stays unturned, and display and storage work on oriented
 * copies of it. The ini entries written by the constructor, OpenSource and done must keep their
 * order, because the next opening reads them.
 */
#include "capture/video/VideoForm.h"

#include "capture/cameras/AxisVideo.h"
#include "capture/cameras/IpVideo.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "capture/cameras/AxisVideo.h"
#include "capture/cameras/IpVideo.h"
#include "capture/video/SampleGrabberCB.h"
#include "capture/video/VideoFormSources.h"
#include "capture/video/Vmr9VideoCtrl.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

constexpr const char* Section = "Video";
// Functions of the role manager.
constexpr int32_t FunctionDeviceSettings = 4004;
constexpr int32_t FunctionImageDateOverride = 3039;
// What a stored frame's record carries.
constexpr uint32_t VideoImageFlags = 8;
constexpr int32_t ColourImagePocketIndex = 10000;
constexpr int32_t GrayTolerance = 4;

struct TSourceEntry {
    int32_t Code;
    const char* Name;
    int8_t Kind;  // -1: no camera
};

// Code and Kind are independent: -10 and -9 share kind 6, and -15 and -6 share kind 4. Kind 0, at
// code -2, is a real kind, so tests for a camera must compare with less than zero.
constexpr TSourceEntry Sources[] = {
    {VideoSourceNone, "None", -1},
    {-16, "Axis IP camera", -1},
    {-15, "Panasonic", 4},
    {-14, "Iris", 10},
    {-13, "KaVo DIAGNOcam", 9},
    {-12, "VistaCam iX", 8},
    {-11, "Winus 100D", 7},
    {-10, "VistaCam Wireless", 6},
    {-9, "VistaCam Usb", 6},
    {-8, "PointNix UsbCam", 5},
    {-7, "Ip Video", -1},
    {-6, "Sopro UsbCam", 4},
    {-5, "Sony HDV", -1},
    {-4, "Schick/Suni UsbCam", 3},
    {-3, "Firewire-DV (Vitana)", 2},
    {-2, "Firewire-DV (Microsoft)", 0},
    {-1, "Leutron Picport Color", -1},
};

const TSourceEntry* FindSource(int32_t Code)
{
    for (const TSourceEntry& entry : Sources)
        if (entry.Code == Code) return &entry;
    return nullptr;
}

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

TVideoForm* OpenForm = nullptr;

// The short hint of a "short|long" text.
QString ShortHint(int32_t Text)
{
    const std::string text = GetLangStr(Text);
    // Without a bar find gives npos and substr keeps the whole text; "Grab|Takes one picture"
    // gives "Grab".
    return Q(text.substr(0, text.find('|')));
}

QToolButton* Button(QWidget* Owner, const char* Name, const QString& Text, const char* Icon, const QString& Hint)
{
    auto* button = new QToolButton(Owner);
    button->setObjectName(Name);
    if (Icon != nullptr) button->setIcon(QIcon::fromTheme(Icon));
    if (!Text.isEmpty()) button->setText(Text);
    button->setToolTip(Hint);
    return button;
}

}  // namespace

// A code outside the table comes back as digits, so capture device 2 is named "2".
std::string VideoSourceName(int32_t Code)
{
    if (const TSourceEntry* entry = FindSource(Code)) return entry->Name;
    return std::to_string(Code);
}

// For example -12 gives 8, while -7, whose entry holds -1, and 3, which has no entry, both give no
// kind.
std::optional<uint8_t> CameraKindOfSource(int32_t Code)
{
    const TSourceEntry* entry = FindSource(Code);
    if (entry == nullptr || entry->Kind < 0) return std::nullopt;
    return static_cast<uint8_t>(entry->Kind);
}

TVideoForm::TVideoForm(QWidget* Owner, IVideoFormHost& Host, TVideoFormCallback Callback)
    : QDialog(Owner), host_(Host), callback_(std::move(Callback))
{
    setObjectName("VideoForm");
    setWindowTitle(Q(GetLangStr(580)));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    TCustomIniFile& ini = host_.VideoSettings();
    driverIndex_ = ini.ReadInteger(Section, "DriverIndex", VideoSourceNone);
    lastDriverIndex_ = ini.ReadInteger(Section, "LastDriverIndex", VideoSourceNone);
    // Must follow the two reads above, since it overwrites the stored choice. done() puts the
    // index back, so the entry stays at none if the window never gets that far.
    WriteSetting("DriverIndex", VideoSourceNone);
    stretch_ = ini.ReadBool(Section, "Stretch", true);

    LiveBtn = Button(this, "LiveBtn", Q(GetLangStr(362)), "media-playback-start", ShortHint(576));
    FreezeBtn = Button(this, "FreezeBtn", Q(GetLangStr(417)), "media-playback-pause", ShortHint(577));
    for (QToolButton* button : {LiveBtn, FreezeBtn}) button->setCheckable(true);
    LiveBtn->setChecked(true);
    GrabImgBtn = Button(this, "GrabImgBtn", {}, "camera-photo", ShortHint(575));
    SaveImgBtn = Button(this, "SaveImgBtn", {}, "document-save", ShortHint(578));
    ConfigureBtn = Button(this, "ConfigureBtn", {}, "preferences-system", ShortHint(579));
    CloseBtn = Button(this, "CloseBtn", {}, "window-close", ShortHint(163));
    Rotate90Btn = Button(this, "Rotate90Btn", {}, "object-rotate-right", ShortHint(126));
    Rotate180Btn = Button(this, "Rotate180Btn", {}, "object-rotate-left", ShortHint(81));
    MirrorXBtn = Button(this, "MirrorXBtn", {}, "object-flip-horizontal", ShortHint(207));
    MirrorYBtn = Button(this, "MirrorYBtn", {}, "object-flip-vertical", ShortHint(208));
    for (QToolButton* button : {Rotate90Btn, Rotate180Btn, MirrorXBtn, MirrorYBtn}) {
        button->setCheckable(true);
        // toggled also fires when code changes a button, not just on a click. The visibility test
        // leaves the live picture alone; the chosen turn then applies to the next frame shown.
        connect(button, &QToolButton::toggled, this, [this] {
            if (!MainImagePanel->isVisible()) RefreshFrozenView();
        });
    }
    ConfigureBtn->setEnabled(host_.IsFunctionAllowed(FunctionDeviceSettings, true));
    VideoCfgMenu = new QMenu(this);
    VideoCfgMenu->setObjectName("VideoCfgMenu");
    AskDateItem = VideoCfgMenu->addAction(Q(GetLangStr(1003)));
    AskDateItem->setObjectName("AskDateItem");
    AskDateItem->setCheckable(true);
    AskDateItem->setChecked(ini.ReadBool(Section, "AskDate", false));
    ScaleImageItem = VideoCfgMenu->addAction(Q(GetLangStr(582)));
    ScaleImageItem->setObjectName("ScaleImageItem");
    ScaleImageItem->setCheckable(true);
    // The initial check marks are set before the toggled handlers are connected, so loading the
    // settings does not write them back or call ApplyStretch.
    ScaleImageItem->setChecked(stretch_);
    ConfigureBtn->setMenu(VideoCfgMenu);
    ConfigureBtn->setPopupMode(QToolButton::InstantPopup);
    connect(AskDateItem, &QAction::toggled, this, [this](bool On) { WriteSetting("AskDate", On ? 1 : 0); });
    connect(ScaleImageItem, &QAction::toggled, this, [this](bool On) { ApplyStretch(On); });

    connect(LiveBtn, &QToolButton::clicked, this, [this] { SetLive(); });
    connect(FreezeBtn, &QToolButton::clicked, this, [this] { Freeze(); });
    connect(GrabImgBtn, &QToolButton::clicked, this, [this] {
        // State 1 means a camera frame for display was requested, and FrameGrabbed leaves the
        // state at 1 after showing it. Further presses are therefore ignored until something such
        // as SetLive changes the state.
        if (grabState_ != 1) GrabAndShow();
    });
    connect(SaveImgBtn, &QToolButton::clicked, this, [this] { SaveImgBtnClick(); });
    connect(CloseBtn, &QToolButton::clicked, this, [this] { CloseBtnClick(); });

    MainImagePanel = new QWidget(this);
    MainImagePanel->setObjectName("MainImagePanel");
    ImagePanel = new QWidget(MainImagePanel);
    ImagePanel->setObjectName("ImagePanel");
    auto* panelLayout = new QVBoxLayout(MainImagePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(ImagePanel);
    BitWindow = new TO3BitmapWindow(this);
    BitWindow->setObjectName("BitWindow");
    BitWindow->hide();
    auto* buttons = new QVBoxLayout;
    for (QToolButton* button : {LiveBtn, FreezeBtn, GrabImgBtn, SaveImgBtn, Rotate90Btn, Rotate180Btn, MirrorXBtn,
                                MirrorYBtn})
        buttons->addWidget(button);
    // Built between the two button loops so that anything it adds to the column sits above
    // Configure and Close.
    sources_ = std::make_unique<TVideoFormSources>(*this, *buttons);
    for (QToolButton* button : {ConfigureBtn, CloseBtn}) buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(MainImagePanel, 1);
    layout->addWidget(BitWindow, 1);
    stillView_ = host_.NewStillView(this);
    if (stillView_) {
        stillView_->Widget()->hide();
        // Takes the place of the bitmap window in the layout. Both widgets exist, but FrozenView()
        // picks the host's view whenever there is one, so BitWindow then stays hidden.
        layout->insertWidget(layout->indexOf(BitWindow), stillView_->Widget(), 1);
    }
    layout->addLayout(buttons);
    resize(900, 640);

    BuildControls();
    EnableOrientationButtons(false);
    imageTemplate_ = host_.NewImageTemplate();
    OpenForm = this;
}

TVideoForm* TVideoForm::Instance() { return OpenForm; }

TVideoForm::~TVideoForm()
{
    // Compares first, so that destroying an older form does not clear the pointer to a newer one.
    if (OpenForm == this) OpenForm = nullptr;
    CloseSources();
    FreeNormalFrame();
}

// Flushes the file with each write, so the value is on disk before a source that might hang is
// touched.
void TVideoForm::WriteSetting(const char* Key, int32_t Value)
{
    TCustomIniFile& ini = host_.VideoSettings();
    ini.WriteInteger(Section, Key, Value);
    ini.UpdateFile();
}

void TVideoForm::FreeNormalFrame()
{
    if (normalFrame_ != nullptr) GlobalFree(normalFrame_);
    normalFrame_ = nullptr;
}

void TVideoForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // A later show event, for instance after the window was hidden, must not open the source a
    // second time.
    if (shown_) return;
    shown_ = true;
    // The source opens once the window stands.
    QTimer::singleShot(0, this, [this] {
        // After an unfinished session the ini holds, say, DriverIndex -9999 and LastDriverIndex
        // -12, so the question names VistaCam iX. Yes opens -12. Any other answer leaves
        // driverIndex_ at none, and OpenSource then overwrites LastDriverIndex with none, so the
        // question is not repeated next time.
        if (driverIndex_ == VideoSourceNone && lastDriverIndex_ != VideoSourceNone &&
            AppMessageDlg(Format(GetLangStr(1785), VideoSourceName(lastDriverIndex_)), TMsgDlgType::mtWarning,
                          mbYesNo, 0) == mrYes)
            driverIndex_ = lastDriverIndex_;
        ShowLiveView(true);
    });
}

// The result does not tell success from failure. True asks StartSourceLive to check the Live
// button and, for the grabber, start its live picture; false is also returned for a camera that
// opened well. Use IsSourceOpen() to learn whether something is open.
bool TVideoForm::OpenSource(int32_t Code)
{
    sources_->PrepareButtons(Code);
    // Written before any opening code runs; a hang further down then leaves the code of the source
    // that caused it.
    WriteSetting("LastDriverIndex", Code);
    if (Code == VideoSourceNone) {
        CloseSources();
        return false;
    }
    // The Axis camera shows live at once; the IP camera goes live with the form's live view.
    if (Code == -16 || Code == -7) {
        OpenNetworkCamera(Code);
        return Code == -16;
    }
    if (const std::optional<uint8_t> kind = CameraKindOfSource(Code)) {
        // An already connected camera is kept, so returning from a frozen frame to live does not
        // connect again. The null test after this block is needed because CreateDvVideo can leave
        // dvVideo_ empty.
        if (!dvVideo_) {
            sources_->BeforeCamera(Code);
            CreateDvVideo(*kind);
        }
        if (dvVideo_) dvVideo_->SetVideoRect(stretch_, ImagePanel->rect());
        sources_->AfterCamera(Code);
        return false;
    }
    if (Code == LeutronSource) return sources_->OpenLeutron();
    if (Code >= 0) {
        if (!dvVideo_) dvVideo_ = sources_->ConnectCaptureDevice(Code);
        if (dvVideo_) dvVideo_->SetVideoRect(stretch_, ImagePanel->rect());
        return false;
    }
    if (Code == -5) {
        // The control exists only within this branch. A failure of BuildGraph becomes a message,
        // and no source counts as open afterwards.
        TObVideoVmr control(ImagePanel);
        try {
            control.BuildGraph();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
        return false;
    }
    ShowErrorMsg("The video source \"" + VideoSourceName(Code) + "\" is not available on this system");
    return false;
}

void TVideoForm::OpenNetworkCamera(int32_t Code)
{
    // Closes whatever is open first, so at most one of axisVideo_ and ipVideo_ is set. It also
    // means that each return to live through OpenSource rebuilds the panel.
    CloseSources();
    const TCustomIniFile& ini = host_.VideoSettings();
    QWidget* panel = nullptr;
    if (Code == -16) {
        axisVideo_ = new TAxisVideoCtrl(ImagePanel);
        axisVideo_->SetStretch(stretch_);
        axisVideo_->SetHost(ini.ReadString(Section, "AxisHost", ""));
        panel = axisVideo_;
    } else {
        ipVideo_ = new TIpVideoCtrl(ImagePanel);
        ipVideo_->SetUrl(ReadIpVideoUrl(ini));
        panel = ipVideo_;
    }
    // A widget can have one layout only, so the one from an earlier camera is reused. Deleting the
    // old panel has already taken it out of that layout.
    auto* layout = ImagePanel->layout() ? ImagePanel->layout() : new QVBoxLayout(ImagePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    panel->show();
    SetNetworkCameraLive(true);
}

// The panels are also children of ImagePanel; deleting them here detaches them from it, so Qt does
// not delete them again. Clearing the pointers lets the destructor call this after done() did.
void TVideoForm::CloseSources()
{
    dvVideo_.reset();
    delete axisVideo_;
    axisVideo_ = nullptr;
    delete ipVideo_;
    ipVideo_ = nullptr;
    sources_->Close();
}

void TVideoForm::SetNetworkCameraLive(bool Live)
{
    if (axisVideo_) axisVideo_->SetActive(Live);
    if (ipVideo_) ipVideo_->SetActive(Live);
}

HGLOBAL TVideoForm::GrabNetworkCamera()
{
    if (axisVideo_) return axisVideo_->GetImage();
    if (ipVideo_ == nullptr) return nullptr;
    try {
        return ipVideo_->GetImage();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return nullptr;
    }
}

// Leaves dvVideo_ set only after a successful Connect. On a missing setting, a missing device or a
// connection given up, the user may get a message and dvVideo_ is empty.
void TVideoForm::CreateDvVideo(uint8_t Kind)
{
    LogVideo("Creating DvVideo window", llInfo);
    TCustomIniFile& ini = host_.VideoSettings();
    const std::string device = ini.ReadString(Section, "DVDeviceName", "");
    if (device.empty()) {
        ShowErrorMsg(GetLangStr(1172));
        return;
    }
    TDvVideoServices services = FormCameraServices();
    // A device node of the system must exist; a device given by the program's own opener is its.
    if (!services.Opener && !std::filesystem::exists(device)) {
        ShowErrorMsg(GetLangStr(1173));
        return;
    }
    const int32_t sourceMode = ini.ReadInteger(Section, "VideoSourceMode", 0);
    services.Settings = ReadDvVideoSettings(ini);
    // The setting is multiplied by 1000 for Connect: 5 is passed as 5000, and the default 0 stays
    // 0.
    const int32_t wait = ini.ReadInteger(Section, "MaxWaitForVideoSource", 0) * 1000;
    dvVideo_ = std::make_unique<TDvVideo>(this, ImagePanel, std::move(services));
    // The main window's status line tells what is going on meanwhile.
    struct TStatusText {
        ~TStatusText() { CoreClearStatusText(); }
    } status;
    // Each round is one connection attempt. A device that was found but did not connect can be
    // tried again for as long as the user answers Yes; one that was not found ends the loop, with
    // a message only for kinds that have a path. The status object clears the status line on every
    // way out.
    for (;;) {
        bool found = false;
        CoreSetStatusText(GetLangStrDots(1652));
        if (dvVideo_->Connect(device, wait, sourceMode, found, Kind) >= 0) return;
        if (found) {
            if (AppMessageDlg(GetLangStr(1174), TMsgDlgType::mtConfirmation,
                              TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}, 0) == mrYes)
                continue;
        } else if (CameraKindHasPath(Kind)) {
            ShowErrorMsg(GetLangStr(1170));
        }
        dvVideo_.reset();
        return;
    }
}

void TVideoForm::ShowLiveView(bool Live)
{
    if (Live) {
        // The views are emptied before hiding, so ShowsFrozenFrame() does not later report a frame
        // from the previous freeze.
        BitWindow->CloseDib();
        if (stillView_) stillView_->ShowDib(nullptr);
        FrozenView()->hide();
        MainImagePanel->show();
        StartSourceLive();
        SetSourceLive(true, false);
    } else {
        SetSourceLive(false, false);
        FrozenView()->show();
        MainImagePanel->hide();
    }
}

void TVideoForm::StartSourceLive()
{
    if (!OpenSource(driverIndex_)) return;
    LiveBtn->setChecked(true);
    if (driverIndex_ == LeutronSource) sources_->StartLeutronLive();
}

bool TVideoForm::IsSourceOpen() const
{
    return dvVideo_ != nullptr || axisVideo_ != nullptr || ipVideo_ != nullptr || sources_->IsLeutronActive();
}

// Three combinations are used: true, false runs the picture; false, true freezes on a new frame;
// false, false just stops. For a TDvVideo camera the freeze is finished later, when FrameGrabbed
// receives the frame in state 0 and stops the camera.
void TVideoForm::SetSourceLive(bool Live, bool Grab)
{
    if (driverIndex_ == LeutronSource) return sources_->SetLeutronLive(Live, Grab);
    if (axisVideo_ || ipVideo_) {
        // Frozen on the picture of the moment.
        if (Grab && !Live) {
            HGLOBAL frame = GrabNetworkCamera();
            // On a wrong depth the check frees the frame and calls back into this method with Grab
            // false, so the recursion ends there. The previous normalFrame_ is then kept.
            if (CheckFrameDepth(frame)) {
                FreeNormalFrame();
                normalFrame_ = frame;
                grabState_ = 0;
            }
        }
        SetNetworkCameraLive(Live);
        return;
    }
    if (!dvVideo_) return;
    if (Grab && !Live) {
        // State 0 means the camera was already stopped by an earlier freeze, so it has to run
        // again before it can deliver another frame.
        if (grabState_ == 0) dvVideo_->SetLive(true);
        grabState_ = 0;
        dvVideo_->GrabFrame(this, GrabbedMessage());
        return;
    }
    if (Live) {
        // In state 4 FrameGrabbed frees arriving frames, so a late one cannot replace the held
        // frame while the picture is live.
        grabState_ = 4;
        if (driverIndex_ == -15) dvVideo_->SetLive(false);
    }
    dvVideo_->SetLive(Live);
}

QEvent::Type TVideoForm::GrabbedMessage()
{
    // Registered once, on the first call; later calls return the same type, which requests and
    // customEvent must agree on.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TVideoForm::SetLive()
{
    LiveBtn->setChecked(true);
    FreezeBtn->setChecked(false);
    // Needed for the network cameras, for which SetSourceLive does not reset the state. If it
    // stayed 0, GrabFrame would return the old frozen frame instead of a new picture.
    grabState_ = 4;
    if (!MainImagePanel->isVisible()) ShowLiveView(true);
    EnableOrientationButtons(false);
    if (!IsSourceOpen()) StartSourceLive();
    SetSourceLive(true, false);
}

void TVideoForm::Freeze()
{
    if (grabState_ == 1) return;
    FreezeBtn->setChecked(true);
    LiveBtn->setChecked(false);
    if (sources_->ProofFilterDown()) GrabAndShow();
    else SetSourceLive(false, true);
}

void TVideoForm::ToggleLiveFreeze()
{
    if (LiveBtn->isChecked()) Freeze();
    else SetLive();
}

// The caller owns the returned block. Null is normal for a running TDvVideo camera: the frame has
// only been requested and arrives through FrameGrabbed.
HGLOBAL TVideoForm::GrabFrame(bool ForDisplay)
{
    HGLOBAL frame = nullptr;
    if (axisVideo_ || ipVideo_) {
        // A network camera frozen by SetSourceLive already has its picture in normalFrame_;
        // handing that over gives the frame the user saw at the freeze. The member is cleared so
        // that the block has one owner.
        if (grabState_ == 0 && normalFrame_ != nullptr) {
            frame = normalFrame_;
            normalFrame_ = nullptr;
        } else {
            frame = GrabNetworkCamera();
        }
    } else if (dvVideo_) {
        if (grabState_ != 0) {
            dvVideo_->GrabFrame(this, GrabbedMessage());
        } else {
            frame = normalFrame_;
            normalFrame_ = nullptr;
        }
        // Makes the arriving frame one to be shown. SaveImgBtnClick replaces the 1 with 2 after
        // this call to have it stored instead.
        grabState_ = 1;
    } else if (driverIndex_ == LeutronSource) {
        frame = sources_->GrabLeutron(ForDisplay);
    }
    CheckFrameDepth(frame);
    return frame;
}

// Takes the handle by reference because a refused frame is freed and set to null for the caller. A
// 32-bit frame, for example, stops the source, shows the message and returns false; a null frame
// returns false silently.
bool TVideoForm::CheckFrameDepth(HGLOBAL& Dib)
{
    if (Dib == nullptr) return false;
    const int32_t bits = FrameBitCountIfNot24(Dib);
    if (bits == 0) return true;
    GlobalFree(Dib);
    Dib = nullptr;
    SetSourceLive(false, false);
    ShowErrorMsg(Format("Image is %d bpp, but only 24 bpp is supported.\r\n\r\nPlease reconfigure to \"Rgb 24\" in Cfg/Format.",
                        bits));
    return false;
}

void TVideoForm::customEvent(QEvent* Event)
{
    if (Event->type() != GrabbedMessage()) return QDialog::customEvent(Event);
    FrameGrabbed(static_cast<TFrameGrabbedEvent*>(Event)->Dib());
}

// Dib still belongs to the event, so the work is done on a copy. From there each case of the
// switch must either keep the copy in normalFrame_ or free it.
void TVideoForm::FrameGrabbed(const void* Dib)
{
    if (Dib == nullptr || DibBitCount(Dib) != 24) return;
    int64_t sourceBytes = 0, copyBytes = 0;
    HGLOBAL copy = CopyGrabbedFrame(Dib, sourceBytes, copyBytes);
    if (copy == nullptr) {
        ShowErrorMsg(Format("Unexpected error: DV video image size mismatch,\r\nSize1=%d, size2=%d (bytes)", sourceBytes,
                            copyBytes));
        return;
    }
    sources_->CameraFrameArrived(copy, grabState_);
    switch (grabState_) {
    case 0:
        // The old frame is released before its pointer is overwritten, and the camera stops only
        // now that its frame is held.
        FreeNormalFrame();
        normalFrame_ = copy;
        if (dvVideo_) dvVideo_->SetLive(false);
        break;
    case 1:
        FreeNormalFrame();
        normalFrame_ = copy;
        RefreshFrozenView();
        break;
    case 2:
        FreeNormalFrame();
        normalFrame_ = copy;
        SaveFrames();
        // Back to idle, so one press of Save stores one frame even if the camera delivers more.
        grabState_ = 4;
        break;
    default: GlobalFree(copy); break;
    }
}

void TVideoForm::GrabAndShow()
{
    // For a TDvVideo camera this moves the state from 0 to 4, which makes GrabFrame request a new
    // frame rather than return the frozen one.
    SetSourceLive(true, false);
    HGLOBAL frame = GrabFrame(true);
    // Must come after GrabFrame. When that returns normalFrame_ itself it has already cleared the
    // member, so nothing just received is freed here.
    FreeNormalFrame();
    if (frame != nullptr) {
        normalFrame_ = frame;
        ShowFrame(ApplyOrientation(normalFrame_, Orientation()));
    }
    FreezeBtn->setChecked(true);
    LiveBtn->setChecked(false);
}

// Dib passes to the view, so callers hand in an oriented copy and keep normalFrame_ for
// themselves. Null shows an empty view and disables the turn and mirror buttons.
void TVideoForm::ShowFrame(HGLOBAL Dib)
{
    LogVideoStart();
    if (MainImagePanel->isVisible()) ShowLiveView(false);
    if (Dib != nullptr && imageTemplate_) {
        const TLockedBlock block(Dib);
        // A block shorter than the header is not read. The pixel size goes into imageTemplate_,
        // which StoreImage clones, so it reaches the stored record as well.
        if (block.Size() >= sizeof(TBitmapInfoHeader)) {
            const TFramePixelSize size = FramePixelSize(*reinterpret_cast<const TBitmapInfoHeader*>(block.Data()));
            imageTemplate_->SetPixelSizeX(size.X);
            imageTemplate_->SetPixelSizeY(size.Y);
        }
    }
    if (stillView_)
        stillView_->ShowDib(Dib);
    else
        BitWindow->SetDibHandle(Dib, imageTemplate_.get(), false, true);
    EnableOrientationButtons(Dib != nullptr);
}

QWidget* TVideoForm::FrozenView() const { return stillView_ ? stillView_->Widget() : BitWindow; }

bool TVideoForm::ShowsFrozenFrame() const
{
    if (!FrozenView()->isVisible()) return false;
    return stillView_ ? stillView_->HasImage() : BitWindow->GetOrgDibHandle() != nullptr;
}

void TVideoForm::RefreshFrozenView()
{
    // Starts from the unturned frame each time, so toggling a button off restores the earlier view
    // and turns do not add up.
    if (normalFrame_ != nullptr) ShowFrame(ApplyOrientation(sources_->CurrentFrame(normalFrame_), Orientation()));
}

void TVideoForm::EnableOrientationButtons(bool On)
{
    for (QToolButton* button : {Rotate90Btn, Rotate180Btn, MirrorXBtn, MirrorYBtn}) button->setEnabled(On);
}

TFrameOrientation TVideoForm::Orientation() const
{
    return {Rotate90Btn->isChecked(), Rotate180Btn->isChecked(), MirrorXBtn->isChecked(), MirrorYBtn->isChecked()};
}

void TVideoForm::SaveImgBtnClick()
{
    // A held frame is stored as it is only while Freeze is checked; otherwise it is dropped and a
    // new one is grabbed.
    if (normalFrame_ == nullptr || !FreezeBtn->isChecked()) {
        FreeNormalFrame();
        sources_->FreeProofFrame();
        normalFrame_ = GrabFrame(false);
        // If GrabFrame returned a frame, the SaveFrames call below stores it now. If the camera
        // still has to deliver it, that call finds null and returns, and state 2 makes
        // FrameGrabbed do the storing.
        grabState_ = 2;
    }
    SaveFrames();
}

// Can store two images in one call, the normal frame first and the proof frame second. The held
// normal frame itself is not given away, since StoreImage receives a copy.
void TVideoForm::SaveFrames()
{
    if (normalFrame_ == nullptr) return;
    // Both copies are made first: storing may close the form, which frees the frames.
    HGLOBAL proof = sources_->ProofFrameToStore();
    if (proof != nullptr) proof = ApplyOrientation(proof, Orientation());
    if (sources_->StoresNormalFrame())
        if (HGLOBAL oriented = ApplyOrientation(normalFrame_, Orientation())) StoreImage(oriented);
    if (proof != nullptr) StoreImage(proof);
}

// Takes over Dib on every path: it is freed here, or passed to the callback or the host's store.
void TVideoForm::StoreImage(HGLOBAL Dib)
{
    // A null result means there is no gray version, and the colour frame is stored. Otherwise the
    // gray block replaces it and the colour one is freed.
    if (HGLOBAL gray = ReduceToGray(Dib, GrayTolerance)) {
        GlobalFree(Dib);
        Dib = gray;
    }
    TDateTime time = Now();
    if (AskDateItem->isChecked()) {
        // A refused right or a cancelled date entry discards the image, and the window stays as it
        // was, without going back to live.
        if (!host_.IsFunctionAllowed(FunctionImageDateOverride, false) || !host_.InputDateTime(GetLangStr(1156), time)) {
            GlobalFree(Dib);
            return;
        }
    }
    std::unique_ptr<TPhotoData> record =
        imageTemplate_ ? TPhotoData::Clone(*imageTemplate_, true) : host_.NewImageTemplate();
    record->SetCreatedTime(time);
    record->SetFlags(VideoImageFlags);
    record->SetPocketIndex(ColourImagePocketIndex);
    // Only the callback can clear this; images stored through the host leave the form open and
    // live again for the next picture.
    bool keepOpen = true;
    if (callback_) {
        callback_(Dib, keepOpen, std::move(record));
    } else if (!host_.StoreNewImage(record, Dib)) {
        // Reached when the host did not store the frame. The handle went in by reference, so it is
        // tested again before it is freed.
        if (Dib != nullptr) GlobalFree(Dib);
    }
    if (keepOpen) {
        SetLive();
    } else {
        if (parentWidget() != nullptr) parentWidget()->setEnabled(true);
        accept();
    }
}

void TVideoForm::CloseBtnClick()
{
    // Asks only while a frozen frame is on view; closing from the live picture needs no
    // confirmation.
    if (ShowsFrozenFrame() &&
        AppMessageDlg(GetLangStr(390), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                      0) != mrYes)
        return;
    reject();
}

void TVideoForm::done(int Result)
{
    // accept() and reject() both end up here, and the flag keeps the shutdown from running twice
    // if done is entered again.
    if (!closing_) {
        closing_ = true;
        if (dvVideo_ && grabState_ != 1) dvVideo_->SetLive(false);
        // Reverses the entries kept during the session: after closing with source -12 the ini
        // holds DriverIndex -12 and LastDriverIndex -9999, so the next opening starts that source
        // without a question.
        WriteSetting("DriverIndex", driverIndex_);
        WriteSetting("LastDriverIndex", VideoSourceNone);
        CloseSources();
    }
    QDialog::done(Result);
}

}  // namespace orbenta
