// The library's one MAP2W launcher: made by the first acquisition and kept until the package is
// freed, so that a MAP2W started for one acquisition serves the next. Its timer is a Qt timer of
// the main thread, its lines go to the device log and its errors to the host.
#pragma once

#include "plugins/driver_packages/ObDrvAcqActeon/Map2wSdk.h"

namespace orbenta::ObDrvAcqActeon {

// Made on the first call.
TMap2wSdk& LibraryMap2w();
// Closes a MAP2W that still runs and frees the launcher; nothing when there is none.
void FreeLibraryMap2w();

}  // namespace orbenta::ObDrvAcqActeon
