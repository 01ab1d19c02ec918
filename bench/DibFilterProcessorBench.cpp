// What the viewer does for every image it shows: the display DIB of a 3000 x 2000 16-bit image
// through the DIB filter processor with the super filter (preset 2: sigma 2.4, amount 3.0). Beside
// it the same sharpening on the same 8-bit pixels straight through the image processor, so the
// processor's own share (copies of the DIB, the colour table) shows; and the whole path from the
// 16-bit image core to the filtered DIB beside the same chain written with OpenCV, which checks
// that its pixels and colour table equal the DIB's. Every benchmark runs on one thread and on the
// row-band default (BenchThreads.h).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "bench/BenchThreads.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/NumericHelpers.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/DisplayDefaults.h"
#include "imaging/dib/IntensityPalette.h"
#include "imaging/dib/PhotoDisplayData.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000, kHeight = 2000;

// A radiograph-like 16-bit image core: noise over a gradient with a bright disc, 12 significant
// bits, made once.
TImageDataCore& Radiograph()
{
    static const std::unique_ptr<TImageDataCore> core = [] {
        cv::Mat values(kHeight, kWidth, CV_32F);
        cv::RNG(7).fill(values, cv::RNG::NORMAL, 0, 1500);
        for (int y = 0; y < kHeight; ++y) values.row(y) += 12000 + 10 * y;
        cv::circle(values, cv::Point(1500, 1000), 600, cv::Scalar(50000), -1);
        std::unique_ptr<TImageDataCore> made = TImageDataCore::Create();
        IntfPtr<IHvxMemoryIpp> buffer = made->GetIppBuffer();
        buffer->AllocateWH(IppFormat16uC1, kWidth, kHeight);
        cv::Mat view(kHeight, kWidth, CV_16UC1, buffer->GetData(), static_cast<size_t>(buffer->GetStep()));
        values.convertTo(view, CV_16U);
        made->SetPrecision(16);
        return made;
    }();
    return *core;
}

HGLOBAL DisplayDib()
{
    size_t size = 0;
    return Radiograph().ConvertToDib(size, false);
}

struct TSuperFilterRecord : IPhotoDisplayData {
    uint32_t GetFlags() const override { return PhotoFlagSuperFilter | 1u << PhotoFlagSuperFilterLevelShift; }
    int32_t GetStFilterThreshold() const override { return 0; }
    int32_t GetStFilterArea() const override { return 0; }
    int32_t GetStFilterEffect() const override { return 0; }
    TIntensityRecord GetIntensity() const override { return {1, 0.1, 0.9, 0}; }
};

// The processor's status text is a language text.
void LoadLanguage()
{
    static const bool loaded = [] {
        testing_support::ActivateEnglishGlobTexts();
        return true;
    }();
    (void)loaded;
}

void BM_ApplyImageSettings_SuperFilter(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    LoadLanguage();
    TObDibFilterProcessor processor;
    processor.SetDib(DisplayDib(), true);
    const TSuperFilterRecord record;
    for (auto _ : state) {
        processor.ApplyImageSettings(record, {}, false, false);
        benchmark::DoNotOptimize(processor.RtDib().Handle());
    }
}
BENCHMARK(BM_ApplyImageSettings_SuperFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

// The same sharpening and window on the DIB's pixels through the image processor alone.
void BM_ProcessorLoG_SamePixels(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    HGLOBAL dib = DisplayDib();
    const void* source = GlobalLock(dib);
    IntfPtr<IHvxMemoryIpp> pixels = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, kWidth, kHeight);
    TImageProcessor processor;
    processor.AttachBuffer(pixels.get());
    TRGBQuad table[256];
    for (auto _ : state) {
        CopyImageRows(DibGetBits(source), pixels->GetData(), kHeight, static_cast<int32_t>(DibRowBytes(source)),
                      pixels->GetStep());
        processor.LoGFilterConv(2.4, 3.0, 0);
        std::memcpy(table, DibGetPalette(source), sizeof(table));
        ApplyIntensityToPalette({}, table, 256, TSuperFilterRecord().GetIntensity());
        benchmark::DoNotOptimize(pixels->GetData());
        benchmark::DoNotOptimize(table);
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
}
BENCHMARK(BM_ProcessorLoG_SamePixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

// From the 16-bit image core to the shown DIB.
void BM_DisplayPath_From16Bit(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    LoadLanguage();
    TObDibFilterProcessor processor;
    const TSuperFilterRecord record;
    for (auto _ : state) {
        processor.SetDib(DisplayDib(), true);
        processor.ApplyImageSettings(record, {}, false, false);
        benchmark::DoNotOptimize(processor.RtDib().Handle());
    }
}
BENCHMARK(BM_DisplayPath_From16Bit)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

// The same display pixels through OpenCV: the 16-bit image to 8 bits with the scale that brings
// its highest used bit to the top (convertTo rounds as our conversion does), the LoG sharpening of
// preset 2 in the separable form ours takes (two row and two column passes of k taps over the float
// image, edges replicated, less the kernel's sum times the image), rounded back, and the intensity
// window in the colour table, made by our own function (256 entries, no pixel work).
void BM_DisplayPath_OpenCv(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    const TSuperFilterPreset preset = BuiltInSuperFilterPresets[1];
    const double sigma = preset.Sigma;
    const int k = std::max(GaussKernelSize(sigma), 11), h = k / 2;
    const double c = -10 * preset.Amount / (std::numbers::pi * std::pow(sigma, 4));
    cv::Mat cg(1, k, CV_32F), cq(1, k, CV_32F), plainG(k, 1, CV_32F), plainQ(k, 1, CV_32F);
    double sumG = 0, sumQ = 0;
    for (int t = -h; t <= h; ++t) {
        const double d = t * t / (2 * sigma * sigma), g = std::exp(-d);
        sumG += g;
        sumQ += d * g;
        cg.at<float>(t + h) = static_cast<float>(c * g);
        cq.at<float>(t + h) = static_cast<float>(c * d * g);
        plainG.at<float>(t + h) = static_cast<float>(g);
        plainQ.at<float>(t + h) = static_cast<float>(d * g);
    }
    const auto centreSum = static_cast<float>(c * (sumG * sumG - 2 * sumQ * sumG));
    IntfPtr<IHvxMemoryIpp> buffer = Radiograph().GetIppBuffer();
    const cv::Mat source(kHeight, kWidth, CV_16UC1, buffer->GetData(), static_cast<size_t>(buffer->GetStep()));
    const cv::Point anchor(-1, -1);
    cv::Mat display, values, rowsG, rowsQ, response, separable, pixels;
    TRGBQuad table[256];
    for (auto _ : state) {
        double highest = 0;
        cv::minMaxIdx(source, nullptr, &highest);
        const int used = static_cast<int>(std::bit_width(static_cast<unsigned>(highest)));
        source.convertTo(display, CV_8U, 255.0 * (1 << (16 - std::min(used, 16))) / 65535);
        display.convertTo(values, CV_32F);
        cv::filter2D(values, rowsG, CV_32F, cg, anchor, 0, cv::BORDER_REPLICATE);
        cv::filter2D(values, rowsQ, CV_32F, cq, anchor, 0, cv::BORDER_REPLICATE);
        cv::filter2D(rowsG, response, CV_32F, plainQ, anchor, 0, cv::BORDER_REPLICATE);
        cv::subtract(rowsG, rowsQ, rowsG);
        cv::filter2D(rowsG, separable, CV_32F, plainG, anchor, 0, cv::BORDER_REPLICATE);
        cv::subtract(separable, response, separable);
        cv::multiply(values, centreSum, response);
        cv::subtract(separable, response, separable);
        cv::subtract(values, separable, values);
        values.convertTo(pixels, CV_8U);
        for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        ApplyIntensityToPalette({}, table, 256, TSuperFilterRecord().GetIntensity());
        benchmark::DoNotOptimize(pixels.data);
        benchmark::DoNotOptimize(table);
    }
    // The DIB filter processor's result of the same image.
    LoadLanguage();
    TObDibFilterProcessor processor;
    processor.SetDib(DisplayDib(), true);
    processor.ApplyImageSettings(TSuperFilterRecord(), {}, false, false);
    void* dib = GlobalLock(processor.RtDib().Handle());
    const cv::Mat ours(kHeight, kWidth, CV_8UC1, DibGetBits(dib), static_cast<size_t>(DibRowBytes(dib)));
    const bool same = cv::norm(ours, pixels, cv::NORM_INF) == 0 && std::memcmp(DibGetPalette(dib), table, sizeof(table)) == 0;
    GlobalUnlock(processor.RtDib().Handle());
    if (!same) state.SkipWithError("the display pixels differ");
}
BENCHMARK(BM_DisplayPath_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
