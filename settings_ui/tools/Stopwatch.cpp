/*
 * Reads the steady clock in nanoseconds and formats the distance from an earlier reading in
 * milliseconds: 12345678 ns become "12.3".
 */
#include "settings_ui/tools/Stopwatch.h"

#include <chrono>

#include "foundation/util/NumberTexts.h"

namespace orbenta {

int64_t ReadPerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ElapsedPerfCounterText(int64_t Counter)
{
    return FormatFloatDot("0.0", (ReadPerformanceCounter() - Counter) / 1e6);
}

}  // namespace orbenta
