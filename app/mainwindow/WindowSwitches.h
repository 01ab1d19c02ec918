// The command-line switches the main window reads when it first shows: linked mode ("dde",
// "link:..."), the replication-server start and the skipped database check.
#pragma once

#include <string>
#include <vector>

#include "foundation/system/GlobalData.h"

namespace orbenta {

// Args without the program name. Only arguments that start with "-" or "/" count; the rest is
// compared without regard to case. A replication server never runs linked.
void ScanWindowSwitches(const std::vector<std::string>& Args, TGd& Data);

}  // namespace orbenta
