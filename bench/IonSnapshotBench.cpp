// The Ion module's snapshot road on a 1600 x 1200 24-bit frame (gray as the mean of the three
// samples, then 1000 x 750 by super-sampling, into the delivered 8-bit DIB) beside OpenCV's
// cvtColor to gray and resize with INTER_AREA of the same frame to the same size, in turns; the
// counter "ours/opencv" is the median ratio (at most 1.2 is the aim).
//
// 2026-12-30, shared machine, Release, runs in turns with a build of the code before: on one
// processor (`taskset -c 11`, three runs) 1.20-1.22 before, 1.01-1.02 with the gray mean on AVX2
// and in row bands; on four processors (`taskset -c 3-6`, two runs) 1.84-1.90 before (the gray
// mean ran scalar on one thread), 1.09-1.16 after. Both sides resample with OpenCV's area
// resize, which is most of the time.
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/InTurns.h"
#include "imaging/dib/DibHelpers.h"
#include "plugins/xray_modules/MxSensIon/IonImage.h"

namespace orbenta {
namespace {

constexpr int kWidth = 1600, kHeight = 1200;

// A frame with structure and noise, as DIB rows.
HGLOBAL Frame()
{
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(kWidth, kHeight, 24, 0, size);
    const TLockedDib locked(dib);
    cv::Mat view(kHeight, kWidth, CV_8UC3, DibGetBits(locked.Dib()), static_cast<size_t>(DibRowBytes(locked.Dib())));
    cv::RNG rng(11);
    rng.fill(view, cv::RNG::NORMAL, 120, 35);
    cv::circle(view, cv::Point(800, 600), 400, cv::Scalar(40, 200, 90), -1);
    return dib;
}

void BM_IonSnapshot_OursVsOpenCv(benchmark::State& state)
{
    HGLOBAL frame = Frame();
    const TLockedDib locked(frame);
    const cv::Mat source(kHeight, kWidth, CV_8UC3, DibGetBits(locked.Dib()), static_cast<size_t>(DibRowBytes(locked.Dib())));
    cv::Mat gray(kHeight, kWidth, CV_8UC1), small(750, 1000, CV_8UC1);
    RunInTurns(
        state, "ours/opencv",
        [&] {
            size_t size = 0;
            HGLOBAL snapshot = MxSensIon::IonSnapshotDib(frame, size, [](const std::string&) {});
            benchmark::DoNotOptimize(snapshot);
            GlobalFree(snapshot);
        },
        [&] {
            cv::cvtColor(source, gray, cv::COLOR_BGR2GRAY);
            cv::resize(gray, small, small.size(), 0, 0, cv::INTER_AREA);
            benchmark::DoNotOptimize(small.data);
        });
    GlobalFree(frame);
}
BENCHMARK(BM_IonSnapshot_OursVsOpenCv)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
