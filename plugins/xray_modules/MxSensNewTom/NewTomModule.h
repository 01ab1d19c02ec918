// MxSensNewTom: the module for NewTom panoramic, cephalometric and CT units. It does not talk to
// the unit: a panoramic or cephalometric exposure starts the NewTom bridge program with the open
// patient (NntBridge.h), whose exported images the program imports; a CT exposure asks the host
// for a recording with the CT driver "NewTomCT".
//
// Main thread only; the bridge is a process of its own.
#pragma once

#include <memory>
#include <string>

#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensNewTom {

using namespace MxModuleBase;

inline constexpr const char* NewTomModuleName = "NewTom";
inline constexpr const char* NewTomDeviceID = "NewTom";
inline constexpr const char* NewTomCtID = "NewTomCT";
inline constexpr const char* DefaultNntBridgeFn = "NntBridge.exe";

class TNewTomConnection : public TXRayDeviceInfo {
public:
    explicit TNewTomConnection(TXRayModule* Module);

    std::string ClassDeviceID() const override { return NewTomDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    // Tomo: the host's CT recording; otherwise the bridge for the active device and the open
    // patient. What goes wrong is raised and reported by the base.
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    void DoStopXray() override;
};

class TNewTomDevice : public TXRayDeviceInstance {
public:
    TNewTomDevice(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The chosen item of the NNTScan configuration list (its position in the list).
    int32_t NntScanCfgIndex = 0;
    std::string NntBridgeFn = DefaultNntBridgeFn;
};

class TNewTomModule : public TXRayModule {
public:
    explicit TNewTomModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return NewTomModuleName; }
    std::string ModuleCode() const override { return "NEWTOM"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TNewTomModule(Host); }
    // A device for "NewTom" only.
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    // An old program ini keeps nothing of this module.
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
};

}  // namespace orbenta::MxSensNewTom
