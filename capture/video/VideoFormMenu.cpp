/*
 * Builds the window's configuration menu, refreshes it each time it opens and carries out its
 * choices. BuildControls creates the items once and connects them; VideoCfgMenuPopup then sets
 * marks and enabled states from driverIndex_, the current source code that ties menu, dialogs and
 * cameras together. Picking a driver closes the old source and starts the new one, while the
 * Source and Format items open the dialog that fits the current code. Accepted source dialogs
 * restart the source, except for the IP camera, which takes its new address while running.
 */
#include "capture/video/VideoFormMenu.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "capture/cameras/AxisVideo.h"
#include "capture/cameras/AxisVideoDlg.h"
#include "capture/cameras/IpVideo.h"
#include "capture/cameras/IpVideoDlg.h"
#include "capture/video/VideoForm.h"
#include "capture/video/VideoFormKeys.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* MenuSection = "Video";
// The order here is the order in the menu. The Axis source is missing because
// VideoDriverMenuEntries appends it with a caption of its own.
constexpr int32_t BuiltInSources[] = {VideoSourceNone, -1, -2, -3, -4, -6, -5, -7, -8, -9, -10, -11, -12, -13, -14, -15};
constexpr int32_t AxisSource = -16;
constexpr int32_t IpCameraSource = -7;
constexpr int32_t FireWireDvSource = -2;

}  // namespace

std::vector<TDriverMenuEntry> VideoDriverMenuEntries(const std::vector<TVideoDeviceEntry>& Devices)
{
    // With two devices the list has 20 entries: 16 built-in sources, the Axis camera, a separator,
    // and the devices with codes 0 and 1. Without devices the separator is left out too.
    std::vector<TDriverMenuEntry> entries;
    for (const int32_t code : BuiltInSources) entries.push_back({VideoSourceName(code), code});
    entries.push_back({"Axis IP Cam", AxisSource});
    // The separator carries code 0, the same as the first device, so a reader has to recognize it
    // by its empty caption.
    if (!Devices.empty()) entries.push_back({"", 0});
    // The code is the position in Devices. ConnectCaptureDevice uses it as an index into its own
    // device list, so both lists have to keep the same order. Menus show the text after the tab in
    // the shortcut column.
    for (size_t i = 0; i < Devices.size(); ++i)
        entries.push_back({Devices[i].Name + "\t(" + Devices[i].Version + ")", static_cast<int32_t>(i)});
    return entries;
}

TVideoDialogItems VideoDialogItems(int32_t Code, bool CameraOpen)
{
    // A device's controls are read from the open camera, so its Source dialog depends on
    // CameraOpen; the built-in sources below offer theirs without it.
    if (Code >= 0) return {CameraOpen, false, false};
    if (Code == AxisSource || Code == IpCameraSource || Code == -3 || Code == -1) return {true, false, false};
    if ((Code >= -15 && Code <= -8) || (Code >= -6 && Code <= -4) || Code == FireWireDvSource) return {true, true, false};
    // Codes outside the ranges above, below -16 for example, offer no dialog. No row turns Display
    // on.
    return {};
}

void TVideoForm::BuildControls()
{
    TCustomIniFile& ini = host_.VideoSettings();
    VideoDriverMenu = new QMenu(LangText(581), VideoCfgMenu);
    VideoDriverMenu->setObjectName("VideoDriverMenu");
    // VideoCfgMenu and AskDateItem have to exist before this call, as the driver menu is inserted
    // in front of that item.
    VideoCfgMenu->insertMenu(AskDateItem, VideoDriverMenu);
    const auto addItem = [this](const char* Name, const QString& Text) {
        QAction* item = VideoCfgMenu->addAction(Text);
        item->setObjectName(Name);
        return item;
    };
    OverlayItem = addItem("OverlayItem", LangText(586));
    OverlayItem->setCheckable(true);
    // The states set here hold until the menu first opens; VideoCfgMenuPopup then works them out
    // from the current source.
    OverlayItem->setEnabled(false);
    FullScreenItem = addItem("FullScreenItem", LangText(413));
    FullScreenItem->setCheckable(true);
    FullScreenItem->setEnabled(false);
    Set4To3Item = addItem("Set4To3Item", LangText(1468));
    Set4To3Item->setCheckable(true);
    Set4To3Item->setChecked(ini.ReadBool(MenuSection, "Force43", true));
    // Hidden until UpdateVmrAspect finds a picture whose aspect is far enough from 4:3.
    Set4To3Item->setVisible(false);
    VideoCfgMenu->addSeparator();
    VideoSourceItem = addItem("VideoSourceItem", LangText(583, "..."));
    VideoFormatItem = addItem("VideoFormatItem", LangText(584, "..."));
    VideoDisplayItem = addItem("VideoDisplayItem", LangText(585, "..."));
    VideoDisplayItem->setEnabled(false);

    connect(VideoCfgMenu, &QMenu::aboutToShow, this, [this] { VideoCfgMenuPopup(); });
    // The items use triggered, which fires for the user's choice but not for setChecked, so
    // refreshing the marks in VideoCfgMenuPopup writes no settings.
    connect(OverlayItem, &QAction::triggered, this, [this](bool On) {
        WriteSetting("Overlay", On ? 1 : 0);
        if (IsSourceOpen()) SetSourceLive(true, false);
    });
    connect(FullScreenItem, &QAction::triggered, this, [this] { FullScreenItemClick(); });
    connect(Set4To3Item, &QAction::triggered, this, [this](bool On) { WriteSetting("Force43", On ? 1 : 0); });
    connect(VideoSourceItem, &QAction::triggered, this, [this] { ShowingErrors([this] { VideoSourceItemClick(); }); });
    connect(VideoFormatItem, &QAction::triggered, this, [this] { ShowingErrors([this] { VideoFormatItemClick(); }); });

    UsbCamPedalTimer = new QTimer(this);
    UsbCamPedalTimer->setObjectName("UsbCamPedalTimer");
    // The camera button is polled twice a second, so a press may take up to half a second to act.
    UsbCamPedalTimer->setInterval(500);
    connect(UsbCamPedalTimer, &QTimer::timeout, this, [this] { UsbCamPedalTimerTimer(); });
    UsbCamPedalTimer->start();
    // The form has to watch the whole application to see keys before the focused control does. Qt
    // drops the filter when the form is destroyed.
    qApp->installEventFilter(this);
}

void TVideoForm::VideoCfgMenuPopup()
{
    // Source -1 is frozen while the menu opens, and the two buttons are set to match.
    if (driverIndex_ == -1) {
        SetSourceLive(false, false);
        FreezeBtn->setChecked(true);
        LiveBtn->setChecked(false);
    }
    // The list is rebuilt at each opening, so devices plugged in or removed since then are taken
    // into account.
    VideoDriverMenu->clear();
    const TDvVideoServices services = host_.CameraServices();
    for (const TDriverMenuEntry& entry :
         VideoDriverMenuEntries(VideoDeviceEntries(services.Opener, host_.VideoDeviceFolder()))) {
        // Tested before the code is used: the separator's 0 would otherwise pass for the first
        // device.
        if (entry.Caption.empty()) {
            VideoDriverMenu->addSeparator();
            continue;
        }
        QAction* item = VideoDriverMenu->addAction(QString::fromStdString(entry.Caption));
        item->setCheckable(true);
        item->setChecked(entry.Code == driverIndex_);
        item->setData(entry.Code);
        // The code is copied into the handler because entry is gone once the loop ends.
        connect(item, &QAction::triggered, this, [this, code = entry.Code] { DriverMenuItemClick(code); });
    }
    ScaleImageItem->setChecked(stretch_);
    OverlayItem->setChecked(driverIndex_ == -1);
    // The same range as HasFullScreen in VideoFormKeys.cpp; the two have to be changed together.
    FullScreenItem->setEnabled(driverIndex_ >= -16 && driverIndex_ <= -2 && IsSourceOpen());
    const TVideoDialogItems items = VideoDialogItems(driverIndex_, dvVideo_ != nullptr);
    VideoSourceItem->setEnabled(items.Source);
    VideoFormatItem->setEnabled(items.Format);
    VideoDisplayItem->setEnabled(items.Display);
}

void TVideoForm::DriverMenuItemClick(int32_t Code)
{
    // Full screen is left while driverIndex_ and dvVideo_ still describe the old source, since
    // FullScreenItemClick uses them to choose between restoring the window and switching the
    // camera. With the new code already set, a window maximized for -7 could stay maximized.
    LeaveFullScreen();
    CloseSources();
    driverIndex_ = Code;
    StartSourceLive();
    SetSourceLive(LiveBtn->isChecked(), false);
}

void TVideoForm::VideoSourceItemClick()
{
    TCustomIniFile& ini = host_.VideoSettings();
    const std::optional<uint8_t> kind = CameraKindOfSource(driverIndex_);
    // Devices, Axis and the IP camera are tested before kind, so the last branch serves the
    // remaining codes that have a camera kind. A code with none opens no dialog.
    if (driverIndex_ >= 0) {
        if (dvVideo_) dvVideo_->ShowSourceProperties(this);
    } else if (driverIndex_ == AxisSource) {
        std::string axisHost = ini.ReadString(MenuSection, "AxisHost", "");
        TAxisVideoForm dialog(this);
        // Execute takes the stored host and changes the string in place; it is written back only
        // when the dialog is accepted.
        if (dialog.Execute(axisHost)) {
            ini.WriteString(MenuSection, "AxisHost", axisHost);
            ini.UpdateFile();
            StartSourceLive();
            SetSourceLive(LiveBtn->isChecked(), false);
        }
    } else if (driverIndex_ == IpCameraSource) {
        TIpVideoForm dialog(this);
        // The dialog works on the running camera, so without ipVideo_ it is not opened. The
        // address goes both to the camera and to the settings, which saves a restart.
        if (ipVideo_ != nullptr && dialog.Open(*ipVideo_)) {
            ipVideo_->SetUrl(dialog.Url());
            WriteIpVideoUrl(ini, dialog.Url());
            ini.UpdateFile();
        }
    } else if (kind) {
        const TDvVideoServices services = host_.CameraServices();
        std::vector<TVideoDeviceEntry> devices = VideoDeviceEntries(services.Opener, host_.VideoDeviceFolder());
        const auto joysticks = [this] { return host_.Joysticks(); };
        std::unique_ptr<DAzDvSrcSelForm> dialog;
        // Three sources have dialogs of their own, two of which also need the pedal mode and the
        // joystick list; the others share the base dialog.
        if (driverIndex_ == -14) dialog = std::make_unique<DAzDvSrcSelIrisForm>(this, ini, std::move(devices), host_.FootPedalMode(), joysticks);
        else if (driverIndex_ == -13) dialog = std::make_unique<DAzDvSrcSelDiagnoCamForm>(this, ini, std::move(devices), host_.FootPedalMode(), joysticks);
        else if (driverIndex_ == -12) dialog = std::make_unique<DAzDvSrcSelVistaCamIxForm>(this, ini, std::move(devices));
        else dialog = std::make_unique<DAzDvSrcSelForm>(this, ini, std::move(devices));
        dialog->Help = [this] { host_.ShowHelp(VideoFormHelpContext); };
        if (dialog->exec() == QDialog::Accepted) {
            OpenSource(VideoSourceNone);
            StartSourceLive();
            SetSourceLive(LiveBtn->isChecked(), false);
        }
    }
    // Done after any of the dialogs, because a restart may have left a different camera object
    // that does not know the panel's rectangle yet.
    if (dvVideo_ && !dvVideo_->FullScreen()) dvVideo_->SetVideoRect(stretch_, ImagePanel->rect());
}

void TVideoForm::VideoFormatItemClick()
{
    // Past this line dvVideo_ is set and can be used without a further test.
    if (!dvVideo_ || driverIndex_ == IpCameraSource || driverIndex_ == -5 || driverIndex_ == -3 || driverIndex_ == -1) return;
    if (driverIndex_ == FireWireDvSource) {
        // The capture here has no DV decoder whose resolution could be chosen.
        DAzDvFmtSelForm dialog(this);
        TCustomIniFile& ini = host_.VideoSettings();
        // The group returns null for a stored number that has no button, and then the dialog keeps
        // its own choice.
        if (QAbstractButton* choice = dialog.dvresolutiongrp->button(ini.ReadInteger(MenuSection, "DVFormat", 0))) choice->setChecked(true);
        dialog.dvresolutionBox->setEnabled(false);
        dialog.OKBtn->setEnabled(false);
        dialog.exec();
        return;
    }
    dvVideo_->ShowSourceProperties(this);
    if (!dvVideo_->FullScreen()) dvVideo_->SetVideoRect(stretch_, ImagePanel->rect());
}

}  // namespace orbenta
