// The host's keeper of the last images, as a module hands it a copy of each image it delivers.
// Main thread only.
#pragma once

#include "platform/win/GlobalMemory.h"

namespace orbenta {
struct ISaveLastImage;
}

namespace orbenta::MxModuleBase {

// The keeper the host's link offers; none while unbound or when the host keeps nothing.
ISaveLastImage* HostLastImageKeeper();
// A copy of the packed DIB for the keeper, dated now; nothing without a keeper or a DIB.
void KeepLastImage(HGLOBAL Dib);

}  // namespace orbenta::MxModuleBase
