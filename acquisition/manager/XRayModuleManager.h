// The host of the program's X-ray sensor modules: the created modules, the four input-form
// configurations with their bindings to the loaded modules, the configuration selected for the X-ray
// input form and its module, the device command buffer and the 100 ms timer that polls the modules
// and drives the buffer. Modules reach it as IMxXRayModuleManager; their events go on to the one
// registered IModuleManagerEvents sink, the input form. It decides when modules are opened and
// devices started and stopped, and drives the modules at program start and end.
//
// One manager lives for the whole run, created after the module cache; the configuration dialog
// works on a copy (Assign). Like every host object a module reaches it is not reference counted.
// Main thread only: the timer is a QTimer of the thread that creates the manager.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/commands/DeviceCommandController.h"
#include "acquisition/config/InformConfigRunTime.h"
#include "acquisition/config/StoredBinding.h"
#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/simulation/SimulationSource.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObMemIniFile.h"

class QTimer;

namespace orbenta {

struct TProgramSettings;

class TMxXRayModuleManager : public IMxXRayModuleManager,
                                   public ICtRecordingImport,
                                   public IDeviceCommandHost,
                                   public IMxModuleRegistry {
public:
    static constexpr int InformCount = 4;
    static constexpr int TimerInterval = 100;  // milliseconds

    // Settings: the program settings the manager and its command buffer read (may be nullptr:
    // the defaults). The timer runs from here on.
    explicit TMxXRayModuleManager(const TProgramSettings* Settings = nullptr);
    ~TMxXRayModuleManager() override;
    TMxXRayModuleManager(const TMxXRayModuleManager&) = delete;
    TMxXRayModuleManager& operator=(const TMxXRayModuleManager&) = delete;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IMxXRayModuleManager, ICtRecordingImport>(this, iid, obj);
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // ---- IMxXRayModuleManager ----
    bool ImportImageFile(HMXBLOCK& Image, int32_t& Format, TDateTime& Date) override;
    void DeviceStateChanged(IXrayDeviceInstance* Instance) override;
    void DeviceAppearanceChanged(IXrayDeviceInstance* Instance) override;
    void RequestXray(IXrayDeviceInstance* Instance) override;
    void RequestSaveImage(IXrayDeviceInstance* Instance) override;
    IDeviceCommandController* GetDeviceCommandController() override { return commands_.get(); }
    int32_t GetIntraOralIndex(IXrayDeviceInstance* Instance) override;
    bool IsAcquisitionPrepared() override { return exposeState_; }
    void StopAcquisition() override;
    void StartAcquisition(uint8_t XrayMode, uint8_t Option) override;
    bool IsInstanceAssigned(IXrayDeviceInstance* Instance) override;
    void StartDevices(uint8_t StartMode) override;
    void StopDevices(uint8_t StartMode, bool Force) override;
    TInformDevice* GetInformDevice(TXrayDeviceCategory Category) override;
    void CloseConfigDialogs() override;
    void SetInformDevices(const TXrayDeviceArray& Devices, const TIntraOralDeviceArray& IntraOral) override;
    void InstanceActivated(IXrayDeviceInstance* Instance) override;
    void InstanceChanged(IXrayDeviceInstance* Instance) override;
    void XrayStarted(IXrayDeviceInstance* Instance) override;
    void XrayFinished(IXrayDeviceInstance* Instance) override;
    void InstanceDeleted(IXrayDeviceInstance* Instance) override;
    IntfPtr<IXrayDeviceInstance> FindAssignedInstanceByDeviceID(const std::string& DeviceID) override;
    IntfPtr<IXrayDeviceInstance> GetAssignedInstance(TXrayDeviceCategory Category) override;
    int32_t GetCurrentInformIndex() override { return currentIndex_; }
    IInformConfig* GetInformDeviceList() override;
    // To the sink; without one the block is freed here and Record.Memory cleared.
    void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) override;
    void DeviceDisplayNameChanged(IXrayDeviceInstance* Instance) override;
    void DeviceCategoryChanged(TXrayDeviceCategory Category) override;
    void EnableInputForm(bool Enabled) override;
    TObHandle GetInputFormHandle() override { return inputFormHandle_; }
    void LoadLastSavedImages() override;
    IntfPtr<IXrayDeviceInstance> GetModuleDeviceInstance(const std::string& ModuleName,
                                                         const std::string& InstanceID) override;
    IInformConfig* GetInformDeviceListOf(int32_t Index) override;
    IntfPtr<IXRayModule> FindModuleByName(const std::string& Name) override;
    int32_t FindFreeInformSlot(IXrayDeviceInstance* Instance, int32_t& Position) override;
    void GetInstanceAssignments(IXrayDeviceInstance* Instance, TInstanceAssignments& Assignments) override;
    void SetInstanceAssignments(IXrayDeviceInstance* Instance, const TInstanceAssignments& Assignments) override;
    bool GetSelectedTeeth(TXrayDeviceCategory& Category, std::string& Teeth) override;
    bool GetImageSequence(std::string& Name, std::string& Steps) override;
    bool FindInformConfig(const std::string& ModuleName, const std::string& DeviceID, int32_t& Index) override;
    void CancelAutoSave(IXrayDeviceInstance* Instance) override;
    void SetAutoSaveInterval(IXrayDeviceInstance* Instance, int32_t Interval) override;
    // A TImageData the caller frees; nullptr after the last file.
    void* LoadSimulationImage() override;
    void* GetSimulationImageData(bool Invert, bool FlipVertical, TMxSimulationImageInfo& Info) override;
    void GetNextSimulationFile(std::string& FileName) override;
    void UpdateAcquireButtons() override;
    void RefreshAcquireButtons() override;
    void GetNextSimulationCt(std::string& Folder) override;

    // ---- ICtRecordingImport: forwarded to the CT view manager ----
    bool ImportCtRecording(const std::string& CtID, const std::string& Folder) override;
    bool IsCtRecordingKnown(const std::string& CtID) override;

    // ---- IMxModuleRegistry (LoadXrayModules) ----
    IMxXRayModuleManager* ModuleHost() override { return this; }
    bool HasModuleOfFile(const std::string& FileName) override { return FindModuleByFileName(FileName) != nullptr; }
    void AddModule(const IntfPtr<IXRayModule>& Module, TMxModuleInfo& Info) override;

    // ---- modules ----
    int GetModuleCount() const { return static_cast<int>(modules_.size()); }
    IXRayModule* GetModule(int Index) const { return modules_.at(static_cast<size_t>(Index)).get(); }
    void AddModule(const IntfPtr<IXRayModule>& Module);
    // By library file name without folder, letter case ignored.
    IXRayModule* FindModuleByFileName(const std::string& FileName) const;
    // By module code, letter case ignored; an empty code matches nothing.
    IXRayModule* FindModuleByCode(const std::string& Code) const;
    bool IsAnyModuleModified() const;

    // ---- configurations ----
    TInformConfig& GetInformConfig(int Index) { return bindings_.at(static_cast<size_t>(Index))->Config(); }
    // The selected configuration; nullptr while none is selected.
    TInformConfig* GetCurrentInformConfig();
    // Index in 0..3, and that configuration is enabled and names a module.
    bool IsInformConfigured(int Index);
    bool IsModuleUsed(IXRayModule* Module);
    // The configuration of the settings file "informs" (key DefaultInformIndex, 1-based); 0 when
    // that one is not configured.
    int ReadDefaultInformIndex();
    void WriteDefaultInformIndex(int Index);
    // The descriptions of the configuration's devices joined by "; ", else its module's.
    std::string GetInformCaption(int Index);
    // The first device of configuration Index whose lock a process holds now (another
    // workstation's program, or this one): its connection's description and the holder's text.
    // A lock file its holder left behind when it ended names nobody.
    bool FindLockedDevice(int Index, std::string& Description, std::string& Owner);

    // ---- selection and devices ----
    bool SelectInform(int Index);
    // The DeviceIDs of the selected configuration's connections, each once.
    std::vector<std::string> ListDeviceIDs();
    TXrayDeviceCategory GetModuleCategory();
    void SetModuleCategory(TXrayDeviceCategory Category);
    IXrayDeviceInstance* GetCurrentCategoryInstance();
    uint8_t GetCurrentAcquireState();
    IXRayDeviceInfo* GetSlotDeviceInfo(int Slot);
    IXrayDeviceInstance* GetSlotInstance(int Slot);
    IXrayDeviceInstance* GetIntraOralInstance(int Position);
    IntfPtr<IToothStatus> GetModuleToothStatus();
    IntfPtr<IXRayDeviceInfo> FindDeviceInfoByNumber(int32_t Number);
    IXRayDeviceInfo* FindConnectionByDescription(const std::string& Description);
    void SelectPort(int32_t Port);
    void ToothSelected(int32_t Tooth);
    void SetBrightnessOffset(int32_t Offset);
    void SelectIntraOral(int Position);
    void ToggleDevice(IXrayDeviceInstance* Instance, int Index);
    bool IsDeviceReady(int Index);

    // ---- the input form ----
    void SetEventsSink(IModuleManagerEvents* Sink, TObHandle WindowHandle);
    void ClearEventsSink() { events_ = nullptr; }
    // The input form opens: the module is opened (open mode 1), told, and its devices of start
    // mode 0 started.
    void InformOpening();
    // The input form closes: the module is closed (open modes 1 and 2) or its devices of start
    // modes 0 and 2 stopped, told, and the sink dropped. With SaveToothStatus the selected
    // configuration goes back into its button's combination first when the binding comes from
    // the database.
    void InformClosing(bool SaveToothStatus);
    void InputFormClosed();
    // Queues a simulated exposure when the program setting Simulate is on and a module is
    // selected.
    void TriggerSimulation();
    // A connection of the selected configuration can simulate an exposure.
    bool AnySimulation() const { return anySimulation_; }

    // ---- configuration storage ----
    // The four configurations from Ini, bound again; then the modules of the enabled ones are
    // opened (open mode 0) and told that the program opens.
    void ApplyConfiguration(const TCustomIniFile& Ini);
    void LoadInformConfigs(const TCustomIniFile& Ini, bool Refresh);
    void SaveInformConfigs(TCustomIniFile& Ini);
    void SaveInformConfigs() { SaveInformConfigs(configIni_); }
    void LoadModuleConfig(IXRayModule* Module, const std::string& FileName, IInformConfig* Filter, bool ClearFirst);
    void LoadModuleConfigs(const std::string& FileName);
    void SaveModuleConfigs(const std::string& FileName);
    // Every module's configuration with its instances and tooth status (only the modified ones
    // with OnlyModified): into the settings group of the module configurations while the settings
    // manager exists, else into "<library name>.ini" in Folder; an empty Folder is the user's
    // configuration folder, where the modules keep their settings, never the installation's.
    void SaveModuleConfigsToSettings(bool OnlyModified, const std::string& Folder);
    // Logs that the current module's settings are saved, and with what; with WithToothStatus and
    // the database X-ray settings the selected configuration's tooth status goes into ConfigIni
    // (the sections of ToothStatusPrefix(CurrentIndex)).
    void SaveModuleSettings(bool WithInstances, bool WithToothStatus);
    // Closes the modules of open mode 0 and tells those in use that the program closes; the
    // bindings are reset.
    void ShutdownModules();
    TObMemIniFile& ConfigIni() { return configIni_; }

    // ---- section names in ConfigIni (a manager of one combination's settings names them otherwise) ----
    // The section of configuration Index: "inform;<Index>", "inform" for a negative Index; empty
    // when the configuration is not kept in ConfigIni.
    virtual std::string InformSection(int Index) const;
    // The prefix of configuration Index's tooth-status sections: "Inform<Index>", as the binding names them.
    virtual std::string ToothStatusPrefix(int Index) const;
    // The section of the selected configuration.
    std::string CurrentInformSection() const { return InformSection(currentIndex_); }

    // ---- life cycle ----
    // Without Final the device commands are dropped; with Final everything is let go: module,
    // configurations, buffer and module list.
    void ResetCurrentModule(bool Final);
    // This manager becomes a copy of Other for the configuration dialog: the modules cloned with
    // this manager as host, the configurations, the buffer and the selection.
    void Assign(TMxXRayModuleManager& Other);
    // Program start: the X-ray configuration of this workstation (ConfigIni) is made and
    // applied; where the storage keeps the X-ray configuration it comes from the stored binding,
    // otherwise from the settings groups the device and profile dialog saves it to.
    void LoadXrayConfiguration();
    // Program end: closes and lets go every module (the close commands run at once).
    void ShutdownXrayModules();

    // One tick of the timer: polls the current module as its poll mode asks, then runs the
    // command buffer. A tick that arrives while one runs does nothing.
    void TimerTick();

    TDeviceCommandController& Commands() { return *commands_; }
    IXRayModule* GetCurrentModule() const { return currentModule_.get(); }
    bool DeviceStarted() const { return deviceStarted_; }
    bool SessionChanged = false;

    // Set by the main window: where CT recordings go, and what refreshes its acquisition buttons
    // and handles a changed user session once the input form has closed.
    ICtRecordingImport* CtViewManager = nullptr;
    std::function<void()> OnUpdateAcquireButtons;
    std::function<void()> OnRefreshAcquireButtons;
    std::function<void()> OnSessionChanged;
    // Set by the program core: the storage's X-ray device configuration, none when the storage
    // keeps none (the configuration then lives in settings groups).
    std::function<IntfPtr<IO3DbMxSettingsConnection>()> DbXraySettings;
    // Set by the program core for the stored binding: the module-info cache its modules come
    // from, the session whose place chooses the binding, and the directory group check while
    // the directory plug-in is active (without it bindings limited to a group apply to nobody).
    TMxModulesCache* ModulesCache = nullptr;
    ISessionData* Session = nullptr;
    TDirectoryGroupCheck IsUserInGroup;
    // The toolbar of the applied stored binding; ID 0 when none.
    const TDbButtonSet& ButtonSet() const { return buttonSet_; }

private:
    // ---- IDeviceCommandHost ----
    IMxXRayModuleManager& Manager() override { return *this; }
    IntfPtr<IXRayModule> CurrentModule() override { return currentModule_; }
    void SetDeviceStarted(bool Started) override { deviceStarted_ = Started; }
    TDeviceCommandSettings CommandSettings() override;

    // The slot of the instance in the selected binding; 0 when it is in none.
    uint8_t SlotOf(IXrayDeviceInstance* Instance) const;
    // Runs a call into a module; what it throws is reported, never passed on.
    bool Guarded(const char* What, const std::function<void()>& Call);
    std::string ModuleLibraryPath();
    // Warns when the simulation walk just begun found no file in its folder.
    void TellOfEmptySimulationFolder();
    IntfPtr<IO3DbMxSettingsConnection> DbXraySettingsOf() const;
    // Fills ConfigIni from the binding stored for this workstation and creates its modules.
    void LoadStoredBinding(IO3DbMxSettingsConnection& Storage);
    // Fills ConfigIni with the four profiles of the settings group and creates the modules they
    // name with their settings.
    void LoadFileConfiguration();

    const TProgramSettings* settings_;
    std::vector<IntfPtr<IXRayModule>> modules_;
    IntfPtr<IXRayModule> currentModule_;
    TMxInformConfigRunTime* currentBinding_ = nullptr;
    std::array<std::unique_ptr<TMxInformConfigRunTime>, InformCount> bindings_;
    int currentIndex_ = 0;
    std::unique_ptr<TDeviceCommandController> commands_;
    IModuleManagerEvents* events_ = nullptr;
    bool exposeState_ = false;
    bool deviceStarted_ = false;
    std::unique_ptr<QTimer> timer_;
    TObHandle inputFormHandle_ = nullptr;
    bool anySimulation_ = false;
    TMxSimulationSource simulation_;
    TObMemIniFile configIni_;
    TDbButtonSet buttonSet_;
};

}  // namespace orbenta
