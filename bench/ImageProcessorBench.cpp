// The image processor's resampling, histogram and table application on a 3000 x 2000 image,
// each beside the same operation done directly with OpenCV (table application on the same number
// of threads on both sides).
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImgLut.h"

namespace orbenta {
namespace {

// Times the in-house image operations and their OpenCV counterparts on shared synthetic gray
// images. The sources are built on first use and wrapped for OpenCV without a copy, so both sides
// read the same pixels. Sources, tables and fixed-size destinations are prepared before the timed
// loops, which leaves the operation itself to be measured. The 8-bit table pair is also compared
// pixel by pixel after its loop and timed in alternation for a ratio.
constexpr int kWidth = 3000, kHeight = 2000;

// Makes only a header over the buffer's memory: the buffer must outlive the view, and type must
// match its pixel format. The step is a row's length in bytes, so any padding at the row ends is
// skipped.
cv::Mat View(IHvxMemoryIpp* buffer, int type)
{
    const TPoint size = buffer->GetDimensions();
    return cv::Mat(size.Y, size.X, type, buffer->GetData(), static_cast<size_t>(buffer->GetStep()));
}

// A 16-bit (or 8-bit) gray image with structure and noise, made once.
IntfPtr<IHvxMemoryIpp> Image(int32_t format)
{
    // Any format other than 4 is viewed as 8-bit, so a new format needs its own case here and in
    // the values below.
    const int type = format == 4 ? CV_16UC1 : CV_8UC1;
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, kWidth, kHeight);
    cv::Mat view = View(buffer.get(), type);
    // The fixed seed gives the same pixels in every run, which keeps timings comparable.
    cv::RNG rng(7);
    rng.fill(view, cv::RNG::NORMAL, format == 4 ? 20000 : 100, format == 4 ? 6000 : 30);
    // Thickness -1 fills the disc. Its radius of 600 covers about 1.13 of the 6 million pixels
    // with one constant level, the rest stays noise.
    cv::circle(view, cv::Point(1500, 1000), 600, cv::Scalar(format == 4 ? 50000 : 220), -1);
    return buffer;
}

const IntfPtr<IHvxMemoryIpp>& Gray16()
{
    // Built by the first caller and kept until the program ends. Callers fetch it before their
    // loops, so its making is not timed.
    static const IntfPtr<IHvxMemoryIpp> image = Image(4);
    return image;
}

const IntfPtr<IHvxMemoryIpp>& Gray8()
{
    static const IntfPtr<IHvxMemoryIpp> image = Image(1);
    return image;
}

// --- resize: cubic to half size, super-sampling to a quarter ----------------------------------

void ResizeProcessor(benchmark::State& state, int32_t interpolation, int width, int height)
{
    TImageProcessor processor;
    processor.AttachBuffer(Gray16().get());
    IntfPtr<IHvxMemoryIpp> dest = THvxMemoryIpp::CreateAllocatedWH(4, width, height);
    for (auto _ : state) {
        processor.ResampleToImage(dest.get(), interpolation);
        benchmark::DoNotOptimize(dest->GetData());
    }
}

void ResizeOpenCv(benchmark::State& state, int interpolation, int width, int height)
{
    const cv::Mat source = View(Gray16().get(), CV_16UC1);
    // Already has the size and type that cv::resize asks for, so the loop reuses this memory
    // instead of allocating.
    cv::Mat dest(height, width, CV_16UC1);
    for (auto _ : state) {
        // With both scale factors 0 OpenCV derives them from the sizes, for example 3000 / 1500 =
        // 2.
        cv::resize(source, dest, dest.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(dest.data);
    }
}

void BM_ResizeCubic_Processor(benchmark::State& state) { ResizeProcessor(state, 4, 1500, 1000); }
void BM_ResizeCubic_OpenCv(benchmark::State& state) { ResizeOpenCv(state, cv::INTER_CUBIC, 1500, 1000); }
// 3000 / 750 and 2000 / 500 are both exactly 4, so OpenCV's area mode averages whole blocks of 16
// source pixels.
void BM_ResizeSuper_Processor(benchmark::State& state) { ResizeProcessor(state, 8, 750, 500); }
void BM_ResizeSuper_OpenCv(benchmark::State& state) { ResizeOpenCv(state, cv::INTER_AREA, 750, 500); }
BENCHMARK(BM_ResizeCubic_Processor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeCubic_OpenCv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeSuper_Processor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeSuper_OpenCv)->Unit(benchmark::kMillisecond);

// --- histogram of all 65536 levels -------------------------------------------------------------

void BM_Histogram16_Processor(benchmark::State& state)
{
    TImageProcessor processor;
    processor.AttachBuffer(Gray16().get());
    TImageHistogram histogram;
    for (auto _ : state) {
        processor.GetHistogram(histogram, 65536, false, false, false);
        benchmark::DoNotOptimize(histogram.Source.Channels[0]->Total);
    }
}

void BM_Histogram16_OpenCv(benchmark::State& state)
{
    const cv::Mat source = View(Gray16().get(), CV_16UC1);
    const int channels[] = {0};
    const int sizes[] = {65536};
    // The upper bound is exclusive: 65536 keeps level 65535 in, and 65536 bins over this range are
    // one level wide, so 50000 lands in bin 50000.
    const float range[] = {0, 65536};
    const float* ranges[] = {range};
    cv::Mat hist;
    for (auto _ : state) {
        // The empty mask counts all pixels, and without the accumulate flag each call starts again
        // from zero.
        cv::calcHist(&source, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
        benchmark::DoNotOptimize(hist.data);
    }
}
BENCHMARK(BM_Histogram16_Processor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Histogram16_OpenCv)->Unit(benchmark::kMillisecond);

// --- lookup tables: OpenCV applies tables to 8-bit images only --------------------------------
// Each pair runs on the same number of threads on both sides (the argument, TThreadsForRun).

void BM_Lut8_TImgLut(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    TImgLut lut(1, TImgLut::Mode8);
    lut.BuildWindow(30, 220, 0.5, 0.6);
    IHvxMemoryIpp* source = Gray8().get();
    IntfPtr<IHvxMemoryIpp> dest = THvxMemoryIpp::CreateAllocatedWH(1, kWidth, kHeight);
    for (auto _ : state) {
        lut.Apply8u(static_cast<Ipp8u*>(source->GetData()), source->GetStep(), IppiSize{kWidth, kHeight}, dest->GetStep(),
                    static_cast<Ipp8u*>(dest->GetData()));
        benchmark::DoNotOptimize(dest->GetData());
    }
}

// The window table of the 8-bit pairs, as ours and as OpenCV's table, and the image they map.
struct TLut8Pair {
    // The table member already points at the lut's storage when this body runs, so BuildWindow has
    // to fill that storage in place; moving it would leave the table dangling. The arguments match
    // those of BM_Lut8_TImgLut, so the runs use the same mapping.
    TLut8Pair() { lut.BuildWindow(30, 220, 0.5, 0.6); }
    // Must stay declared before table, because members are initialised in declaration order and
    // table takes its pointer from here.
    TImgLut lut{1, TImgLut::Mode8};
    const cv::Mat table{1, 256, CV_8UC1, const_cast<uint8_t*>(lut.Table().data())};
    const cv::Mat source = View(Gray8().get(), CV_8UC1);
};

void BM_Lut8_OpenCv(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    const TLut8Pair pair;
    const TImgLut& lut = pair.lut;
    const cv::Mat& table = pair.table;
    const cv::Mat& source = pair.source;
    cv::Mat dest(kHeight, kWidth, CV_8UC1);
    for (auto _ : state) {
        cv::LUT(source, table, dest);
        benchmark::DoNotOptimize(dest.data);
    }
    cv::Mat ours(kHeight, kWidth, CV_8UC1);
    lut.Apply8u(source.data, static_cast<int32_t>(source.step), IppiSize{kWidth, kHeight}, static_cast<int32_t>(ours.step), ours.data);
    // The infinity norm is the largest single difference, so one pixel off by 1 is enough to fail
    // the run.
    if (cv::norm(ours, dest, cv::NORM_INF) != 0) state.SkipWithError("the tables' results differ");
}

// Both 8-bit table sides in turns (InTurns.h): the counter OursOverOpenCv.
void BM_Lut8_InTurns(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    const TLut8Pair pair;
    const TImgLut& lut = pair.lut;
    const cv::Mat& table = pair.table;
    const cv::Mat& source = pair.source;
    cv::Mat ours(kHeight, kWidth, CV_8UC1), theirs(kHeight, kWidth, CV_8UC1);
    // The time reported per iteration holds both sides and two 2 ms pauses, so only the counter
    // compares them.
    RunInTurns(
        state, "OursOverOpenCv",
        [&] {
            lut.Apply8u(source.data, static_cast<int32_t>(source.step), IppiSize{kWidth, kHeight},
                        static_cast<int32_t>(ours.step), ours.data);
            benchmark::DoNotOptimize(ours.data);
        },
        [&] {
            cv::LUT(source, table, theirs);
            benchmark::DoNotOptimize(theirs.data);
        });
}

void BM_Lut16_TImgLut(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    TImgLut lut(4, TImgLut::Mode16);
    // The noise has mean 20000 and deviation 6000, so the lower limit lies two deviations below
    // the mean, and the disc at 50000 falls inside the window.
    lut.BuildWindow(8000, 56000, -0.5, 0.5);
    IHvxMemoryIpp* source = Gray16().get();
    IntfPtr<IHvxMemoryIpp> dest = THvxMemoryIpp::CreateAllocatedWH(4, kWidth, kHeight);
    for (auto _ : state) {
        lut.Apply16u(static_cast<Ipp16u*>(source->GetData()), source->GetStep(), IppiSize{kWidth, kHeight}, dest->GetStep(),
                     static_cast<Ipp16u*>(dest->GetData()));
        benchmark::DoNotOptimize(dest->GetData());
    }
}
// Wall-clock time is used because the default CPU time covers the main thread only and would miss
// work done on helper threads.
BENCHMARK(BM_Lut8_TImgLut)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Lut8_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Lut8_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Lut16_TImgLut)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
