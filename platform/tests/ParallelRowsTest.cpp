#include "platform/rtl/ParallelRows.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <set>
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
        EXPECT_EQ(static_cast<size_t>(expected), threads.size());
        EXPECT_LE(expected, std::min(c.limit, UsableProcessorCount()));
        if (static_cast<int64_t>(c.rows) * c.bytesPerRow < (int64_t{512} << 10)) {
            EXPECT_EQ(1, expected);
        }
    }
    SetRowBandThreadLimit(0);
    EXPECT_EQ(std::min(UsableProcessorCount(), 8), RowBandThreadLimit());
    ForEachRowBand(0, 100, [](int32_t, int32_t) { ADD_FAILURE() << "no rows, no work"; });
}

}  // namespace
}  // namespace orbenta
