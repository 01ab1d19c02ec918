#include "app/mainwindow/ObWindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "app/core/CoreStages.h"
#include "app/core/ProgramEntry.h"
#include "app/core/StartupGlobals.h"
#include "app/help/AboutBox.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/VideoFormWindow.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowCommandHosts.h"
#include "app/mainwindow/ObWindowLinks.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/ToolBarFlowPanel.h"
#include "imaging/dib/DibUtils.h"
#include "app/mainwindow/WindowCommands.h"
#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingStores.h"
#include "foundation/system/GlobalData.h"
#include "foundation/ui/FormPlacementUi.h"
#include "foundation/util/LogCategories.h"
#include "links/command/LinkCommand.h"
#include "viewer/lists/O3PhotoLb.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Whether a session bus can be reached without starting one: its address is given, or the
// user's run-time folder holds the bus socket that the session manager starts.
bool HasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    std::error_code ec;
    return !runtime.isEmpty() && std::filesystem::exists((runtime + "/bus").toStdString(), ec);
}

}  // namespace

// What the automation object asks of the window. Its client leaving ends the program, as a
// client's terminate request does: no question is asked of a user who did not ask to close.
class TObWindowMessages::TAutomationHost : public IOb3ServerHost {
public:
    explicit TAutomationHost(TObWindowMessages& Messages) : messages_(Messages), window_(Messages.window_) {}

    bool IsLinkedMode() const override { return Gd && Gd->LinkedMode; }
    void SetLinkedMode() override
    {
        if (Gd) Gd->LinkedMode = true;
    }
    bool IsReadyForLink() const override { return messages_.IsReadyForLink(); }
    // Nothing of a link goes on the clipboard while its link is off.
    bool ForwardLinkCmdToClipboard() const override
    {
        return MainSettings().ForwardLinkCmdToClipboard && IsClipboardLinkOn();
    }
    // The bus carries UTF-8; the dispatcher reads the ANSI code page. A refused text answers -1
    // with the reason, so that the client knows that nothing was done and may send it again.
    int32_t ExecuteLinkCommand(const std::string& Cmd, std::string& ResultText) override
    {
        int32_t result = 0;
        if (!window_.ExecuteLinkCommand(Utf8ToAnsi(Cmd), true, result, ResultText)) return -1;
        return result;
    }
    void PutLinkTextOnClipboard(const std::string& Text) override
    {
        QGuiApplication::clipboard()->setText(QString::fromStdString(Text));
    }
    // While the X-ray input form is open its patient stays, as for a link's closepat.
    bool ClosePatient(bool EndFullAccess) override
    {
        if (window_.Components().Xray().Manager().HasInputForm()) {
            LogLink("TOb3Server.ClosePatient refused while the open patient is in use", llInfo);
            return false;
        }
        return window_.ClosePatient(EndFullAccess);
    }
    // Other programs' windows cannot be looked at here: without a given window none is known, and
    // the show command is the maximised default.
    void RestorePreviousTask(uint64_t Window) override { messages_.SetReturnWindow(Window); }
    void PostTerminateRequest() override { window_.PostTerminateRequest(); }
    void SetAdminLinkCfgFile(const std::string& FileName) override { window_.SetAdminLinkCfgFile(FileName); }
    // Called from the bus's own handler: the window closes once that has returned.
    void CloseMainWindow() override
    {
        TObWindow* window = &window_;
        QMetaObject::invokeMethod(
            window,
            [window] {
                if (window->IsClosing()) return;
                if (Gd) Gd->ForcedClose = true;
                window->close();
            },
            Qt::QueuedConnection);
    }

private:
    TObWindowMessages& messages_;
    TObWindow& window_;
};

// What the command link on the session bus asks of the window.
class TObWindowMessages::TCommandLinkHost : public IDdeLinkHost {
public:
    explicit TCommandLinkHost(TObWindowMessages& Messages) : messages_(Messages), window_(Messages.window_) {}

    // The bus carries UTF-8; the dispatcher reads the ANSI code page.
    bool ExecuteLinkCommand(const std::string& Text, int32_t& Result, std::string& Answer) override
    {
        return window_.ExecuteLinkCommand(Utf8ToAnsi(Text), true, Result, Answer);
    }
    void PostQuit() override { window_.PostTerminateRequest(); }
    // The input form of this version takes no helper texts: the text is only logged.
    bool PostToXrayInputForm(const std::string& Text) override
    {
        if (!window_.Components().Xray().Manager().HasInputForm()) return false;
        LogDevice("The X-ray input form takes no helper texts in this version: " + Text, llInfo);
        return false;
    }
    // Run as a clipboard text is, once the bus's call has returned; an attached automation
    // client owns the link then.
    void PostLinkText(const std::string& Text) override
    {
        TObWindowMessages* messages = &messages_;
        QMetaObject::invokeMethod(
            &window_,
            [messages, Text] {
                messages->inbox_.PostedLinkText(Text, messages->server_ && messages->server_->IsClientAttached());
            },
            Qt::QueuedConnection);
    }
    void TakeForegroundAsReturnWindow() override { messages_.TakeForegroundAsReturnWindow(); }
    bool IsLinkTraceOn() const override { return window_.links_->IsLinkTraceOn(); }
    void AddLinkTrace(const std::string& Text) override { window_.links_->AddLinkTrace(Text); }

private:
    TObWindowMessages& messages_;
    TObWindow& window_;
};

// What the remote control of an outside control program does with the window and its video window.
// Its video requests act only as far as the current role may use the video.
class TObWindowMessages::TXoPosHost : public IXoPosHost {
public:
    TXoPosHost(TObWindow& Window, TObAppCoreLinked& Core) : window_(Window), core_(Core) {}

    bool IsVideoInputOpen() const override { return TVideoForm::Instance() != nullptr; }
    bool IsXrayInputOpen() const override { return window_.Components().Xray().Manager().HasInputForm(); }
    bool IsPatientOpen() const override { return window_.IsPatientOpen(); }
    void VideoLiveFreeze() override
    {
        if (TVideoForm* form = VideoFormForOutsideRequest(core_)) form->ToggleLiveFreeze();
    }
    void VideoSave() override
    {
        if (TVideoForm* form = VideoFormForOutsideRequest(core_)) form->SaveFrames();
    }
    void AddContrast(double Step) override { window_.AddContrast(Step); }
    void CloseImage() override { window_.CloseCurrentImage(); }
    void VideoEnabled(bool Enabled) override
    {
        if (!Enabled) CloseVideoForm();
        else if (window_.isEnabled() && QApplication::activeModalWidget() == nullptr && OutsideVideoRequestAllowed(core_))
            window_.Components().Commands().OpenVideoForm();
    }
    void ToFront() override { window_.PostWakeUp(); }
    void OpenImageAt(int32_t Offset) override
    {
        TO3PhotoListBox* list = window_.CurrentPhotoList();
        if (list == nullptr) return;
        if (Offset < 0) {
            window_.OpenPreviousPhoto();
        } else if (list->ItemIndex() < 0) {
            if (list->Count() > 0) window_.OpenPhoto(0, true, false, false);
        } else {
            window_.OpenNextPhoto();
        }
    }

private:
    TObWindow& window_;
    TObAppCoreLinked& core_;
};

TObWindowMessages::TObWindowMessages(TObWindow& Window)
    : window_(Window),
      // Copied data runs as a clipboard text does, line by line, answered on the clipboard.
      inbox_([&Window](const std::string& Text) { Window.HandleLinkTextLines(Text); }),
      automationHost_(std::make_unique<TAutomationHost>(*this)),
      commandLinkHost_(std::make_unique<TCommandLinkHost>(*this)),
      xoposHost_(std::make_unique<TXoPosHost>(Window, Window.core_))
{
}

TObWindowMessages::~TObWindowMessages()
{
    clipboard_.reset();
    xopos_.reset();
    dde_.reset();
    server_.reset();
    if (inbox_.IsReady() && linkReadyChanged_) linkReadyChanged_(false);
}

void TObWindowMessages::SetInstance(int64_t InstanceNumber, std::function<void(bool Ready)> LinkReadyChanged)
{
    instanceNumber_ = InstanceNumber;
    linkReadyChanged_ = std::move(LinkReadyChanged);
}

void TObWindowMessages::StartAutomation()
{
    // Without a bus the program does not start one: connecting would launch a bus of its own.
    if (!HasSessionBus()) {
        LogLink("Automation server not started: no session bus", llInfo);
        return;
    }
    StartAutomation(QDBusConnection::sessionBus());
}

void TObWindowMessages::StartAutomation(const QDBusConnection& Bus)
{
    server_ = std::make_unique<TOb3Server>(*automationHost_);
    if (!server_->Register(Bus, instanceNumber_)) {
        server_.reset();
        return;
    }
    // Requests for the practice program's administration go to the attached client.
    window_.Services().AutomationRequest = [this](const std::string& Text) {
        if (!server_ || !server_->IsClientAttached()) return false;
        server_->FireRequest(Text);
        return true;
    };
    bus_ = std::make_unique<QDBusConnection>(Bus);
    // The remote control is there from the start, as its objects may be made at any time.
    xopos_ = std::make_unique<TXoPosService>(*xoposHost_);
    if (!xopos_->Register(*bus_)) {
        xopos_.reset();
        return;
    }
    window_.Services().PatientStateChanged = [this](bool Open) {
        if (xopos_) xopos_->SendXoPosPatientState(Open);
    };
    window_.Services().VideoInputStateChanged = [this](bool Open) {
        if (xopos_) xopos_->SendXoPosVideoInputState(Open);
    };
    window_.Components().Xray().Manager().OnInputFormState = [this](bool Open) {
        if (xopos_) xopos_->SendXoPosXrayInputState(Open);
    };
}

bool TObWindowMessages::IsClipboardLinkOn() { return MainSettings().ClipboardLink; }

void TObWindowMessages::StartDdeServer()
{
    if (bus_ && !dde_) {
        TDdeLinkSettings settings;
        settings.CdrEmulation = MainSettings().CdrEmulation;
        settings.Use2WayLink = MainSettings().Use2WayLink;
        settings.TwoWayLinkService = MainSettings().TwoWayLinkService;
        dde_ = std::make_unique<TDdeLink>(*commandLinkHost_, settings);
        if (dde_->DdeInit(*bus_)) {
            window_.Services().CommandLinkRequest = [this](const std::string& Text) {
                if (!dde_ || !dde_->DdeLinkActive()) return false;
                dde_->DdeSendToAdmin(Text);
                return true;
            };
        } else {
            dde_.reset();
        }
    }
    if (!IsClipboardLinkOn() || clipboard_) return;
    TClipboardLink::THooks hooks;
    hooks.IsAutomationClientAttached = [this] { return server_ && server_->IsClientAttached(); };
    // The clipboard holds Unicode text; the dispatcher reads the ANSI code page.
    hooks.HandleClipboardLinkInfo = [this](const std::string& Text) { window_.HandleLinkTextLines(Utf8ToAnsi(Text)); };
    clipboard_ = std::make_unique<TClipboardLink>(*QGuiApplication::clipboard(), std::move(hooks));
    clipboard_->InitClipboardLink();
    clipboard_->ClipIfInit();
}

void TObWindowMessages::FinishInterruptedMerge() { window_.links_->FinishInterruptedMerge(); }

void TObWindowMessages::DeferredStartUp()
{
    RunDeferredStartUp(*this, inbox_);
    // The splash showed while the database opened; what follows may ask the user.
    if (splash_) splash_->close();
    window_.ready_ = Stage() >= StageDbOpen;
    if (window_.ready_) {
        LogGeneral("Main window ready", llInfo);
        return;
    }
    LogGeneral("The database could not be opened; the window stays without database commands.", llInfo);
    // No start clinic will be chosen.
    StartupClinicChosen();
}

void TObWindowMessages::StartupClinicChosen()
{
    if (parametersDue_) {
        parametersDue_ = false;
        window_.ProcessProgramParameters();
    }
    commandLines_.Open();
}

void TObWindowMessages::CommandLineArrived(std::vector<std::string> Arguments)
{
    commandLines_.Arrived(std::move(Arguments));
}

void TObWindowMessages::BackItemClick()
{
    orbenta::BackItemClick(MainSettings().BackButtonBehaviour, MainSettings().CloseBtnAlsoClosePatient,
                           GdCommonSettings && GdCommonSettings->eam, *this);
}

// Other programs' windows cannot be looked at here: without a given window none is known, and the
// show command is the maximised default.
void TObWindowMessages::SetReturnWindow(uint64_t Window)
{
    previousTask_ = orbenta::RestorePreviousTask(
        Window, [] { return uint64_t{0}; }, [](uint64_t) { return std::optional<int32_t>(); });
    returnWindowHeld_ = true;
}

void TObWindowMessages::TakeForegroundAsReturnWindow()
{
    previousTask_ = TPreviousTask{0, ShowCmdMaximized};
    returnWindowHeld_ = true;
}

void TObWindowMessages::WakeUp(int32_t Mode, int32_t ViewMode, bool Show, bool CenterCursor)
{
    if (!Gd) return;
    orbenta::WakeUp(*this, Gd->WindowPlacements, Mode, ViewMode, Show, CenterCursor, MainSettings().StartMaximized);
}

bool TObWindowMessages::IsPatientOpen() const { return window_.IsPatientOpen(); }

bool TObWindowMessages::HasVddsLink() const { return VddsLink != nullptr; }

// The command file of a practice program's VDDS-media command.
void TObWindowMessages::HandleVddsParameter(const std::string& Parameter) { VddsLink->ExecuteTransferFile(Parameter); }

void TObWindowMessages::ShowError(const std::string& Text)
{
    AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

// The file's link command runs; true when the file held one.
bool TObWindowMessages::HandleCommandLineLinkInfo(const std::string& Text)
{
    const std::optional<std::string> command = LinkParamFileToCommand(Text);
    if (!command) return false;
    LogLink("Command line linkinfo found", llInfo);
    window_.HandleLinkTextLines(*command);
    return true;
}

void TObWindowMessages::RunNntImport(const std::string& Location)
{
    window_.Components().Xray().Manager().RunNntImport(Location);
}

void TObWindowMessages::ImportTransportPackage(const std::string& FileName)
{
    window_.ImportTransportPackageFile(FileName);
}

bool TObWindowMessages::IsImportableImageFile(const std::string& FileName) const
{
    std::error_code error;
    return IsImportableImageExt(AnsiLowerCase(ExtractFileExt(FileName))) &&
           std::filesystem::is_regular_file(FileName, error);
}

bool TObWindowMessages::IsImportFormShowing() const { return window_.IsImportFormShowing(); }

void TObWindowMessages::RunImportForm(const std::string& Folder, const std::string& FileName)
{
    window_.RunImportForm(Folder, FileName);
}

void TObWindowMessages::Repaint() { window_.update(); }

void TObWindowMessages::SuspendToolBarLayout() { window_.toolBarPanel_->setUpdatesEnabled(false); }

void TObWindowMessages::ResumeToolBarLayout()
{
    window_.toolBarPanel_->setUpdatesEnabled(true);
    window_.toolBarPanel_->LayoutToolBars();
}

void TObWindowMessages::RequestStage(uint8_t Stage) { window_.core_.RequestStage(Stage); }

uint8_t TObWindowMessages::Stage() const { return window_.core_.GetStage(); }

// The database commands stay off, as the window was made.
void TObWindowMessages::SetDentDbButtons() { window_.UpdateCommandStates(ckAll); }

bool TObWindowMessages::IsMinimized() const { return window_.isMinimized(); }

bool TObWindowMessages::HasProgramParameters() const { return QCoreApplication::arguments().size() > 1; }

void TObWindowMessages::ShowAboutBoxSplash()
{
    const std::unique_ptr<TObVersionStrings> version = window_.core_.GetVersionStrings();
    if (!version) return;
    auto* box = new TAboutBox(*version, &window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->NonModal = true;
    box->show();
    splash_ = box;
}

void TObWindowMessages::EnableSysTimer() { window_.sysTimer_->start(); }

void TObWindowMessages::SetLinkReady()
{
    LogGeneral("Link-Atom " + LinkAtomName(instanceNumber_) + " created", llInfo);
    if (linkReadyChanged_) linkReadyChanged_(true);
}

bool TObWindowMessages::IsLinkedMode() const { return Gd && Gd->LinkedMode; }

bool TObWindowMessages::AutoOpenPatientList() const { return MainSettings().AutoOpenPatientList; }

bool TObWindowMessages::IsSelectPatItemEnabled() const
{
    const QAction* item = window_.findChild<QAction*>("SelectPatItem");
    return item != nullptr && item->isEnabled();
}

void TObWindowMessages::PostSelectPatient()
{
    TObWindow* window = &window_;
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (QAction* item = window->findChild<QAction*>("SelectPatItem")) item->trigger();
        },
        Qt::QueuedConnection);
}

// The start clinic is chosen after the start-up; the parameters follow it (StartupClinicChosen).
void TObWindowMessages::ProcessProgramParameters() { parametersDue_ = true; }

void TObWindowMessages::CloseMainWindow() { window_.close(); }

void TObWindowMessages::ClosePatient(bool EndFullAccess) { window_.ClosePatient(EndFullAccess); }

void TObWindowMessages::Minimize() { window_.showMinimized(); }

void TObWindowMessages::SendToBack() { window_.lower(); }

QWidget* TObWindowMessages::MainWindow() { return &window_; }

int32_t TObWindowMessages::WindowMode() const { return Gd ? Gd->WindowMode : NormalWindowMode; }

void TObWindowMessages::SetWindowMode(int32_t Mode, bool ApplyPlacement) { window_.SetWindowMode(Mode, ApplyPlacement); }

int32_t TObWindowMessages::ViewMode() const { return window_.notebook_->currentIndex(); }

void TObWindowMessages::SelectStatusView(int32_t ViewMode)
{
    window_.notebook_->setCurrentIndex(std::clamp(ViewMode, 0, window_.notebook_->count() - 1));
}


void TObWindowMessages::CopyDataArrived(uint64_t Kind, const std::string& Data)
{
    inbox_.CopyData(Kind, Data.data(), Data.size());
}

void TObWindowMessages::RemoteCommandArrived(uint16_t ItemId, uint16_t ControlValue)
{
    const std::optional<TRemoteCommand> command = RemoteCommandOf(ItemId);
    if (!command) return;
    LogGeneral(RemoteCommandLogLine(ItemId, *command), llInfo);
    switch (command->Action) {
        case TRemoteAction::OpenVideo:
            if (window_.isEnabled() && QApplication::activeModalWidget() == nullptr && OutsideVideoRequestAllowed(window_.core_))
                window_.Components().Commands().OpenVideoForm();
            break;
        case TRemoteAction::XrayAcquisition: {
            TMxXRayModuleManager* modules = window_.Components().Xray().Manager().ModuleManager();
            if (modules == nullptr) break;
            const int index = modules->IsInformConfigured(ControlValue) ? ControlValue : modules->ReadDefaultInformIndex();
            // The menu item's own command: its rights and enabled state apply as to a click.
            if (QAction* item = window_.findChild<QAction*>("Acquire" + QString::number(index + 1) + "Item"))
                item->trigger();
            break;
        }
        case TRemoteAction::CloseVideo: CloseVideoForm(); break;
        // The other video commands act on the open video window only.
        case TRemoteAction::VideoLiveFreeze:
            if (TVideoForm* form = VideoFormForOutsideRequest(window_.core_)) form->ToggleLiveFreeze();
            break;
        case TRemoteAction::VideoSave:
            if (TVideoForm* form = VideoFormForOutsideRequest(window_.core_)) form->SaveFrames();
            break;
        case TRemoteAction::VideoLive:
            if (TVideoForm* form = VideoFormForOutsideRequest(window_.core_)) form->SetLive();
            break;
        case TRemoteAction::VideoFreeze:
            if (TVideoForm* form = VideoFormForOutsideRequest(window_.core_)) form->Freeze();
            break;
    }
}

void TObWindow::PostCopyData(uint64_t Kind, std::string Data)
{
    QMetaObject::invokeMethod(
        this, [this, Kind, Data = std::move(Data)] { messages_->CopyDataArrived(Kind, Data); }, Qt::QueuedConnection);
}

void TObWindow::PostRemoteCommand(uint16_t ItemId, uint16_t ControlValue)
{
    QMetaObject::invokeMethod(
        this, [this, ItemId, ControlValue] { messages_->RemoteCommandArrived(ItemId, ControlValue); },
        Qt::QueuedConnection);
}

void TObWindow::PostCommandLine(std::vector<std::string> Arguments)
{
    QMetaObject::invokeMethod(
        this, [this, Arguments = std::move(Arguments)] { messages_->CommandLineArrived(Arguments); },
        Qt::QueuedConnection);
}

void TObWindow::SetInstance(int64_t InstanceNumber, std::function<void(bool Ready)> LinkReadyChanged)
{
    messages_->SetInstance(InstanceNumber, std::move(LinkReadyChanged));
}

void TObWindow::StartAutomation() { messages_->StartAutomation(); }

bool TObWindow::IsReadyForLink() const { return messages_->IsReadyForLink(); }

void TObWindow::SetAdminLinkCfgFile(const std::string& FileName)
{
    if (!GdSettings) return;
    GdSettings->AdminLinkCfgFile = FileName;
    if (ObSettingsMgr == nullptr) return;
    try {
        TSettingStores stores(*ObSettingsMgr);
        WriteProgramSettingKey("AdminLinkCfgFile", *GdSettings, stores);
        stores.Commit();
    } catch (const std::exception& e) {
        LogLink(std::string("The admin link configuration could not be stored: ") + e.what(), llWarning);
    }
}

bool TObWindow::HasReturnWindow() const { return messages_->HasReturnWindow(); }

void TObWindow::SetReturnWindow(uint64_t Window) { messages_->SetReturnWindow(Window); }

void TObWindow::TakeForegroundAsReturnWindow() { messages_->TakeForegroundAsReturnWindow(); }

void TObWindow::WakeUp(int32_t Mode, int32_t ViewMode, bool Show, bool CenterCursor)
{
    messages_->WakeUp(Mode, ViewMode, Show, CenterCursor);
}

// The bookkeeping of moves and sizes goes on: the normal placement follows the window there.
void TObWindow::SwitchMonitorItemClick()
{
    const std::optional<TMonitorMove> move = NextMonitorMove(CurrentMonitorLayout(), MonitorIndexOf(screen()));
    if (!move) return;
    const TRect& bounds = move->Bounds;
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    setGeometry(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    setWindowState(windowState() | Qt::WindowMaximized);
    LogGeneral(MonitorMoveLogLine(*move), llInfo);
}

}  // namespace orbenta
