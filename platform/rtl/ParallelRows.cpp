#include "platform/rtl/ParallelRows.h"

#include <pthread.h>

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

// True while a thread runs a band: bands that a band splits again run on its own thread, so that
// no band ever waits for a thread that is busy with a band of the same call.
thread_local bool t_inBand = false;

// The bands of one call, taken one at a time by the calling thread and the helpers it asked in,
// whichever comes first: a helper that the system runs late leaves its band to the others instead
// of holding up the call. Shared with the helpers, so that one arriving after the last band is
// done finds the call exhausted and leaves it; the work itself is only touched for a band taken
// before that.
class TBandCall {
public:
    TBandCall(const TRowBandWork& work, int32_t rows, int32_t bands)
        : work_(work), rows_(rows), bands_(bands), failures_(static_cast<size_t>(bands))
    {
    }

    // Runs bands until none is left to take.
    void TakeBands() noexcept
    {
        const bool outer = t_inBand;
        t_inBand = true;
        for (int32_t band = next_.fetch_add(1); band < bands_; band = next_.fetch_add(1)) {
            try {
                work_(RowBandStart(rows_, bands_, band), RowBandStart(rows_, bands_, band + 1));
            } catch (...) {
                failures_[static_cast<size_t>(band)] = std::current_exception();
            }
            const std::lock_guard guard(lock_);
            if (++done_ == bands_) finished_.notify_all();
        }
        t_inBand = outer;
    }
    // Waits until every band is done, then raises the first band's exception, if any.
    void Finish()
    {
        {
            std::unique_lock guard(lock_);
            finished_.wait(guard, [this] { return done_ == bands_; });
        }
        for (const std::exception_ptr& failure : failures_) {
            if (failure) std::rethrow_exception(failure);
        }
    }

private:
    const TRowBandWork& work_;
    const int32_t rows_;
    const int32_t bands_;
    std::vector<std::exception_ptr> failures_;
    std::atomic<int32_t> next_{0};
    std::mutex lock_;
    std::condition_variable finished_;
    int32_t done_ = 0;  // under lock_
};

// One helper thread with its own queue of calls to take bands of.
class THelper {
public:
    THelper() : thread_([this] { Run(); }) {}
    // Ends the thread once it has taken the calls posted to it.
    ~THelper()
    {
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    THelper(const THelper&) = delete;
    THelper& operator=(const THelper&) = delete;

    void Post(std::shared_ptr<TBandCall> call)
    {
        {
            const std::lock_guard guard(lock_);
            calls_.push_back(std::move(call));
        }
        wake_.notify_one();
    }

private:
    void Run()
    {
        // Named so that a look at the process's threads tells the helpers apart.
        pthread_setname_np(pthread_self(), RowBandHelperThreadName);
        for (;;) {
            std::shared_ptr<TBandCall> call;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [this] { return !calls_.empty() || stopping_; });
                if (calls_.empty()) return;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call->TakeBands();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<TBandCall>> calls_;
    bool stopping_ = false;  // under lock_
    std::thread thread_;     // joined only when the helpers are stopped
};

class THelperPool;

// The helpers, started as calls first need them and kept until StopRowBandHelpers or for the rest
// of the process (never destroyed at exit, so that no order of exit can leave a helper waiting on
// a freed queue).
constinit std::mutex g_poolLock;
constinit THelperPool* g_pool = nullptr;  // under g_poolLock

class THelperPool {
public:
    static THelperPool& Instance()
    {
        const std::lock_guard guard(g_poolLock);
        if (g_pool == nullptr) g_pool = new THelperPool;
        return *g_pool;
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

void ForEachRowBandShared(int32_t rows, int64_t bytesPerRow, const TRowBandWork& work)
{
    if (rows <= 0) return;
    constexpr int32_t kBandsPerThread = 8;
    const int32_t threads = RowBandCount(rows, bytesPerRow);
    ForEachOfRowBands(rows, threads > 1 ? std::min(rows, kBandsPerThread * threads) : 1, work);
}

void ForEachOfRowBands(int32_t rows, int32_t bands, const TRowBandWork& work)
{
    if (rows <= 0) return;
    bands = std::clamp(bands, 1, rows);
    const auto call = std::make_shared<TBandCall>(work, rows, bands);
    if (!t_inBand) {
        // More bands than threads are shared out as the threads come free.
        const int32_t threads = std::min({bands, RowBandThreadLimit(), UsableProcessorCount()});
        if (threads > 1) {
            THelperPool& pool = THelperPool::Instance();
            for (int32_t helper = 0; helper < threads - 1; ++helper) {
                // No thread to be had: the bands are left to the threads there are.
                if (THelper* thread = pool.At(helper); thread != nullptr) thread->Post(call);
            }
        }
    }
    call->TakeBands();
    call->Finish();
}

void StopRowBandHelpers()
{
    THelperPool* pool = nullptr;
    {
        const std::lock_guard guard(g_poolLock);
        std::swap(pool, g_pool);
    }
    delete pool;
}

}  // namespace orbenta
