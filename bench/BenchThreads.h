// The thread count of one benchmark run, set alike on both sides of a pair: our row bands, the
// image codec library (its primitives run on OpenCV's pool, its JPEG 2000 coder on threads of its
// own) and OpenCV itself. The defaults come back when the run ends.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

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
