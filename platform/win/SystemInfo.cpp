#include "platform/win/SystemInfo.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace orbenta {

int32_t UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    // A mask wider than cpu_set_t (over 1024 processors): the machine's count is close enough.
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace orbenta
