// The X-ray input form: the modal acquisition window of the open patient for one input-form
// configuration. It drives the module manager (open, start and stop acquisitions) and receives the
// manager's callbacks as its one event sink. Its life cycle, the X-ray commands (F10 to F12), the
// acquire-state display with the ready-to-expose sound, the close question, the foot pedal, the
// check when the program is activated again and the posted requests are here.
//
// The form is created by the X-ray manager for a patient that is open, shown modally and deleted
// by the manager once it has closed. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/ui/XrayHost.h"
#include "platform/rtl/DateTime.h"

class QAction;
class QListWidget;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolBar;

namespace orbenta {

class TModManXRayDevicePanels;
class TMxXRayModuleManager;

// The private folder of the form's temporary images: $XDG_CACHE_HOME/Orbenta/informtemp.
std::string InformTempFolder();
// Empties Folder when it exists (it must be a folder of this user, not a link; it is made 0700),
// else creates it 0700. False when neither works.
bool PrepareInformTempFolder(const std::string& Folder);

class TInputFormMx : public QDialog, public IModuleManagerEvents {
public:
    // Opening modes.
    static constexpr int32_t omNormal = 0, omFromStatusView = 1, omFromTomoReference = 3;

    TInputFormMx(QWidget* Owner, bool SavingDisabled, TMxXRayModuleManager& Manager, int32_t OpeningMode,
                 IXrayHost& Host);
    ~TInputFormMx() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IModuleManagerEvents>(this, iid, obj);
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // Called by the X-ray manager once the form is destroyed.
    std::function<void()> OnDestroyed;
    // Set before the form is shown: the tooth positions to select.
    std::string PendingToothText;

    // ---- IModuleManagerEvents ----
    void FinishDeviceConfigEdit() override {}
    void InformDevicesChanged() override;
    void InstanceActivated(IXrayDeviceInstance* Instance) override;
    void InstanceChanged(IXrayDeviceInstance*) override {}
    void XrayStarted(IXrayDeviceInstance*) override {}
    void XrayFinished(IXrayDeviceInstance*) override {}
    void DeviceStateChanged(uint8_t Slot, IXrayDeviceInstance* Instance) override;
    void DeviceAppearanceChanged(uint8_t Slot, IXrayDeviceInstance* Instance) override;
    void DeviceCategoryChanged(TXrayDeviceCategory) override {}
    // Until delivered images are taken into the form, each one is kept as an entry of the
    // multi-image list (its block owned by the form) so that the form knows it holds unsaved images.
    void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) override;
    void RequestSaveImage(IXrayDeviceInstance*) override {}
    void CancelAutoSave(IXrayDeviceInstance*) override;
    void SetAutoSaveInterval(IXrayDeviceInstance*, int32_t Interval) override;
    void RequestXray(IXrayDeviceInstance*) override { XrayCommand(0); }
    bool ImportImageFile(HMXBLOCK&, int32_t&, TDateTime&) override { return false; }
    void DeviceDisplayNameChanged(IXrayDeviceInstance*) override {}
    void EnableInputForm(bool Enabled) override;
    void LoadLastSavedImages() override {}
    bool GetSelectedTeeth(TXrayDeviceCategory&, std::string&) override { return false; }
    bool GetImageSequence(std::string&, std::string&) override { return false; }

    // ---- commands ----
    // XrayMode 0 normal (F12), 1 multiple (F11), 2 quick (F10).
    void XrayCommand(uint8_t XrayMode);
    void CloseBtnClick();
    // The program was activated again.
    void ApplicationActivated();
    // The form's foot-pedal handler: bit 1 starts an X-ray.
    void FootPedal(uint32_t Bits);
    // Posted request: clears the multi-image list, then the normal X-ray command (runs once the
    // event loop is free again; the sender never waits).
    void PostClearAndXray();
    // The caption from the configuration and the patient.
    void UpdateCaption();

    int MultiImageCount() const;
    uint8_t LastAcquireState() const { return lastAcquireState_; }
    uint8_t XrayMode() const { return xrayMode_; }
    bool IsImageShown() const { return false; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildControls();
    void ApplyRoles();
    void ClearMultiImages();
    // The close question; true when the form may close.
    bool FormCloseQuery();
    void FormClose();
    bool ModuleStartedOrExposing() const;
    IXRayModule* Module() const;

    TMxXRayModuleManager& manager_;
    IXrayHost& host_;
    bool savingDisabled_;
    int32_t openingMode_;
    TDateTime openedAt_ = 0;
    bool creating_ = true;
    bool closed_ = false;
    uint8_t xrayMode_ = 0;
    uint8_t lastAcquireState_ = 0;
    bool exposureSound_ = false;
    TInformPatient patient_;
    TFootPedalHandler previousPedalHandler_;
    std::vector<HMXBLOCK> pendingImages_;  // the blocks of MultiImgLb's entries, in list order

    QMenuBar* mainMenu_ = nullptr;
    QToolBar* mainToolbar_ = nullptr;
    QAction* xrayNormalItem_ = nullptr;
    QAction* xrayNormalBtn_ = nullptr;
    QAction* simulationTriggerItem_ = nullptr;
    QAction* xraySep_ = nullptr;
    QAction* footpedalEnabledItem_ = nullptr;
    QWidget* toothStatusWnd_ = nullptr;
    QWidget* imagePanel_ = nullptr;
    QListWidget* multiImgLb_ = nullptr;
    QPlainTextEdit* imageNotes_ = nullptr;
    QPushButton* insertBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    TModManXRayDevicePanels* devicePanels_ = nullptr;
    QTimer* autoSaveTimer_ = nullptr;
};

}  // namespace orbenta
