// What reaches the main window from outside and from its own start-up, as the window serves it: a
// second start's command line, link texts, the deferred start-up, the automation object on the
// session bus, the Return command and the wake-up. The rules are in CommandLineMessages.h,
// WindowModes.h and app/automation; this class applies them to the window. Main thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/automation/Ob3Server.h"
#include "app/mainwindow/CommandLineMessages.h"
#include "app/mainwindow/WindowModes.h"
#include "links/channels/ClipboardLink.h"
#include "links/channels/DdeLink.h"
#include "links/channels/XoPosServer.h"

class QDBusConnection;

namespace orbenta {

class TAboutBox;
class TObWindow;

class TObWindowMessages : public ICommandLineHost,
                          public IDeferredStartUpHost,
                          public IBackItemHost,
                          public IWakeUpHost {
public:
    explicit TObWindowMessages(TObWindow& Window);
    ~TObWindowMessages() override;

    // The instance this window serves: its number names the link-ready flag and the bus name;
    // LinkReadyChanged tells the single-instance channel, which answers other programs' queries.
    void SetInstance(int64_t InstanceNumber, std::function<void(bool Ready)> LinkReadyChanged);
    // Registers the automation object on the session bus when there is one; without one the
    // program goes on without automation (logged once).
    void StartAutomation();
    // The same on a given bus.
    void StartAutomation(const QDBusConnection& Bus);
    TOb3Server* AutomationServer() const { return server_.get(); }
    TDdeLink* CommandLink() const { return dde_.get(); }
    TXoPosService* XoPos() const { return xopos_.get(); }
    TClipboardLink* ClipboardLink() const { return clipboard_.get(); }
    // Whether the clipboard link is switched on (ClipboardLink): only then does anything of a
    // link go on the clipboard.
    static bool IsClipboardLinkOn();

    void DeferredStartUp();
    // The start-up's clinic choice is done (or none will be made): the program's own parameters
    // run (unless the start-up left them to the patient list), then the command lines handed over
    // meanwhile, in arrival order.
    void StartupClinicChosen();
    // A second start's arguments: logged at once; run once the start-up has chosen its clinic (a
    // patient opened before would open without the user's roles and be closed by that choice).
    void CommandLineArrived(std::vector<std::string> Arguments);
    bool IsReadyForLink() const { return inbox_.IsReady(); }
    // Another program's copied data; a link text among it is handled as the inbox's rules say.
    void CopyDataArrived(uint64_t Kind, const std::string& Data);
    // A remote-control command (RemoteCommandOf): logged and run; other item IDs do nothing.
    void RemoteCommandArrived(uint16_t ItemId, uint16_t ControlValue);

    void BackItemClick();
    // The window the Back button returns to: held once a link command or the automation object
    // gave one.
    bool HasReturnWindow() const { return returnWindowHeld_; }
    void SetReturnWindow(uint64_t Window);
    void TakeForegroundAsReturnWindow();
    void WakeUp(int32_t Mode, int32_t ViewMode, bool Show, bool CenterCursor);

    // ICommandLineHost
    bool IsPatientOpen() const override;
    void ShowError(const std::string& Text) override;
    bool HandleCommandLineLinkInfo(const std::string& Text) override;
    void RunNntImport(const std::string& Location) override;
    bool HasVddsLink() const override;
    void HandleVddsParameter(const std::string& Parameter) override;
    void ImportTransportPackage(const std::string& FileName) override;
    bool IsImportableImageFile(const std::string& FileName) const override;
    bool IsImportFormShowing() const override;
    void RunImportForm(const std::string& Folder, const std::string& FileName) override;

    // IDeferredStartUpHost
    void Repaint() override;
    void SuspendToolBarLayout() override;
    void ResumeToolBarLayout() override;
    void RequestStage(uint8_t Stage) override;
    uint8_t Stage() const override;
    void SetDentDbButtons() override;
    bool IsMinimized() const override;
    bool HasProgramParameters() const override;
    void ShowAboutBoxSplash() override;
    void BindPedalSignal() override {}
    // The link channels of the deferred start-up: the command link on the session bus and the
    // clipboard link when switched on.
    void StartDdeServer() override;
    void EnableSysTimer() override;
    void SetLinkReady() override;
    void FinishInterruptedMerge() override;
    bool IsLinkedMode() const override;
    bool AutoOpenPatientList() const override;
    bool IsSelectPatItemEnabled() const override;
    void PostSelectPatient() override;
    void ProcessProgramParameters() override;

    // IBackItemHost
    void CloseMainWindow() override;
    void ClosePatient(bool EndFullAccess) override;
    void Minimize() override;
    void SendToBack() override;

    // IWakeUpHost
    QWidget* MainWindow() override;
    int32_t WindowMode() const override;
    void SetWindowMode(int32_t Mode, bool ApplyPlacement) override;
    int32_t ViewMode() const override;
    void SelectStatusView(int32_t ViewMode) override;
    std::vector<QWidget*> FormsToFront() override { return {}; }

private:
    class TAutomationHost;
    class TCommandLinkHost;
    class TXoPosHost;

    TObWindow& window_;
    TLinkTextInbox inbox_;
    std::unique_ptr<TAutomationHost> automationHost_;
    std::unique_ptr<TOb3Server> server_;
    // The bus the automation object holds the instance's name on; the other objects go there too.
    std::unique_ptr<QDBusConnection> bus_;
    std::unique_ptr<TCommandLinkHost> commandLinkHost_;
    std::unique_ptr<TDdeLink> dde_;
    std::unique_ptr<TXoPosHost> xoposHost_;
    std::unique_ptr<TXoPosService> xopos_;
    std::unique_ptr<TClipboardLink> clipboard_;
    int64_t instanceNumber_ = 0;
    std::function<void(bool)> linkReadyChanged_;
    // The start-up's own parameters are due once the start clinic is chosen.
    bool parametersDue_ = false;
    THandedOverCommandLines commandLines_{*this};
    TPreviousTask previousTask_;
    bool returnWindowHeld_ = false;
    QPointer<TAboutBox> splash_;
};

}  // namespace orbenta
