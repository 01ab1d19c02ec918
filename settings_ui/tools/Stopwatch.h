// The stopwatch of the program's timing lines: a reading of the monotonic clock, and the time
// since such a reading in milliseconds with one decimal ("12.3", "." whatever the locale).
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The monotonic clock now, in its own units (nanoseconds).
int64_t ReadPerformanceCounter();
// The milliseconds since Counter (a ReadPerformanceCounter value) in the format "0.0".
std::string ElapsedPerfCounterText(int64_t Counter);

}  // namespace orbenta
