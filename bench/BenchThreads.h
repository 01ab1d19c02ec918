// The thread count of one benchmark run, set alike on both sides of a pair: our row bands, the
// image codec library (its primitives run on OpenCV's pool, its JPEG 2000 coder on threads of its
// own) and OpenCV itself. The defaults come back when the run ends.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include <malloc.h>

#include "imaging/codecs/HvxImgLib.h"
#include "platform/rtl/ParallelRows.h"

namespace orbenta {

// The runs of a pair: on one thread and on the row-band default (the usable processors, at most
// 8), each after a warm-up, so that neither side's time holds the first touch of its buffers
// (page faults cost a lot on virtual machines).
inline void PairRuns(benchmark::internal::Benchmark* b)
{
    b->Arg(1);
    if (RowBandThreadLimit() > 1) b->Arg(RowBandThreadLimit());
    b->MinWarmUpTime(0.2);
}

// The runs of a pair held against figures for one and four threads: those two counts whatever the
// machine has, each after a warm-up.
inline void OneAndFourThreads(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(4)->MinWarmUpTime(0.2);
}

// Freed memory stays with the heap for the rest of the run, large blocks included: a side that
// allocates its images afresh on every call then pays no page faults that the other side, keeping
// its buffers, does not pay, and a pair times the work alone. Called by each benchmark of such a
// pair; the first call sets the heap up.
inline void KeepFreedMemory()
{
    static const bool kept = [] {
        // 32 MiB is the largest block the heap itself may hand out; larger ones are mapped.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, INT32_MAX);
        return true;
    }();
    (void)kept;
}

class TThreadsForRun {
public:
    explicit TThreadsForRun(const benchmark::State& state)
    {
        const auto threads = static_cast<int32_t>(state.range(0));
        SetRowBandThreadLimit(threads);
        CheckIppStatus(ippSetNumThreads(threads));
        cv::setNumThreads(threads);
    }
    ~TThreadsForRun()
    {
        SetRowBandThreadLimit(0);
        ippSetNumThreads(ImgLibThreadCount(ImgLibCoreCount()));
        cv::setNumThreads(-1);
    }
    TThreadsForRun(const TThreadsForRun&) = delete;
    TThreadsForRun& operator=(const TThreadsForRun&) = delete;
};

}  // namespace orbenta
