// The Kodak package's drivers over the Trophy acquisition library, as the package makes them: the
// intra-oral camera joins it at index 3, the Io/Pan/Ceph device at 5 and the CR device at 6.
// When the package library unloads, ReleaseTrophyDrivers lets the shared library driver go.
#pragma once

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqKodak {

IntfPtr<ObDrvAcqBase::TDriver> NewTrophyCameraDriver(ObDrvAcqBase::TDriverPackage* Package);
IntfPtr<ObDrvAcqBase::TDriver> NewTrophyAcquisitionDevice(ObDrvAcqBase::TDriverPackage* Package);
IntfPtr<ObDrvAcqBase::TDriver> NewTrophyCrDevice(ObDrvAcqBase::TDriverPackage* Package);
void ReleaseTrophyDrivers();

}  // namespace orbenta::ObDrvAcqKodak
