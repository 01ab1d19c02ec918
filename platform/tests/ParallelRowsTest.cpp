#include "platform/rtl/ParallelRows.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/SystemInfo.h"

namespace orbenta {
namespace {

TEST(ParallelRowsTest, UsableProcessorsFollowTheAffinityMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(set), &set));
    EXPECT_EQ(CPU_COUNT(&set), UsableProcessorCount());
    // Narrowed to one processor on this thread (the mask of the calling thread counts).
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
    EXPECT_EQ(1, UsableProcessorCount());
    EXPECT_EQ(1, RowBandCount(100000, 100000));  // never more threads than processors
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(set), &set));
}

// Every row is handled once, by one band; bands are consecutive; small images stay on the
// calling thread.
TEST(ParallelRowsTest, BandsCoverEveryRowOnce)
{
    struct Case {
        int32_t rows;
        int64_t bytesPerRow;
        int32_t limit;
    };
    for (const Case& c : {Case{2000, 3000, 8}, Case{7, 1 << 20, 8}, Case{1, 1 << 30, 8}, Case{1000, 100, 8},
                          Case{2000, 3000, 1}, Case{4999, 6000, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows of " << c.bytesPerRow << ", limit " << c.limit);
        SetRowBandThreadLimit(c.limit);
        std::vector<std::atomic<int>> seen(static_cast<size_t>(c.rows));
        std::mutex lock;
        std::set<std::thread::id> threads;
        int bands = 0;
        ForEachRowBand(c.rows, c.bytesPerRow, [&](int32_t first, int32_t end) {
            EXPECT_LT(first, end);
            for (int32_t y = first; y < end; ++y) ++seen[static_cast<size_t>(y)];
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
            ++bands;
        });
        for (const auto& s : seen) ASSERT_EQ(1, s.load());
        const int32_t expected = RowBandCount(c.rows, c.bytesPerRow);
        EXPECT_EQ(expected, bands);
        // A thread takes the next free band: a helper that starts late leaves its band to others.
        EXPECT_GE(static_cast<size_t>(expected), threads.size());
        EXPECT_LE(expected, std::min(c.limit, UsableProcessorCount()));
        if (static_cast<int64_t>(c.rows) * c.bytesPerRow < (int64_t{512} << 10)) {
            EXPECT_EQ(1, expected);
        }
    }
    SetRowBandThreadLimit(0);
    EXPECT_EQ(std::min(UsableProcessorCount(), 8), RowBandThreadLimit());
    ForEachRowBand(0, 100, [](int32_t, int32_t) { ADD_FAILURE() << "no rows, no work"; });
}

// The helpers live on: the calls of a run use the same few threads (a thread per band and call
// would cost a thread start each time). Kernel thread ids are not reused soon. A helper that
// comes late leaves its band to the others, so the work waits until a band was seen on a helper.
TEST(ParallelRowsTest, CallsShareLastingHelperThreads)
{
    SetRowBandThreadLimit(4);
    const int32_t bands = RowBandCount(4000, 4000);
    ASSERT_GT(bands, 1) << "needs a machine with at least two usable processors";
    std::mutex lock;
    std::set<pid_t> helpers;
    const pid_t caller = gettid();
    for (int call = 0; call < 20; ++call) {
        std::atomic<bool> helped{false};
        ForEachRowBand(4000, 4000, [&](int32_t, int32_t) {
            if (gettid() == caller) {
                // Hold the calling thread until a helper took a band, so every call has one.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!helped.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
                return;
            }
            helped = true;
            const std::lock_guard guard(lock);
            helpers.insert(gettid());
        });
    }
    SetRowBandThreadLimit(0);
    EXPECT_FALSE(helpers.empty());
    EXPECT_GE(static_cast<size_t>(bands - 1), helpers.size());
    EXPECT_EQ(0u, helpers.count(caller));
}

size_t ThreadsOfProcess()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

// A library about to be unloaded stops the helpers: their threads end (none is left running code
// that goes away), and a later call starts new ones and still covers every row.
TEST(ParallelRowsTest, StoppedHelpersEndTheirThreadsAndComeBackWhenNeeded)
{
    SetRowBandThreadLimit(4);
    ASSERT_GT(RowBandCount(4000, 4000), 1) << "needs a machine with at least two usable processors";
    StopRowBandHelpers();
    const auto settles = [](size_t threads) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ThreadsOfProcess() != threads && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ThreadsOfProcess() == threads;
    };
    const size_t before = ThreadsOfProcess();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::atomic<int>> seen(4000);
        ForEachRowBand(4000, 4000, [&](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) ++seen[static_cast<size_t>(y)];
        });
        for (const auto& s : seen) ASSERT_EQ(1, s.load());
        EXPECT_LT(before, ThreadsOfProcess());
        StopRowBandHelpers();
        EXPECT_TRUE(settles(before)) << ThreadsOfProcess() << " threads instead of " << before;
    }
    SetRowBandThreadLimit(0);
}

// The bands of a given count start where RowBandStart says; a band on a helper that splits its
// rows again runs them itself (no helper waits for another); an exception of a band is raised again once
// every band is done, the first band's in band order.
TEST(ParallelRowsTest, GivenBandsNestedCallsAndExceptions)
{
    SetRowBandThreadLimit(8);
    std::vector<std::atomic<int>> seen(1000);
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    ForEachOfRowBands(1000, 3, [&](int32_t first, int32_t end) {
        {
            const std::lock_guard guard(lock);
            ranges.emplace_back(first, end);
        }
        const auto outer = std::this_thread::get_id();
        ForEachRowBand(end - first, 1 << 20, [&](int32_t a, int32_t b) {
            if (first > 0) {
                EXPECT_TRUE(outer == std::this_thread::get_id());  // bands on helpers
            }
            for (int32_t y = first + a; y < first + b; ++y) ++seen[static_cast<size_t>(y)];
        });
    });
    for (const auto& s : seen) ASSERT_EQ(1, s.load());
    std::sort(ranges.begin(), ranges.end());
    ASSERT_EQ(3u, ranges.size());
    for (int32_t band = 0; band < 3; ++band) {
        EXPECT_EQ(RowBandStart(1000, 3, band), ranges[static_cast<size_t>(band)].first);
        EXPECT_EQ(RowBandStart(1000, 3, band + 1), ranges[static_cast<size_t>(band)].second);
    }

    std::atomic<int> done{0};
    try {
        ForEachOfRowBands(1000, 4, [&](int32_t first, int32_t) {
            ++done;
            if (first > 0) throw std::runtime_error("band from " + std::to_string(first));
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("band from 250", e.what());
    }
    EXPECT_EQ(4, done.load());
    SetRowBandThreadLimit(0);
}

// More bands than threads: every row once, on no more threads than the limit allows; the shared
// split makes at least as many bands as the plain one and uses no more threads.
TEST(ParallelRowsTest, MoreBandsThanThreadsStayWithinTheLimit)
{
    for (int32_t limit : {1, 2, 3, 8}) {
        SCOPED_TRACE(::testing::Message() << "limit " << limit);
        SetRowBandThreadLimit(limit);
        for (const bool shared : {false, true}) {
            std::vector<std::atomic<int>> seen(3001);
            std::mutex lock;
            std::set<std::thread::id> threads;
            int bands = 0;
            auto work = [&](int32_t first, int32_t end) {
                for (int32_t y = first; y < end; ++y) ++seen[static_cast<size_t>(y)];
                const std::lock_guard guard(lock);
                threads.insert(std::this_thread::get_id());
                ++bands;
            };
            if (shared) {
                ForEachRowBandShared(3001, 4000, work);
            } else {
                ForEachOfRowBands(3001, 16, work);
            }
            for (const auto& s : seen) ASSERT_EQ(1, s.load());
            const int32_t plain = RowBandCount(3001, 4000);
            EXPECT_GE(static_cast<size_t>(std::min(limit, UsableProcessorCount())), threads.size());
            if (shared) {
                EXPECT_GE(bands, plain);
                EXPECT_GE(static_cast<size_t>(plain), threads.size());
            } else {
                EXPECT_EQ(16, bands);
            }
        }
    }
    SetRowBandThreadLimit(0);
    ForEachRowBandShared(0, 100, [](int32_t, int32_t) { ADD_FAILURE() << "no rows, no work"; });
}

}  // namespace
}  // namespace orbenta
