// Splitting row-by-row pixel work across a few threads.
//
// ForEachRowBand cuts rows 0 .. rows-1 into consecutive bands and runs `work` on each band, on the
// calling thread and on helper threads, and returns when every band is done. Each thread takes
// the next band not yet taken, so a helper that starts late leaves its band to the others (the
// calling thread may run several bands; bands must not wait for one another). The helpers are
// started when first needed and live as long as the process (or until StopRowBandHelpers), so a
// call starts no thread. Images smaller than about a quarter of a megabyte per extra thread stay
// on the calling thread, because handing a band over costs more than it saves there. Each row is handled by exactly one band, so
// work whose rows are independent gives the same result however the rows are split. Bands that a
// band splits again run one after the other on its thread. When `work` raises, the other bands
// still finish and the exception of the first band that raised is raised again.
#pragma once

#include <cstdint>
#include <functional>

namespace orbenta {

using TRowBandWork = std::function<void(int32_t firstRow, int32_t endRow)>;

// bytesPerRow: the bytes one row touches (sets how much work a row is).
void ForEachRowBand(int32_t rows, int64_t bytesPerRow, const TRowBandWork& work);

// ForEachRowBand for work whose rows cost alike and whose bands are cheap to start (a table
// look-up, a copy): the rows are cut into a few bands per thread, shared out as the threads come
// free, so that a thread the system runs late holds up the call less.
void ForEachRowBandShared(int32_t rows, int64_t bytesPerRow, const TRowBandWork& work);

// How many bands ForEachRowBand makes for such an image.
int32_t RowBandCount(int32_t rows, int64_t bytesPerRow);

// ForEachRowBand with the number of bands given (at least 1, at most rows), for work that must
// know the split before it starts: band i covers rows RowBandStart(rows, bands, i) up to the
// next band's start. More bands than RowBandThreadLimit() allows threads are shared out among
// that many threads as they come free.
void ForEachOfRowBands(int32_t rows, int32_t bands, const TRowBandWork& work);
int32_t RowBandStart(int32_t rows, int32_t bands, int32_t band);

// The most threads one call may use, the calling thread included: by default the usable
// processors, at most 8. Values below 1 restore the default. Process-wide.
void SetRowBandThreadLimit(int32_t threads);
int32_t RowBandThreadLimit();

// The name of every helper thread.
inline constexpr const char* RowBandHelperThreadName = "ob-row-bands";

// Ends the helper threads and frees them, for a library whose own copy of this code is about to be
// unloaded; no call may run meanwhile. A later call starts new helpers.
void StopRowBandHelpers();

}  // namespace orbenta
