// MxSensRemote: the X-ray module whose one connection type ("Remote Xray") turns the start of an
// acquisition into a request to the X-ray server program of another computer and hands the
// images that come back to the host like any sensor module.
//
// A configured device keeps its settings (server, time-outs, the server's driver per modality) in
// the administrator's machine-wide "<instance id>.dat" and the user's own file over it
// (RemoteXrayCfg.h); without either, the first load takes over a file of an earlier version's
// folder or the keys an earlier version wrote into the module ini.
//
// A request waits for the server on the host's thread with the host's windows kept painted; in
// the server's worklist mode the status window (XrayServerStatusWindow.h) follows it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensRemote/RemoteXrayCfg.h"
#include "plugins/xray_modules/MxSensRemote/XrayServerApi.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensRemote {

using namespace MxModuleBase;

inline constexpr const char* RemoteXrayID = "Remote Xray";

class TRemoteXrayDevice : public TXRayDeviceInstance, public TRemoteXraySettings {
public:
    TRemoteXrayDevice(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    // "remote_<host>_<port>" made file-safe with LockEnabled, else none.
    std::string GetLockName() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    // The machine-wide file, then the user's file over it; without either the earlier version's
    // files or keys, kept in the user's file.
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    // The remote settings frame.
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The configuration of a modality name of ModalityNames.
    TRemoteXrayCfg& CfgOf(const std::string& Modality);

private:
    // The user's file, holding what differs from Base (everything without one).
    void SaveToFile(const std::string& FileName, const TRemoteXraySettings* Base) const;
};

class TRemoteXrayConnection : public TXRayDeviceInfo, public IAcquisitionEvents {
public:
    explicit TRemoteXrayConnection(TXRayModule* Module);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    std::string ClassDeviceID() const override { return RemoteXrayID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    void DoStartXray(uint8_t Kind, uint8_t Option) override;
    bool GetMultiImageSupport(bool& Forced, bool& Default) override;
    bool SupportsMultiXray() override;
    bool LockDevice() override;

    // ---- IAcquisitionEvents ----
    void ImageAcquired(IPersistentValues* Values) override { DeliverServerImage(Values); }
    void DriverEvent(int32_t, IPersistentValues*) override {}

    // Converts one server image and hands it to the host through the active instance; true when
    // the host took it (false: no active instance, or no image block to hand over).
    bool DeliverServerImage(IPersistentValues* Values);

private:
    void RunRequest(TRemoteXrayDevice& Device, const TRemoteXrayCfg& Cfg, uint8_t Kind);

    std::string modality_;
};

class TRemoteXrayModule : public TXRayModule {
public:
    explicit TRemoteXrayModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return RemoteXrayID; }
    std::string ModuleCode() const override { return {}; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TRemoteXrayModule(Host); }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
    void LoadConfig(const TCustomIniFile& Ini, bool LoadInstances, IInformConfig* Filter, bool ClearFirst) override;
    void SaveConfig(TCustomIniFile& Ini, bool SaveInstances) override;
    bool DoOpen() override;
    void AssignFrom(TXRayModule& Source) override;
    // The open patient's last images from the server of the current device, handed to the host
    // through it; false without a remote device. Errors go to the host's call.
    bool LoadLastImages() override;

    bool DisableMultiButton = false;
};

}  // namespace orbenta::MxSensRemote
