// Splitting row-by-row pixel work across a few threads.
//
// ForEachRowBand cuts rows 0 .. rows-1 into consecutive bands and runs `work` on each band, the
// first on the calling thread and the others on threads of their own, and returns when every
// band is done. Images smaller than about a quarter of a megabyte per extra thread stay on the
// calling thread, because starting a thread costs more than it saves there. The number of
// threads is at most the thread limit and the processors the process may run on. Each row is
// handled by exactly one band, so work whose rows are independent gives the same result however
// the rows are split. `work` must not throw.
#pragma once

#include <cstdint>
#include <functional>

namespace orbenta {

using TRowBandWork = std::function<void(int32_t firstRow, int32_t endRow)>;

// bytesPerRow: the bytes one row touches (sets how much work a row is).
void ForEachRowBand(int32_t rows, int64_t bytesPerRow, const TRowBandWork& work);

// How many bands ForEachRowBand makes for such an image.
int32_t RowBandCount(int32_t rows, int64_t bytesPerRow);

// The most threads one call may use, the calling thread included: by default the usable
// processors, at most 8. Values below 1 restore the default. Process-wide.
void SetRowBandThreadLimit(int32_t threads);
int32_t RowBandThreadLimit();

}  // namespace orbenta
