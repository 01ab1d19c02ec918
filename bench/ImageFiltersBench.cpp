// The costly enhancement filters of the image processor on a 3000 x 2000 16-bit image, each
// beside the nearest OpenCV operation doing the same work (the viewer runs the LoG sharpening on
// every image it shows). Smoothing, LoG and CLAHE run on one thread and on the row-band default
// on both sides (BenchThreads.h); median and Wiener on one (the argument); the median also in place
// on both sides in turns. The OpenCV side checks its result
// against ours once its runs are done (equal, or for the smoothing within the one level that our
// rounding between its two passes may cost). CLAHE also runs in turns, image by image, for a ratio
// that a busy machine disturbs less.
//
// The 5 x 5 median, 2026-12-29, shared 15-processor machine (load average 5-27 from other
// builds), `taskset -c 12-14`, one thread: BM_Median5_InPlaceInTurns 0.86-1.14 in eight runs
// (0.99-1.08, median 1.04, in the five longer ones) while ours ran OpenCV's medianBlur itself after a bordered copy (ours alone 33-35 ms
// in place against OpenCV's 30 ms out of place; OpenCV's 16-lane network keeps the 25 samples of a
// window on the stack). Since the image library's median runs the same kind of network on 32 lanes
// with the window in registers: 0.57-0.69 in three runs on the quieter machine and 0.49-0.51 in
// five under load (ours alone 20-25 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "foundation/util/NumericHelpers.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageProcessor.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000, kHeight = 2000;

cv::Mat View(IHvxMemoryIpp* buffer)
{
    const TPoint size = buffer->GetDimensions();
    return cv::Mat(size.Y, size.X, CV_16UC1, buffer->GetData(), static_cast<size_t>(buffer->GetStep()));
}

// A radiograph-like 16-bit image: noise over a gradient with a bright disc, made once.
const cv::Mat& Radiograph()
{
    static const cv::Mat image = [] {
        cv::Mat values(kHeight, kWidth, CV_32F);
        cv::RNG(7).fill(values, cv::RNG::NORMAL, 0, 1500);
        for (int y = 0; y < kHeight; ++y) values.row(y) += 12000 + 10 * y;
        cv::circle(values, cv::Point(1500, 1000), 600, cv::Scalar(50000), -1);
        cv::Mat pixels;
        values.convertTo(pixels, CV_16U);
        return pixels;
    }();
    return image;
}

IntfPtr<IHvxMemoryIpp> NewImage()
{
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(4, kWidth, kHeight);
    cv::Mat view = View(buffer.get());
    Radiograph().copyTo(view);
    return buffer;
}

// Runs filter(processor, dest) on the image; an in-place filter gets the image back before each
// run (not timed).
template <class F>
void RunProcessor(benchmark::State& state, bool inPlace, F&& filter)
{
    IntfPtr<IHvxMemoryIpp> image = NewImage();
    IntfPtr<IHvxMemoryIpp> dest = THvxMemoryIpp::CreateAllocatedWH(4, kWidth, kHeight);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    for (auto _ : state) {
        if (inPlace) {
            state.PauseTiming();
            cv::Mat view = View(image.get());
            Radiograph().copyTo(view);
            state.ResumeTiming();
        }
        filter(processor, dest.get());
        benchmark::DoNotOptimize(image->GetData());
        benchmark::DoNotOptimize(dest->GetData());
    }
}

// The processor's result of filter on the image, once, for the OpenCV side's check.
template <class F>
cv::Mat ProcessorResult(bool inPlace, F&& filter)
{
    IntfPtr<IHvxMemoryIpp> image = NewImage();
    IntfPtr<IHvxMemoryIpp> dest = THvxMemoryIpp::CreateAllocatedWH(4, kWidth, kHeight);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    filter(processor, dest.get());
    return View(inPlace ? image.get() : dest.get()).clone();
}

void CheckSame(benchmark::State& state, const cv::Mat& ours, const cv::Mat& theirs, double tolerance = 0)
{
    if (cv::norm(ours, theirs, cv::NORM_INF) > tolerance) state.SkipWithError("the results differ");
}

// --- Gaussian smoothing (sigma 2: 13 taps) ---------------------------------------------------------

// Our filter into a new raster and OpenCV's work into `result`, in turns (InTurns.h), on the
// thread count of the run: the counter OursOverOpenCv.
template <class OpenCvWork>
void ProcessorInTurns(benchmark::State& state, void (*filter)(TImageProcessor&, IHvxMemoryIpp*), OpenCvWork openCv)
{
    const TThreadsForRun threads(state);
    IntfPtr<IHvxMemoryIpp> image = NewImage();
    IntfPtr<IHvxMemoryIpp> dest = THvxMemoryIpp::CreateAllocatedWH(4, kWidth, kHeight);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    cv::Mat result;
    RunInTurns(
        state, "OursOverOpenCv",
        [&] {
            filter(processor, dest.get());
            benchmark::DoNotOptimize(dest->GetData());
        },
        [&] {
            openCv(result);
            benchmark::DoNotOptimize(result.data);
        });
}

constexpr double kBlurSigma = 2.0;

void Blur(TImageProcessor& p, IHvxMemoryIpp* dest) { p.BlurToImage(dest, kBlurSigma); }

void BM_Blur_Processor(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    RunProcessor(state, false, &Blur);
}

void BM_Blur_OpenCv(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    const int k = GaussKernelSize(kBlurSigma);
    cv::Mat result;
    for (auto _ : state) {
        cv::GaussianBlur(Radiograph(), result, cv::Size(k, k), kBlurSigma, kBlurSigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(result.data);
    }
    CheckSame(state, ProcessorResult(false, &Blur), result, 1);
}

// Both smoothing sides in turns (InTurns.h): the counter OursOverOpenCv.
void BM_Blur_InTurns(benchmark::State& state)
{
    const int k = GaussKernelSize(kBlurSigma);
    ProcessorInTurns(state, &Blur, [k](cv::Mat& result) {
        cv::GaussianBlur(Radiograph(), result, cv::Size(k, k), kBlurSigma, kBlurSigma, cv::BORDER_REPLICATE);
    });
}

// --- LoG sharpening (sigma 2.4: 15 x 15) --------------------------------------------------------

constexpr double kSigma = 2.4, kAmount = 3.0;

void LoG(TImageProcessor& p, IHvxMemoryIpp*) { p.LoGFilterConv(kSigma, kAmount, 0); }

void BM_LoG_Processor(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    RunProcessor(state, true, &LoG);
}

// The same sharpening written with OpenCV in the same separable form as ours: with
// g(t) = exp(-t^2 / (2 sigma^2)) and q(t) = t^2 / (2 sigma^2) g(t), the k x k kernel
// c (1 - d) exp(-d) is c [g g - q g - g q] less its sum S at the centre, so the response is two
// row passes and two column passes of k taps over the float image (edges replicated) and S times
// the image; the result is the image less the response, rounded back.
void BM_LoG_OpenCv(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    const int k = std::max(GaussKernelSize(kSigma), 11), h = k / 2;
    const double c = -10 * kAmount / (std::numbers::pi * std::pow(kSigma, 4));
    cv::Mat cg(1, k, CV_32F), cq(1, k, CV_32F), plainG(k, 1, CV_32F), plainQ(k, 1, CV_32F);
    double sumG = 0, sumQ = 0;
    for (int t = -h; t <= h; ++t) {
        const double d = t * t / (2 * kSigma * kSigma), g = std::exp(-d);
        sumG += g;
        sumQ += d * g;
        cg.at<float>(t + h) = static_cast<float>(c * g);
        cq.at<float>(t + h) = static_cast<float>(c * d * g);
        plainG.at<float>(t + h) = static_cast<float>(g);
        plainQ.at<float>(t + h) = static_cast<float>(d * g);
    }
    const auto centreSum = static_cast<float>(c * (sumG * sumG - 2 * sumQ * sumG));
    const cv::Point anchor(-1, -1);
    cv::Mat values, rowsG, rowsQ, response, separable, result;
    for (auto _ : state) {
        Radiograph().convertTo(values, CV_32F);
        cv::filter2D(values, rowsG, CV_32F, cg, anchor, 0, cv::BORDER_REPLICATE);
        cv::filter2D(values, rowsQ, CV_32F, cq, anchor, 0, cv::BORDER_REPLICATE);
        cv::filter2D(rowsG, response, CV_32F, plainQ, anchor, 0, cv::BORDER_REPLICATE);
        cv::subtract(rowsG, rowsQ, rowsG);
        cv::filter2D(rowsG, separable, CV_32F, plainG, anchor, 0, cv::BORDER_REPLICATE);
        cv::subtract(separable, response, separable);
        cv::multiply(values, centreSum, response);
        cv::subtract(separable, response, separable);
        cv::subtract(values, separable, values);
        values.convertTo(result, CV_16U);
        benchmark::DoNotOptimize(result.data);
    }
    CheckSame(state, ProcessorResult(true, &LoG), result);
}

// --- 5 x 5 median ---------------------------------------------------------------------------------

void BM_Median5_Processor(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    RunProcessor(state, true, [](TImageProcessor& p, IHvxMemoryIpp*) { p.MedianFilter(5); });
}

void BM_Median5_OpenCv(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    cv::Mat result;
    for (auto _ : state) {
        cv::medianBlur(Radiograph(), result, 5);
        benchmark::DoNotOptimize(result.data);
    }
}

// Both sides in place in turns (InTurns.h), as the viewer filters an image: OpenCV's median in
// place works from its own copy of the source, ours from the bordered copy it reads. Each side's
// image gets the picture back after its turn, untimed; the results are checked equal first. The
// counter OursOverOpenCv.
void BM_Median5_InPlaceInTurns(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    IntfPtr<IHvxMemoryIpp> image = NewImage();
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    cv::Mat theirs = Radiograph().clone();
    processor.MedianFilter(5);
    cv::medianBlur(theirs, theirs, 5);
    CheckSame(state, View(image.get()), theirs);
    const auto restore = [&](int side) {
        if (side == 0) {
            cv::Mat view = View(image.get());
            Radiograph().copyTo(view);
        } else {
            Radiograph().copyTo(theirs);
        }
    };
    restore(0);
    restore(1);
    RunInTurns(
        state, "OursOverOpenCv",
        [&] {
            processor.MedianFilter(5);
            benchmark::DoNotOptimize(image->GetData());
        },
        [&] {
            cv::medianBlur(theirs, theirs, 5);
            benchmark::DoNotOptimize(theirs.data);
        },
        restore);
}

// --- CLAHE, 8 x 8 regions, one bin per level --------------------------------------------------

void Clahe(TImageProcessor& p, IHvxMemoryIpp* dest) { p.ClaheFilterTo(dest, 8, 65536, 2.0, 1.0, 0, 1, 0); }

void BM_Clahe_Processor(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    RunProcessor(state, false, &Clahe);
}

void BM_Clahe_OpenCv(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(8, 8));
    cv::Mat result;
    for (auto _ : state) {
        clahe->apply(Radiograph(), result);
        benchmark::DoNotOptimize(result.data);
    }
    CheckSame(state, ProcessorResult(false, &Clahe), result);
}

// Both CLAHE sides in turns (InTurns.h): the counter OursOverOpenCv.
void BM_Clahe_InTurns(benchmark::State& state)
{
    const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(8, 8));
    ProcessorInTurns(state, &Clahe, [&clahe](cv::Mat& result) { clahe->apply(Radiograph(), result); });
}

// --- Wiener, 5 x 5 --------------------------------------------------------------------------------

void BM_Wiener5_Processor(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    RunProcessor(state, false,
                 [](TImageProcessor& p, IHvxMemoryIpp* dest) { p.WienerTo(dest->GetData(), dest->GetStep(), 0, 5); });
}

// OpenCV has no Wiener filter: the local means and variances by box filters and the same
// per-pixel rule, noise estimated as the mean local variance.
void BM_Wiener5_OpenCv(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    cv::Mat values, mean, meanOfSquares, variance, gain, limited, result;
    for (auto _ : state) {
        Radiograph().convertTo(values, CV_32F);
        cv::boxFilter(values, mean, -1, cv::Size(5, 5), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        cv::sqrBoxFilter(values, meanOfSquares, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        cv::subtract(meanOfSquares, mean.mul(mean), variance);
        const double noise = cv::mean(variance)[0];
        cv::subtract(variance, noise, gain);
        cv::max(gain, 0.0, gain);
        cv::max(variance, noise, limited);
        cv::divide(gain, limited, gain);
        cv::subtract(values, mean, values);
        cv::multiply(gain, values, values);
        cv::add(mean, values, values);
        values.convertTo(result, CV_16U);
        benchmark::DoNotOptimize(result.data);
    }
}

BENCHMARK(BM_Blur_Processor)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Blur_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Blur_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_LoG_Processor)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_LoG_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Median5_Processor)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->MinWarmUpTime(0.2);
BENCHMARK(BM_Median5_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->MinWarmUpTime(0.2);
BENCHMARK(BM_Median5_InPlaceInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->MinWarmUpTime(0.2);
BENCHMARK(BM_Clahe_Processor)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Clahe_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Clahe_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Wiener5_Processor)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->MinWarmUpTime(0.2);
BENCHMARK(BM_Wiener5_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->MinWarmUpTime(0.2);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    orbenta::LoadImgLib();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
