// "Acteon PSPIX2": the package's still-image driver. Plates are scanned by Acteon's MAP2W
// program; the driver's acquisition dialog starts it and takes the images it writes.
#pragma once

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqActeon {

class TActeonPsPix2AcquireDriver : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TActeonPsPix2AcquireDriver(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "Acteon PSPIX2"; }
    std::string GetDriverId() override { return "ActeonPspix2"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
};

}  // namespace orbenta::ObDrvAcqActeon
