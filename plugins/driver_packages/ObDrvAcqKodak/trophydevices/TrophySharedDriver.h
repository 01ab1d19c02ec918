// The package's one Trophy acquisition library driver, which the still-image devices, the camera
// and the mappings dialog share: made on first use, let go when the package library unloads.
#pragma once

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"

namespace orbenta::ObDrvAcqKodak {

TTrophyAcqDriver& SharedTrophyAcqDriver();
// Null before the first use and after FreeSharedTrophyAcqDriver.
TTrophyAcqDriver* ExistingTrophyAcqDriver();
void FreeSharedTrophyAcqDriver();

// The host's patient record (may be null) and the study id "ob" in an acquisition request.
void SetRequestPatient(TAcquireImagesParameters& Parameters, IPersistentValues* Patient);

}  // namespace orbenta::ObDrvAcqKodak
