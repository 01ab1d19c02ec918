// Linked into every fuzz target: pixel buffers are kept to 64 MiB, below the run's limit of
// 256 MiB for one allocation. A few bytes can lawfully declare gigabytes of pixels (an
// arithmetic-coded JPEG holds a flat 16000 x 16000 image in 128 bytes), so the program's own
// limit (gigabytes) would stop the run on inputs that are not faults; under this one, the gate
// is still asked on every path, and an allocation that bypasses it still stops the run.
#include <cstdint>

#include "platform/rtl/PixelAllocGate.h"

namespace {

const bool PixelLimitSet = [] {
    orbenta::SetPixelBufferLimit(int64_t{64} << 20);
    return true;
}();

}  // namespace
