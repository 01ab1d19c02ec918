// The limits a helper program of ours (see HelperProcess.h) sets on itself before it touches its
// input: no core file, a processor-time limit (SIGXCPU, then SIGKILL a second later) and an
// address-space limit. Sanitizer builds reserve terabytes of shadow memory, so there the address
// space stays unlimited.
#pragma once

#include <sys/resource.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define OB_HELPER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OB_HELPER_ADDRESS_SANITIZER 1
#endif
#endif

namespace orbenta {

inline void LimitHelperResources(rlim_t cpuSeconds, [[maybe_unused]] uint64_t addressSpaceBytes)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit cpu{cpuSeconds, cpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef OB_HELPER_ADDRESS_SANITIZER
    const rlimit space{addressSpaceBytes, addressSpaceBytes};
    setrlimit(RLIMIT_AS, &space);
#endif
}

}  // namespace orbenta
