/*
 * Gives the package one factory per Trophy driver class, so that it needs only the base type, and
 * a single call to free the library driver behind them.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyDrivers.h"

#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcquisitionDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoDriver.h"

namespace orbenta::ObDrvAcqKodak {

IntfPtr<ObDrvAcqBase::TDriver> NewTrophyCameraDriver(ObDrvAcqBase::TDriverPackage* Package)
{
    return MakeIntf<TKodakInstalledCameraTropyAcq>(Package);
}

IntfPtr<ObDrvAcqBase::TDriver> NewTrophyAcquisitionDevice(ObDrvAcqBase::TDriverPackage* Package)
{
    return MakeIntf<TTrophyAcquisitionDevice>(Package);
}

IntfPtr<ObDrvAcqBase::TDriver> NewTrophyCrDevice(ObDrvAcqBase::TDriverPackage* Package)
{
    return MakeIntf<TTrophyCrDevice>(Package);
}

// Frees only the shared library driver; the objects made above live on as long as their IntfPtr
// holders.
void ReleaseTrophyDrivers() { FreeSharedTrophyAcqDriver(); }

}  // namespace orbenta::ObDrvAcqKodak
