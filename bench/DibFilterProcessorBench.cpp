// What the viewer does for every image it shows: the display DIB of a 3000 x 2000 16-bit image
// through the DIB filter processor with the super filter (preset 2: sigma 2.4, amount 3.0). Beside
// it the same sharpening on the same 8-bit pixels straight through the image processor, so the
// processor's own share (copies of the DIB, the colour table) shows; and the whole path from the
// 16-bit image core to the filtered DIB beside the same chain written with OpenCV, which checks
// that its pixels and colour table equal the DIB's. Every benchmark runs on one thread and on the
// row-band default (BenchThreads.h); the display path on one and four threads, both sides keeping
// freed memory (KeepFreedMemory: OpenCV's fresh float images per call would otherwise pay page
// faults that ours does not), and also in turns (InTurns.h).
//
// OursOverOpenCv of the display path in turns, median (range), `taskset -c 0-3` on a shared
// 8-processor machine, before (5 runs) / after (5 runs at load 3; 10 at load 5 to 7) the
// sharpening's last steps ran in one pass per row and its row passes were handed on between strips:
//   1 thread   1.15 (1.15-1.18) / 0.83 (0.83-0.84); 0.88 (0.83-0.97)
//   4 threads  0.52 (0.46-0.68) / 0.44 (0.43-0.45); 0.64 (0.48-0.91)
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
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
    KeepFreedMemory();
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
BENCHMARK(BM_DisplayPath_From16Bit)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

// The same display pixels through OpenCV: the 16-bit image to 8 bits with the scale that brings
// its highest used bit to the top (convertTo rounds as our conversion does), the LoG sharpening of
// preset 2 in the separable form ours takes (two row and two column passes of k taps over the float
// image, edges replicated, less the kernel's sum times the image), rounded back, and the intensity
// window in the colour table, made by our own function (256 entries, no pixel work). Its images
// are kept from call to call, as ours keeps its strips.
class TOpenCvDisplayPath {
public:
    TOpenCvDisplayPath()
    {
        const TSuperFilterPreset preset = BuiltInSuperFilterPresets[1];
        const double sigma = preset.Sigma;
        const int k = std::max(GaussKernelSize(sigma), 11), h = k / 2;
        const double c = -10 * preset.Amount / (std::numbers::pi * std::pow(sigma, 4));
        cg_.create(1, k, CV_32F);
        cq_.create(1, k, CV_32F);
        plainG_.create(k, 1, CV_32F);
        plainQ_.create(k, 1, CV_32F);
        double sumG = 0, sumQ = 0;
        for (int t = -h; t <= h; ++t) {
            const double d = t * t / (2 * sigma * sigma), g = std::exp(-d);
            sumG += g;
            sumQ += d * g;
            cg_.at<float>(t + h) = static_cast<float>(c * g);
            cq_.at<float>(t + h) = static_cast<float>(c * d * g);
            plainG_.at<float>(t + h) = static_cast<float>(g);
            plainQ_.at<float>(t + h) = static_cast<float>(d * g);
        }
        centreSum_ = static_cast<float>(c * (sumG * sumG - 2 * sumQ * sumG));
        buffer_ = Radiograph().GetIppBuffer();
        source_ = cv::Mat(kHeight, kWidth, CV_16UC1, buffer_->GetData(), static_cast<size_t>(buffer_->GetStep()));
    }

    void Run()
    {
        const cv::Point anchor(-1, -1);
        double highest = 0;
        cv::minMaxIdx(source_, nullptr, &highest);
        const int used = static_cast<int>(std::bit_width(static_cast<unsigned>(highest)));
        source_.convertTo(display_, CV_8U, 255.0 * (1 << (16 - std::min(used, 16))) / 65535);
        display_.convertTo(values_, CV_32F);
        cv::filter2D(values_, rowsG_, CV_32F, cg_, anchor, 0, cv::BORDER_REPLICATE);
        cv::filter2D(values_, rowsQ_, CV_32F, cq_, anchor, 0, cv::BORDER_REPLICATE);
        cv::filter2D(rowsG_, response_, CV_32F, plainQ_, anchor, 0, cv::BORDER_REPLICATE);
        cv::subtract(rowsG_, rowsQ_, rowsG_);
        cv::filter2D(rowsG_, separable_, CV_32F, plainG_, anchor, 0, cv::BORDER_REPLICATE);
        cv::subtract(separable_, response_, separable_);
        cv::multiply(values_, centreSum_, response_);
        cv::subtract(separable_, response_, separable_);
        cv::subtract(values_, separable_, values_);
        values_.convertTo(pixels_, CV_8U);
        for (int i = 0; i < 256; ++i) table_[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        ApplyIntensityToPalette({}, table_, 256, TSuperFilterRecord().GetIntensity());
        benchmark::DoNotOptimize(pixels_.data);
        benchmark::DoNotOptimize(table_);
    }

    // Whether the DIB filter processor's result of the same image has these pixels and colours.
    bool SameAsOurs() const
    {
        LoadLanguage();
        TObDibFilterProcessor processor;
        processor.SetDib(DisplayDib(), true);
        processor.ApplyImageSettings(TSuperFilterRecord(), {}, false, false);
        void* dib = GlobalLock(processor.RtDib().Handle());
        const cv::Mat ours(kHeight, kWidth, CV_8UC1, DibGetBits(dib), static_cast<size_t>(DibRowBytes(dib)));
        const bool same =
            cv::norm(ours, pixels_, cv::NORM_INF) == 0 && std::memcmp(DibGetPalette(dib), table_, sizeof(table_)) == 0;
        GlobalUnlock(processor.RtDib().Handle());
        return same;
    }

private:
    cv::Mat cg_, cq_, plainG_, plainQ_;
    float centreSum_ = 0;
    IntfPtr<IHvxMemoryIpp> buffer_;
    cv::Mat source_;
    cv::Mat display_, values_, rowsG_, rowsQ_, response_, separable_, pixels_;
    TRGBQuad table_[256];
};

void BM_DisplayPath_OpenCv(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    TOpenCvDisplayPath opencv;
    for (auto _ : state) opencv.Run();
    if (!opencv.SameAsOurs()) state.SkipWithError("the display pixels differ");
}
BENCHMARK(BM_DisplayPath_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

// The display-path pair in turns (InTurns.h), both sides keeping freed memory: the counter
// OursOverOpenCv.
void BM_DisplayPath_InTurns(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    LoadLanguage();
    TObDibFilterProcessor processor;
    const TSuperFilterRecord record;
    TOpenCvDisplayPath opencv;
    RunInTurns(
        state, "OursOverOpenCv",
        [&] {
            processor.SetDib(DisplayDib(), true);
            processor.ApplyImageSettings(record, {}, false, false);
            benchmark::DoNotOptimize(processor.RtDib().Handle());
        },
        [&] { opencv.Run(); });
    if (!opencv.SameAsOurs()) state.SkipWithError("the display pixels differ");
}
BENCHMARK(BM_DisplayPath_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
