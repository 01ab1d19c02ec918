/*
 * Adds up ticks towards a limit; a check due while disabled or unready is dropped, not postponed.
 */
#include "app/mainwindow/PatientCheckClock.h"

namespace orbenta {

bool TPatientCheckClock::Tick(int32_t IntervalMs, int32_t IntervalLimitMs, bool Enabled, bool StorageReady)
{
    counted_ += IntervalMs;
    if (counted_ <= IntervalLimitMs) return false;
    counted_ = 0;
    return Enabled && StorageReady;
}

}  // namespace orbenta
