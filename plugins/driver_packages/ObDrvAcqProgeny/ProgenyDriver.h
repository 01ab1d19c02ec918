// "Progeny Mpse/VisionDX": the still-image driver of the sensors behind the MPS4 sensor box. It
// owns one MPS4 driver, made on the first acquisition and kept (with its session to the box) until
// the package goes.
#pragma once

#include <memory>
#include <string>

#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"

namespace orbenta::ObDrvAcqProgeny {

// The driver's values in its configuration's settings record, with their defaults.
struct TProgenySettings {
    static std::string HostIP(IPersistentValues* Values);
    static int32_t StatusTimeOut(IPersistentValues* Values);
    static bool EnableHistoStretch(IPersistentValues* Values);
    // "HighResSensor" of the list "CCD76" or "CCD78".
    static bool HighResSensor(IPersistentValues* Values, const std::string& Sensor);
    static void SetHighResSensor(IPersistentValues* Values, const std::string& Sensor, bool Value);
};

class TProgenyDriver : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TProgenyDriver(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}
    ~TProgenyDriver() override;

    std::string GetDescription() override { return "Progeny Mpse/VisionDX"; }
    std::string GetDriverId() override { return "Progeny"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;

private:
    std::unique_ptr<MxSensCygnus4::TMps4Driver> mps4_;
};

}  // namespace orbenta::ObDrvAcqProgeny
