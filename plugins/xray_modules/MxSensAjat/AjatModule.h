// MxSensAjat: the module of the Ajat panoramic and cephalometric X-ray devices, which work as scan
// sources (TwainDriver.h). One connection type and its configured device, whose source is the
// engine's default one unless the device names another. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensAjat/TwainDriver.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensAjat {

inline constexpr const char* AjatModuleName = "Ajat";
inline constexpr const char* AjatDeviceID = "Ajat";

class TAjatConnection : public TTwainConnection {
public:
    explicit TAjatConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return AjatDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
};

class TAjatDevice : public TTWainDevice {
public:
    TAjatDevice(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    std::string DefaultSourceName() const override { return {}; }
    void InitDefaults() override { SourceName = DefaultSourceName(); }
};

class TAjatModule : public TXRayModule {
public:
    explicit TAjatModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return AjatModuleName; }
    std::string ModuleCode() const override { return "Ajat"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TAjatModule(Host); }
    // "Ajat" only.
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
};

}  // namespace orbenta::MxSensAjat
