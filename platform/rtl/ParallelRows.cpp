#include "platform/rtl/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win/SystemInfo.h"

namespace orbenta {

namespace {

constexpr int32_t kDefaultThreadCeiling = 8;
// Below this many bytes per band handing the band to a helper costs more than it saves.
constexpr int64_t kMinBytesPerBand = int64_t{256} << 10;

std::atomic<int32_t>& ThreadLimitSetting()
{
    static std::atomic<int32_t> limit{0};  // 0: the default
    return limit;
}

// True on the helpers: bands that a band splits again run on its own thread, so that no helper
// ever waits for another.
thread_local bool t_onHelper = false;

// One call's bands handed to helpers: the caller waits until they are all done; the first
// exception of each band is kept for it.
class TBandCall {
public:
    TBandCall(const TRowBandWork& work, int32_t bands) : work_(work), failures_(static_cast<size_t>(bands)), left_(bands - 1) {}

    // Band `band` (rows first .. end - 1); on a helper the caller is told when it is done.
    void Run(int32_t band, int32_t first, int32_t end) noexcept
    {
        try {
            work_(first, end);
        } catch (...) {
            failures_[static_cast<size_t>(band)] = std::current_exception();
        }
    }
    void RunHanded(int32_t band, int32_t first, int32_t end) noexcept
    {
        Run(band, first, end);
        const std::lock_guard guard(lock_);
        if (--left_ == 0) done_.notify_one();
    }
    // Waits for the handed bands, then raises the first band's exception, if any.
    void Finish()
    {
        {
            std::unique_lock guard(lock_);
            done_.wait(guard, [this] { return left_ == 0; });
        }
        for (const std::exception_ptr& failure : failures_) {
            if (failure) std::rethrow_exception(failure);
        }
    }

private:
    const TRowBandWork& work_;
    std::vector<std::exception_ptr> failures_;
    std::mutex lock_;
    std::condition_variable done_;
    int32_t left_;
};

struct TBandTask {
    TBandCall* call;
    int32_t band;
    int32_t first;
    int32_t end;
};

// One helper thread with its own queue: band i of a call always goes to helper i - 1, so the
// bands of one call run on distinct threads.
class THelper {
public:
    THelper() : thread_([this] { Run(); }) { thread_.detach(); }

    void Post(const TBandTask& task)
    {
        {
            const std::lock_guard guard(lock_);
            tasks_.push_back(task);
        }
        wake_.notify_one();
    }

private:
    void Run()
    {
        t_onHelper = true;
        for (;;) {
            TBandTask task;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [this] { return !tasks_.empty(); });
                task = tasks_.front();
                tasks_.pop_front();
            }
            task.call->RunHanded(task.band, task.first, task.end);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<TBandTask> tasks_;
    std::thread thread_;  // detached: the helpers live as long as the process
};

// The helpers, started as calls first need them and kept for the rest of the process (never
// destroyed, so that no order of exit can leave a helper waiting on a freed queue).
class THelperPool {
public:
    static THelperPool& Instance()
    {
        static THelperPool* const pool = new THelperPool;
        return *pool;
    }

    // Helper i, started when missing; nullptr when no thread can be had.
    THelper* At(int32_t i)
    {
        const std::lock_guard guard(lock_);
        try {
            while (static_cast<int32_t>(helpers_.size()) <= i) helpers_.push_back(std::make_unique<THelper>());
        } catch (const std::system_error&) {
            return nullptr;
        }
        return helpers_[static_cast<size_t>(i)].get();
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<THelper>> helpers_;
};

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

int32_t RowBandStart(int32_t rows, int32_t bands, int32_t band)
{
    return static_cast<int32_t>(static_cast<int64_t>(rows) * band / bands);
}

void ForEachRowBand(int32_t rows, int64_t bytesPerRow, const TRowBandWork& work)
{
    if (rows <= 0) return;
    ForEachOfRowBands(rows, RowBandCount(rows, bytesPerRow), work);
}

void ForEachOfRowBands(int32_t rows, int32_t bands, const TRowBandWork& work)
{
    if (rows <= 0) return;
    bands = std::clamp(bands, 1, rows);
    TBandCall call(work, bands);
    if (!t_onHelper) {
        THelperPool& pool = THelperPool::Instance();
        for (int32_t band = 1; band < bands; ++band) {
            THelper* helper = pool.At(band - 1);
            const TBandTask task{&call, band, RowBandStart(rows, bands, band), RowBandStart(rows, bands, band + 1)};
            // No thread to be had: the band runs here.
            if (helper != nullptr) helper->Post(task);
            else call.RunHanded(task.band, task.first, task.end);
        }
    } else {
        for (int32_t band = 1; band < bands; ++band) {
            call.RunHanded(band, RowBandStart(rows, bands, band), RowBandStart(rows, bands, band + 1));
        }
    }
    call.Run(0, 0, RowBandStart(rows, bands, 1));
    call.Finish();
}

}  // namespace orbenta
