// The program's network module (QtNetworkModule.h), loaded from the program's library folder the
// first time it is asked for. Main thread only.
#pragma once

#include "capture/cameras/QtNetworkModule.h"

namespace orbenta {

// The module's entries; raises Exception "The network module <file> cannot be loaded: <reason>"
// (tried again at the next call).
const TQtNetworkEntries& QtNetwork();

}  // namespace orbenta
