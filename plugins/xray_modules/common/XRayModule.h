// The module base every X-ray module library is built on: TXRayModule implements the whole of
// IXRayModule with its connections (DeviceInfo.h), configured devices (DeviceInstance.h), tooth
// status, configuration, acquisition states and image hand-over; a vendor module derives from it,
// overrides the hooks it needs and adds its connections in its constructor.
//
// Lifetime. A module is reference counted: CreateModule hands the host the first reference and
// the last _Release deletes it. Free() disposes a module that references may still point at (the
// library going away with modules the host did not release): its devices are closed, its lists
// emptied and its host forgotten, and it answers as an empty module until its last reference
// goes; it is never deleted under a live reference.
//
// Failures. The operations the host expects to be reported (loading and saving the configuration
// and tooth names, PrepareXray, OpenModule, CloseModule, StartXray, StopXray) catch what is
// thrown, show "Exception occurred in module '%s' with message:%s%s" and give false or nothing;
// the others let exceptions pass to the host, which wraps every call into a module.
//
// Main thread only; no locks. The reference count changes atomically.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/interfaces/MxIntf.h"
#include "platform/win/MessageDialog.h"
#include "plugins/xray_modules/common/DeviceInfo.h"
#include "plugins/xray_modules/common/DeviceInstance.h"
#include "plugins/xray_modules/common/ToothStatusData.h"

class QDialog;
class QWidget;

namespace orbenta::MxModuleBase {

class TXrayDeviceInstanceCfgFrame;

class TXRayModule : public IXRayModule {
public:
    // Binds to Host (may be nullptr when only the description is read) and its command buffer,
    // and becomes the module that routes the library's message boxes.
    explicit TXRayModule(IMxXRayModuleManager* Host);
    TXRayModule(const TXRayModule&) = delete;
    TXRayModule& operator=(const TXRayModule&) = delete;
    ~TXRayModule() override;

    // ---- IInterface ----
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override;
    int32_t _Release() override;

    // Disposes the module now, whatever references remain (see the header comment).
    void Free();
    bool Disposed() const { return disposed_; }

    // ---- IXRayModule ----
    void LoadConfigFromFile(const std::string& FileName, bool LoadInstances, bool ClearFirst,
                            IInformConfig* InstanceFilter) override;
    void SaveConfigToFile(const std::string& FileName, bool SaveInstances) override;
    void SaveToothNames(const std::string& FileName) override;
    IntfPtr<IXrayDeviceInstance> GetActiveInstanceOfDevice(const std::string& DeviceID) override;
    IntfPtr<IXrayDeviceInstance> CreateDeviceInstance(const std::string& DeviceID) override;
    void DeleteDeviceInstance(IntfPtr<IXrayDeviceInstance>& Instance) override;
    bool PrepareXray() override;
    bool OpenModule() override;
    void CloseModule() override;
    void StopAllDevices() override;
    int32_t GetDeviceInstanceCount() override { return Instances.Count(); }
    IntfPtr<IXrayDeviceInstance> GetDeviceInstance(int32_t Index) override;
    IntfPtr<IXrayDeviceInstance> GetDeviceInstanceByID(const std::string& InstanceID) override;
    int32_t GetDeviceInfoCount() override { return DevicesInfo.Count(); }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo(int32_t Index) override;
    IntfPtr<IXrayDeviceInstance> GetCurrentDeviceInstance() override;
    void SetCurrentDeviceInstance(const std::string& InstanceID) override;
    bool IsModuleOpen() override { return Opened; }
    TXrayDeviceCategory GetDeviceCategory() override { return DeviceCategory; }
    void SetDeviceCategory(TXrayDeviceCategory Category) override;
    uint8_t GetDeviceStartMode() override { return DeviceStartMode; }
    IntfPtr<IToothStatus> GetToothStatus() override;
    std::string GetModuleName() override { return ModuleName(); }
    TObHandle GetModuleInstanceHandle() override;
    bool IsModified() override { return Modified; }
    void SetModified(bool Value) override { Modified = Value; }
    uint8_t GetPollMode() override { return PollMode; }
    bool GetUsesAllDevices() override { return UsesAllDevices; }
    uint8_t GetModuleOpenMode() override { return ModuleOpenMode; }
    IntfPtr<IXRayModule> CloneModule(IMxXRayModuleManager* Host) override;
    void NotifyReserved1() override {}
    void InformSelected() override;
    void SelectPort(int32_t Port) override { DoSelectPort(Port); }
    void ToothSelected(int32_t Tooth) override { DoToothSelected(Tooth); }
    void SetBrightnessOffset(int32_t Offset) override { DoSetBrightnessOffset(Offset); }
    uint8_t GetXrayTriggerMode() override { return XrayTriggerMode; }
    bool StartXray(uint8_t XrayMode, TXrayDeviceCategory Category, uint8_t Option,
                   IXrayDeviceInstance* Instance) override;
    void StopXray() override;
    void PollDevices() override;
    IntfPtr<IXRayDeviceInfo> GetDeviceInfoByNumber(int32_t Number) override;
    bool GetModuleDescriptionEx(int32_t Reserved, std::string& Text) override;
    std::string GetModuleFileName() override;
    int32_t GetOpenConnectionCount() override;
    void* GetModuleObject() override { return this; }
    bool LoadLastImages() override;
    void LoadXraySettings(IInformConfig* Config, const std::string& FileName, const std::string& OldCode) override;
    void ClearDeviceInstances() override;
    std::string GetStatusText() override { return StatusText; }
    bool DetectDevices(IInformConfig* Config) override { return DoDetectDevices(Config); }
    std::string GetModuleCode() override { return ModuleCode(); }
    // The driver-settings dialog (ConfigDialogs.h) with the module's settings frame.
    bool HasModuleConfigFrame() override;
    bool ShowModuleConfigDialog() override;
    bool IsModuleConfigDialogOpen() override { return ConfigDialog != nullptr; }
    void CloseModuleConfigDialog() override;
    IMxXRayModuleManager* GetModuleManager() override { return Host; }
    bool InstallDriver(IInformConfig* Config, const std::string& SourceFolder, const std::string& TargetFolder) override
    {
        return DoInstallDriver(Config, SourceFolder, TargetFolder);
    }
    void InformOpening() override { DoInformOpening(); }
    void InformClosing() override { DoInformClosing(); }
    void AppOpening() override { DoAppOpening(); }
    void AppClosing() override { DoAppClosing(); }
    void PatientOpened() override { DoPatientOpened(); }
    void PatientClosed() override { DoPatientClosed(); }
    std::string GetModuleDescription() override { return ModuleDescription(); }
    void LoadConfigFromIni(TCustomIniFile& IniFile, bool LoadInstances, bool ClearFirst,
                           IInformConfig* InstanceFilter) override;
    void SaveConfigToIni(TCustomIniFile& IniFile, bool SaveInstances) override;
    void SaveToothNamesToIni(TCustomIniFile& IniFile) override;

    // ---- hooks of the vendor ----
    // The module name: prefix of the ini sections and the host's key for the module.
    virtual std::string ModuleName() const = 0;
    // The module's short code.
    virtual std::string ModuleCode() const = 0;
    // A new module of the same class bound to Host (CloneModule).
    virtual TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const = 0;
    // The vendor instance for a connection type; nullptr for a device ID the module does not know.
    virtual std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) = 0;
    // Takes over the vendor's keys of an old program ini (LoadXraySettings).
    virtual void LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string& OldCode) = 0;
    virtual std::string ModuleDescription() { return ModuleName(); }
    // The module's settings frame (ConfigDialogs.h) placed in Owner; none in the base.
    virtual std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner);
    virtual void DoCategoryChanged() {}
    // Polls every opened connection.
    virtual void DoPollDevices();
    // 34 default rotations: left bitewings, right bitewings, the 32 permanent teeth.
    virtual TDefaultRotations GetToothDefaults() { return {}; }
    // 2 when the module has a connection and an image category other than intra-oral, else 1.
    virtual uint8_t GetDefaultAcquisitionMode();
    virtual void LoadConfig(const TCustomIniFile& Ini, bool LoadInstances, IInformConfig* Filter, bool ClearFirst);
    virtual void SaveConfig(TCustomIniFile& Ini, bool SaveInstances);
    virtual void DoSaveToothNames(const std::string& /*FileName*/) {}
    virtual void DoSaveToothNamesToIni(TCustomIniFile& /*Ini*/) {}
    virtual bool DoPrepareXray() { return true; }
    virtual bool DoOpen() { return true; }
    virtual void DoClose() {}
    virtual bool DoStartXray(uint8_t /*Param1*/, TXrayDeviceCategory /*Category*/, uint8_t /*Param2*/,
                             IXrayDeviceInstance* /*Instance*/)
    {
        return true;
    }
    virtual void DoStopXray() {}
    virtual void DoSelectPort(int32_t /*Port*/) {}
    virtual void DoToothSelected(int32_t /*Tooth*/) {}
    virtual void DoSetBrightnessOffset(int32_t /*Offset*/) {}
    virtual bool DoDetectDevices(IInformConfig* /*Config*/) { return false; }
    virtual bool DoInstallDriver(IInformConfig*, const std::string&, const std::string&) { return false; }
    virtual void DoInformOpening() {}
    virtual void DoInformClosing() {}
    virtual void DoAppOpening() {}
    virtual void DoAppClosing() {}
    virtual void DoPatientOpened() {}
    virtual void DoPatientClosed() {}
    // Copies Source's connections, instances, tooth status and modes (not StoresCategory).
    virtual void AssignFrom(TXRayModule& Source);

    // ---- for the rest of the base and vendor code ----
    // Initialises Instance and adds it to the module's instances (the current one when there is
    // none yet).
    TXRayDeviceInstance* AddDeviceInstance(std::unique_ptr<TXRayDeviceInstance> Instance);
    // This module's instance with the InstanceID of the host's assignment, else nullptr.
    TXRayDeviceInstance* GetAssignedInstance(TXrayDeviceCategory Category);
    TXRayDeviceInstance* FindAssignedInstanceByDeviceID(const std::string& DeviceID);
    // A device the detection found: dropped when Config already lists its device ID or has a device
    // for any category its connection supports (intra-oral: any of the four places); else added
    // (AddDeviceInstance) and assigned. True when it was added.
    bool OfferDetectedInstance(std::unique_ptr<TXRayDeviceInstance> Device, IInformConfig& Config);
    // The default scale factor of Category: the assigned instance's connection's, else the table
    // 1.0, 1.3, 1.05, 1.0 ...
    double GetDefaultScaleFactor(TXrayDeviceCategory Category);
    // A message box of the library: through the link when the module has a host, else the plain
    // message dialog.
    TModalResult RouteMessageDlg(const std::string& Msg, TMsgDlgType DlgType, int32_t HelpCtx, TMsgDlgButtons Buttons);
    // Shows what was thrown as "Exception occurred in module ...".
    static void ReportModuleException(const std::exception& E);

    // ---- fields ----
    TXRayDeviceInstance* CurrentInstance = nullptr;  // not owned
    TXRayDeviceInstances Instances;
    TXRayDevicesInfo DevicesInfo;
    IMxXRayModuleManager* Host = nullptr;
    IDeviceCommandController* CommandController = nullptr;
    bool Opened = false;
    TXrayDeviceCategory DeviceCategory = TXrayDeviceCategory::dtIntraOral;
    bool StoresCategory = false;
    uint8_t ModuleOpenMode = 1;
    uint8_t DeviceStartMode = 1;
    bool UsesAllDevices = false;
    uint8_t PollMode = 1;
    uint8_t XrayTriggerMode = 1;
    // Kept for modules whose vendor library lies in ModuleVendorFolder(Sdk); the search path is never
    // changed for it.
    bool NeedsModulePath = false;
    TToothStatusData ToothStatus;
    std::array<std::string, 14> VendorValues;
    std::string StatusText;
    uint8_t LastXrayParam = 0;
    bool Modified = false;
    // The driver-settings dialog while it is shown.
    QDialog* ConfigDialog = nullptr;

private:
    // Everything the module holds, released (Free and the destructor).
    void Dispose();
    void InstallMessageHook();
    void RemoveMessageHook();

    std::atomic<int32_t> refCount_{0};
    bool disposed_ = false;
};

// Disposes every module of the library that is still alive (the library is about to go).
void DisposeAllModules();

// The enumeration name of a category ("dtPan"); dtIntraOral for a name that matches none.
std::string CategoryEnumName(TXrayDeviceCategory Category);
TXrayDeviceCategory CategoryFromEnumName(const std::string& Name);

}  // namespace orbenta::MxModuleBase
