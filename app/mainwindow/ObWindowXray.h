// The main window as host of the X-ray manager: the open patient, the roles, the foot-pedal
// handler the input form takes over while it is open, the storage's X-ray configuration and the
// workstation's session. Owns the run's X-ray manager.
#pragma once

#include <QMetaObject>

#include <memory>
#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "acquisition/ui/XrayHost.h"

namespace orbenta {

class TObAppCoreLinked;
class TObWindow;
class TXrayManager;

class TObWindowXray : public IXrayHost {
public:
    // PedalHandler is the window's handler slot: empty while the window's own handler is in use.
    TObWindowXray(TObWindow& Window, TObAppCoreLinked& Core, TFootPedalHandler& PedalHandler);
    // Shuts the X-ray modules down.
    ~TObWindowXray() override;

    TXrayManager& Manager() { return *manager_; }

    QWidget* MainWindow() override;
    // The link the window's components hand to every plug-in.
    IConfigLink* ModuleLink() override;
    const TProgramSettings& Settings() override;
    bool IsPatientOpen() override;
    TInformPatient OpenPatient() override;
    std::string PatientCaption() override;
    bool IsFunctionAllowed(int32_t FunctionNumber) override;
    TFootPedalHandler ExchangeFootPedalHandler(TFootPedalHandler Handler) override;
    void RestoreStayOnTop() override;
    void AutoReplicate() override;
    void ShowStatusText(const std::string& Text) override;
    IntfPtr<IO3DbMxSettingsConnection> DbXraySettings() override;
    ISessionData* Session() override;
    const TSharedImageSettings& ImageSettings() override;
    bool StoreNewPhoto(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Data, int32_t Kind,
                       const TCompressionSetting& Compression, bool SwitchStatusView) override;
    bool StoreHandedOverImage(const TConfigLinkImage& Image) override;
    HGLOBAL ReadImageFile(const std::string& FileName, TDateTime& Created, int32_t& Kind) override;
    bool SelectImportFile(HGLOBAL& Data, int32_t& Kind, TDateTime& Created) override;
    bool SelectImportImage(HGLOBAL& Dib, TDateTime& Created) override;
    TSaveLastImage* LastImageKeeper() override;
    bool AskImageDate(TDateTime& Date) override;
    void ClearImagesBeforeAcquire() override;
    void SendToXrayHelper(const std::string& Text) override;
    void ShowHelp(int32_t HelpContext) override;
    // The Tools menu's X-ray settings, once the events queued now have run.
    void OpenXraySettingsLater() override;
    // The CT page's view manager.
    TCtViewMgrBase* CtViewManager() override;
    // Scanner and video sources of the tooth chart: the window's own scan and video commands.
    bool ScanWithDefinition(const std::string& Name) override;
    void OpenScannerSource() override;
    void OpenVideoSource() override;
    // The input form's scanner entries: the program's profiles for the input form.
    std::vector<std::string> InputFormScanProfiles() override;
    bool StartInputFormScan(int32_t Index, TScanReceiver Receiver) override;
    std::vector<std::string> InputFormDriverSources() override;
    std::vector<std::string> InputFormDriverSourceModalities(int32_t Index) override;
    bool AcquireFromDriverSource(int32_t Index, QWidget* Form, IAcquisitionMgr* Mgr) override;
    void EndInputFormScans() override;
    // The tooth chart's patient dentition and the program's tooth numbering.
    bool PatientPrimaryDentition() override;
    void SetPatientDentition(bool Primary) override;
    void SetDefToothNumberMode(int32_t System) override;

private:
    // The driver of the stored still-image configuration at Index; none outside the list.
    IntfPtr<IDriver> DriverOfSource(int32_t Index, bool RaiseOnError);

    TObWindow& window_;
    TObAppCoreLinked& core_;
    TFootPedalHandler& pedalHandler_;
    std::unique_ptr<TXrayManager> manager_;
    QMetaObject::Connection clipboardWatch_;
};

}  // namespace orbenta
