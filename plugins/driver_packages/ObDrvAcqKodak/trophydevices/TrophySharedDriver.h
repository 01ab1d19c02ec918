// The package's one Trophy acquisition library driver, which the still-image devices, the camera
// and the mappings dialog share: made on first use, let go when the package library unloads.
#pragma once

#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"

namespace orbenta::ObDrvAcqKodak {

TTrophyAcqDriver& SharedTrophyAcqDriver();
// Null before the first use and after FreeSharedTrophyAcqDriver.
TTrophyAcqDriver* ExistingTrophyAcqDriver();
void FreeSharedTrophyAcqDriver();

}  // namespace orbenta::ObDrvAcqKodak
