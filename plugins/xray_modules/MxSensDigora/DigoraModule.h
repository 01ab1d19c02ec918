// MxSensDigora: the X-ray module of the Soredex image-plate scanners and X-ray units. Ten
// connection types (DigoraConnections.h, PctConnection.h) and their configured devices
// (DigoraDevice.h); the module takes over an earlier program's "Xray" settings, detects the
// devices of an installed DSD bridge (DsdBridge.h), and switches the Optime's stitching off when
// the input form closes, so that it lasts one opening of the form.
//
// The maker's drivers and their setup exist only for Windows: installing them is refused with a
// message. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensDigora {

using namespace MxModuleBase;

class TDigoraModule : public TXRayModule {
public:
    explicit TDigoraModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return "Digora"; }
    std::string ModuleCode() const override { return "DGX"; }
    std::string ModuleDescription() override { return "Soredex (IAM)"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TDigoraModule(Host); }
    // The configured device of a connection type; none for an unknown DeviceID.
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    void LoadLegacySettings(IInformConfig* Config, const TCustomIniFile& Ini, const std::string& OldCode) override;
    // Asks which devices of a found DSD installation are present and adds those whose categories
    // are free; false without an installation, on Cancel or on any failure.
    bool DoDetectDevices(IInformConfig* Config) override;
    bool DoInstallDriver(IInformConfig* Config, const std::string& SourceFolder, const std::string& TargetFolder) override;
    void DoInformClosing() override;
};

}  // namespace orbenta::MxSensDigora
