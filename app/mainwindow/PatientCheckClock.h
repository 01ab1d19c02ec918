// When the system timer checks whether the open patient's images changed elsewhere: its 100-ms
// ticks are counted towards the setting CheckPatInterval.
#pragma once

#include <cstdint>

namespace orbenta {

class TPatientCheckClock {
public:
    // One tick of IntervalMs. True when the counted time passed IntervalLimitMs (the count then
    // starts again) and a check may run now: checks are enabled and the storage is ready.
    bool Tick(int32_t IntervalMs, int32_t IntervalLimitMs, bool Enabled, bool StorageReady);

private:
    int64_t counted_ = 0;
};

}  // namespace orbenta
