// The three Sirona drivers: one for the Orthophos panoramic and cephalometric units, two for the
// Xios intra-oral sensors. They share one acquisition dialog and one settings dialog; which link
// to the Sirona software they use (JW SDX, SIDIIN or SLIDA) is a setting of each.
#pragma once

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqSirona {

class TImageAcquireDriverSirona : public ObDrvAcqBase::TImageAcquireDriver {
public:
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;

protected:
    explicit TImageAcquireDriverSirona(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}
};

class TSironaOrthophos : public TImageAcquireDriverSirona {
public:
    explicit TSironaOrthophos(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverSirona(Package) {}
    std::string GetDescription() override { return "Sirona Orthophos"; }
    std::string GetDriverId() override { return "SironaOrthophos"; }
    void InitInfo(bool IsFirst) override;
};

class TSironaXios : public TImageAcquireDriverSirona {
public:
    explicit TSironaXios(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverSirona(Package) {}
    std::string GetDescription() override { return "Sirona Xios"; }
    std::string GetDriverId() override { return "SironaXios"; }
    void InitInfo(bool IsFirst) override;
};

class TSironaXiosPlus : public TImageAcquireDriverSirona {
public:
    explicit TSironaXiosPlus(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverSirona(Package) {}
    std::string GetDescription() override { return "Sirona Xios+"; }
    std::string GetDriverId() override { return "SironaXiosPlus"; }
    void InitInfo(bool IsFirst) override;
};

}  // namespace orbenta::ObDrvAcqSirona
