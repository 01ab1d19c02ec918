// MxSensCygnus4: the X-ray module of the vendor's intra-oral sensors along two roads, the MPSe
// sensor box on the network (MpseSensor.h) and the USB sensors of the vendor's device suite
// (ProgenySdkConnection.h). The library holds one driver of each road, shared by its modules and
// made on first need; the SDK driver is freed when the library goes, the MPS4 driver with the
// module object.
//
// Detection looks for the vendor's libraries only in the module's vendor folder, never on a
// search path. Driver installation copies the protocol component's files as the vendor set-up
// does; registering a COM server and running the vendor's Windows set-up have no meaning here and
// the operations say so.
#pragma once

#include <memory>
#include <string>

#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensCygnus4 {

using namespace MxModuleBase;

class TCygnus4Module : public TXRayModule {
public:
    explicit TCygnus4Module(IMxXRayModuleManager* Host);
    // The MPS4 driver goes with the module object (its destruction ends the sensor box session).
    ~TCygnus4Module() override;

    std::string ModuleName() const override { return "Progeny Mps4"; }
    std::string ModuleCode() const override { return "CR4"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TCygnus4Module(Host); }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    // An MPSe device from the old "Xray" keys, assigned to the configuration; OldCode is not used.
    void LoadLegacySettings(IInformConfig* Config, const TCustomIniFile& Ini, const std::string& OldCode) override;
    TDefaultRotations GetToothDefaults() override;
    bool DoOpen() override { return true; }
    void DoClose() override;
    bool DoDetectDevices(IInformConfig* Config) override;
    bool DoInstallDriver(IInformConfig* Config, const std::string& InstallFolder,
                         const std::string& TargetFolder) override;
};

// The full path of File in the vendor folder of the SDK Sdk; empty when it is not there.
std::string FindVendorFile(const std::string& Sdk, const std::string& File);
// What the library frees as it goes: the SDK driver, then the MPS4 driver.
void ReleaseCygnus4Drivers();

}  // namespace orbenta::MxSensCygnus4
