// The costly enhancement filters of the image processor on a 3000 x 2000 16-bit image, each
// beside the nearest OpenCV operation doing the same work, all on one thread (the viewer runs
// the LoG sharpening on every image it shows).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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

// --- LoG sharpening (sigma 2.4: 15 x 15) --------------------------------------------------------

constexpr double kSigma = 2.4, kAmount = 3.0;

void BM_LoG_Processor(benchmark::State& state)
{
    RunProcessor(state, true, [](TImageProcessor& p, IHvxMemoryIpp*) { p.LoGFilterConv(kSigma, kAmount, 0); });
}

// The same sharpening written with OpenCV: the k x k kernel over the float image, edges
// replicated, subtracted from it and rounded back.
void BM_LoG_OpenCv(benchmark::State& state)
{
    const int k = std::max(GaussKernelSize(kSigma), 11), h = k / 2;
    const double c = -10 * kAmount / (std::numbers::pi * std::pow(kSigma, 4));
    cv::Mat kernel(k, k, CV_32F);
    for (int dy = -h; dy <= h; ++dy) {
        for (int dx = -h; dx <= h; ++dx) {
            const double d = (dx * dx + dy * dy) / (2 * kSigma * kSigma);
            kernel.at<float>(dy + h, dx + h) = static_cast<float>(c * (1 - d) * std::exp(-d));
        }
    }
    kernel.at<float>(h, h) -= static_cast<float>(cv::sum(kernel)[0]);
    cv::Mat values, response, result;
    for (auto _ : state) {
        Radiograph().convertTo(values, CV_32F);
        cv::filter2D(values, response, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::subtract(values, response, values);
        values.convertTo(result, CV_16U);
        benchmark::DoNotOptimize(result.data);
    }
}

// --- 5 x 5 median ---------------------------------------------------------------------------------

void BM_Median5_Processor(benchmark::State& state)
{
    RunProcessor(state, true, [](TImageProcessor& p, IHvxMemoryIpp*) { p.MedianFilter(5); });
}

void BM_Median5_OpenCv(benchmark::State& state)
{
    cv::Mat result;
    for (auto _ : state) {
        cv::medianBlur(Radiograph(), result, 5);
        benchmark::DoNotOptimize(result.data);
    }
}

// --- CLAHE, 8 x 8 regions, one bin per level --------------------------------------------------

void BM_Clahe_Processor(benchmark::State& state)
{
    RunProcessor(state, false, [](TImageProcessor& p, IHvxMemoryIpp* dest) { p.ClaheFilterTo(dest, 8, 65536, 2.0, 1.0, 0, 1, 0); });
}

void BM_Clahe_OpenCv(benchmark::State& state)
{
    const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(8, 8));
    cv::Mat result;
    for (auto _ : state) {
        clahe->apply(Radiograph(), result);
        benchmark::DoNotOptimize(result.data);
    }
}

// --- Wiener, 5 x 5 --------------------------------------------------------------------------------

void BM_Wiener5_Processor(benchmark::State& state)
{
    RunProcessor(state, false,
                 [](TImageProcessor& p, IHvxMemoryIpp* dest) { p.WienerTo(dest->GetData(), dest->GetStep(), 0, 5); });
}

// OpenCV has no Wiener filter: the local means and variances by box filters and the same
// per-pixel rule, noise estimated as the mean local variance.
void BM_Wiener5_OpenCv(benchmark::State& state)
{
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

BENCHMARK(BM_LoG_Processor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoG_OpenCv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median5_Processor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median5_OpenCv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clahe_Processor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clahe_OpenCv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wiener5_Processor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wiener5_OpenCv)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    // Binding the library sets its thread count; both sides then run on one thread.
    orbenta::LoadImgLib();
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
