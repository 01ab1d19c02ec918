// Facts about the machine the program runs on.
#pragma once

#include <cstdint>

namespace orbenta {

// The processors this process may run on: its CPU affinity mask (a container or a `taskset`
// narrows it), not the machine's processor count. At least 1.
int32_t UsableProcessorCount();

}  // namespace orbenta
