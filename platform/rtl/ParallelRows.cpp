#include "platform/rtl/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win/SystemInfo.h"

namespace orbenta {

namespace {

constexpr int32_t kDefaultThreadCeiling = 8;
// Below this many bytes per band a thread costs more to start than it saves.
constexpr int64_t kMinBytesPerBand = int64_t{256} << 10;

std::atomic<int32_t>& ThreadLimitSetting()
{
    static std::atomic<int32_t> limit{0};  // 0: the default
    return limit;
}

}  // namespace

void SetRowBandThreadLimit(int32_t threads) { ThreadLimitSetting().store(std::max(threads, 0)); }

int32_t RowBandThreadLimit()
{
    const int32_t set = ThreadLimitSetting().load();
    return set > 0 ? set : std::min(UsableProcessorCount(), kDefaultThreadCeiling);
}

int32_t RowBandCount(int32_t rows, int64_t bytesPerRow)
{
    if (rows <= 1 || bytesPerRow <= 0) return 1;
    const int64_t bySize = static_cast<int64_t>(rows) * bytesPerRow / kMinBytesPerBand;
    const int64_t bands = std::min<int64_t>({bySize, rows, RowBandThreadLimit(), UsableProcessorCount()});
    return static_cast<int32_t>(std::max<int64_t>(bands, 1));
}

void ForEachRowBand(int32_t rows, int64_t bytesPerRow, const TRowBandWork& work)
{
    if (rows <= 0) return;
    const int32_t bands = RowBandCount(rows, bytesPerRow);
    auto bandStart = [rows, bands](int32_t band) {
        return static_cast<int32_t>(static_cast<int64_t>(rows) * band / bands);
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<size_t>(bands - 1));
    for (int32_t band = 1; band < bands; ++band) {
        try {
            helpers.emplace_back(work, bandStart(band), bandStart(band + 1));
        } catch (const std::system_error&) {
            // No thread to be had: the band runs here.
            work(bandStart(band), bandStart(band + 1));
        }
    }
    work(0, bandStart(1));
}  // the helpers join here

}  // namespace orbenta
