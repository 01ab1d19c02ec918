// The one object through which the program reaches X-ray acquisition: it starts and stops the
// X-ray modules (module descriptions, module manager, the workstation's configuration), opens the
// X-ray input form modally for the open patient, knows whether one is open and hands requests to
// it, and tells the modules when the patient changes. One lives for the program run, owned by the
// main window. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IXrayHost;
class TInputFormMx;
struct TConfigLinkImage;
class TMxModulesCache;
class TMxXRayModuleManager;

class TXrayManager {
public:
    explicit TXrayManager(IXrayHost& Host);
    ~TXrayManager();
    TXrayManager(const TXrayManager&) = delete;
    TXrayManager& operator=(const TXrayManager&) = delete;

    // Opens the form for configuration InformIndex (a negative one selects 0) and opening mode
    // Mode, and returns once it has closed. With a form open it is only brought to the front;
    // without an open patient nothing happens. The tooth positions to select may be given.
    void ShowInputForm(int32_t Mode, int32_t InformIndex, const std::string& PendingToothText = {});
    bool HasInputForm() const { return inputForm_ != nullptr; }
    // Told true when the input form shows and false when it is let go.
    std::function<void(bool Open)> OnInputFormState;
    TInputFormMx* InputForm() const { return inputForm_; }

    // Program start, once the database is open: module descriptions of the module folder
    // (MxDriverPath), then the X-ray configuration of this workstation.
    void Initialize();
    // Shuts the X-ray modules down.
    void Finalize();
    // The program was activated: the open form checks its running acquisition.
    void ApplicationActivated();
    // The user session changed while the form is open: X-ray commands are refused until it closes.
    void SessionChanged();
    // Patient data changed: the open form takes the new caption.
    void NotifyInputForm();
    // Each module that an enabled configuration names is told once; a module's failure is
    // shown and the walk goes on.
    void BroadcastPatientClosed();
    void BroadcastPatientOpened();
    // Configuration Index (0 to 3) is configured; false before Initialize.
    bool IsInformAvailable(int32_t Index) const;
    // The configuration's caption; before Initialize text 206.
    std::string GetInformCaption(int32_t Index) const;

    // An image handed over by a CT driver or another program: the open form takes it as a
    // delivered image; without a form it is stored for the open patient. False when it is not
    // taken.
    bool SaveImage(const TConfigLinkImage& Image);
    // The open form appends the image (taken over when true; Format 1 an image file, 2 a DIB)
    // to its multi-image list; false without a form.
    bool AddImageToInputForm(HGLOBAL& Block, int32_t Format, const std::string& ToothPosition, TDateTime Date);
    // The open form enables its paste commands as the clipboard now says.
    void UpdateInputForm();
    // The NewTom import the command line asks for (Location may be empty): the open form imports,
    // else a form opens with configuration 0 and imports when it shows. The request ends with it.
    void RunNntImport(const std::string& Location);
    // Hands a pending NewTom import to the open form, which then imports.
    void HandleNntImport();
    // The open form starts (or stops) importing the 2D images of the CT device with that CT
    // identifier as they come; nothing without a form.
    void StartAuto2DImport(const std::string& DeviceID);
    void StopAuto2DImport();

    // The module manager; nullptr before Initialize.
    TMxXRayModuleManager* ModuleManager() const { return moduleManager_.get(); }

    // The X-ray configuration kept in the database (Tools > X-ray settings): the modules are shut
    // down, the hardware dialog edits the configuration (errors shown), and the manager starts
    // again on what is stored. False, doing nothing, when the storage keeps no configuration.
    bool RunDbConfigurationDialog();
    // The X-ray configuration of storages that keep none in the database (Tools > X-ray settings):
    // the device and profile dialog for the module folder (MxDriverPath); UpdateXrayButtons runs
    // once it has applied and saved a changed configuration.
    void RunFileConfigurationDialog(const std::function<void()>& UpdateXrayButtons);
    // A profile's test from that dialog: the input form on Manager (the dialog's working copy),
    // saving disabled, shown modally.
    void ShowTestForm(TMxXRayModuleManager& Manager);
    // A device combination's Properties from the hardware dialog: the input form on Manager (the
    // combination's), saving disabled, in its settings mode, shown modally.
    void ShowSettingsForm(TMxXRayModuleManager& Manager);

private:
    void Broadcast(bool Opened);
    // Shows the form modally on Manager and returns once it has closed and is gone.
    void RunForm(TMxXRayModuleManager& Manager, int32_t Mode, bool SavingDisabled, const std::string& PendingToothText,
                 bool SettingsMode = false);
    // The form is gone.
    void InputFormClosed();

    IXrayHost& host_;
    std::unique_ptr<TMxModulesCache> cache_;
    std::unique_ptr<TMxXRayModuleManager> moduleManager_;
    TInputFormMx* inputForm_ = nullptr;
    std::string nntImportFile_;
    bool nntImportPending_ = false;
};

}  // namespace orbenta
