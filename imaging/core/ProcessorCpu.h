// What the processor running the image code offers: passes built for AVX2 are chosen at run
// time by this test (the compiler's function clones would be chosen by resolvers that run while
// the loader links the program, before the thread sanitizer's run time is set up).
#pragma once

namespace orbenta {

inline bool ProcessorHasAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

}  // namespace orbenta
