// "E2V (CCD)": the still-image driver of the CCD sensors, over the shared CCD sensor driver.
#pragma once

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqE2V {

class TE2VAcqDriver : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TE2VAcqDriver(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "E2V (CCD)"; }
    std::string GetDriverId() override { return "E2V"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
};

}  // namespace orbenta::ObDrvAcqE2V
