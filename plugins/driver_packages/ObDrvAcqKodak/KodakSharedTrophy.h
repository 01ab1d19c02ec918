// The package's one Trophy acquisition SDK driver: made by the first device or dialog that needs
// it, freed with the package, so that the SDK stays at a device's stop state between acquisitions.
#pragma once

#include <string>

#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"

namespace orbenta::ObDrvAcqKodak {

TTrophyAcqDriver& SharedTrophyAcqDriver();
TTrophyAcqDriver* SharedTrophyAcqDriverIfAny();
void FreeSharedTrophyAcqDriver();

// An image's pixel spacing as the 2D processing takes it: "<row>\<column>" in millimetres; empty
// when either is unknown.
std::string TrophyPixelSpacingText(const TImageInfo& Info);

}  // namespace orbenta::ObDrvAcqKodak
