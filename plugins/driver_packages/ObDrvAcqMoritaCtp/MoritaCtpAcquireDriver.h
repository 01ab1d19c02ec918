// "Morita CTP": the package's one driver; each acquisition takes one image from the CTP daemon
// through the Morita dialog. It has no settings.
#pragma once

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqMoritaCtp {

class TImageAcquireDriverMoritaCtp : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TImageAcquireDriverMoritaCtp(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "Morita CTP"; }
    std::string GetDriverId() override { return "MoritaCtp"; }
    void InitInfo(bool IsFirst) override;
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
};

}  // namespace orbenta::ObDrvAcqMoritaCtp
