// What the viewer does for every image it shows: the display DIB of a 3000 x 2000 16-bit image
// through the DIB filter processor with the super filter (preset 2: sigma 2.4, amount 3.0). Beside
// it the same sharpening on the same 8-bit pixels straight through the image processor, so the
// processor's own share (copies of the DIB, the colour table) shows; and the whole path from the
// 16-bit image core to the filtered DIB.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

#include "foundation/testing/EnglishTexts.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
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
    LoadLanguage();
    TObDibFilterProcessor processor;
    processor.SetDib(DisplayDib(), true);
    const TSuperFilterRecord record;
    for (auto _ : state) {
        processor.ApplyImageSettings(record, {}, false, false);
        benchmark::DoNotOptimize(processor.RtDib().Handle());
    }
}
BENCHMARK(BM_ApplyImageSettings_SuperFilter)->Unit(benchmark::kMillisecond);

// The same sharpening and window on the DIB's pixels through the image processor alone.
void BM_ProcessorLoG_SamePixels(benchmark::State& state)
{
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
BENCHMARK(BM_ProcessorLoG_SamePixels)->Unit(benchmark::kMillisecond);

// From the 16-bit image core to the shown DIB.
void BM_DisplayPath_From16Bit(benchmark::State& state)
{
    LoadLanguage();
    TObDibFilterProcessor processor;
    const TSuperFilterRecord record;
    for (auto _ : state) {
        processor.SetDib(DisplayDib(), true);
        processor.ApplyImageSettings(record, {}, false, false);
        benchmark::DoNotOptimize(processor.RtDib().Handle());
    }
}
BENCHMARK(BM_DisplayPath_From16Bit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
