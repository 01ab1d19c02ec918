// "E2V (USB-SDK)": the still-image driver of the IO USB sensors, over the shared sensor driver.
#pragma once

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqE2V {

class TE2VUsbAcqDriver : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TE2VUsbAcqDriver(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "E2V (USB-SDK)"; }
    std::string GetDriverId() override { return "E2vUsb"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
};

}  // namespace orbenta::ObDrvAcqE2V
