// The path an acquired image takes through the image data core: a 16-bit intra-oral image
// (1500 x 1000, 12 significant bits) and a 16-bit panoramic image (3000 x 1500) compressed into
// each stored form and expanded back. Counters: megapixels per second and the compressed size
// in percent of the raw size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageDataCore.h"

namespace orbenta {
namespace {

// The first benchmark argument is an index into the table of these. The name appears only in the
// run's label, while the size drives both the generated picture and the counters.
struct TImageKind {
    const char* name;
    int width;
    int height;
};
constexpr TImageKind kImages[] = {{"intraoral_1500x1000", 1500, 1000}, {"panoramic_3000x1500", 3000, 1500}};

// The label is only for display. Format, bits and quality go unchanged to CompressTo, in both the
// compress and the expand runs.
struct TStoredForm {
    const char* label;
    const char* format;
    int32_t bits;
    int32_t quality;
};
// The second benchmark argument is the position in this table, so reordering rows changes which
// form a given run number means.
constexpr TStoredForm kForms[] = {
    {"Jpeg_q90", "Jpeg", 12, 90},
    {"Jpeg_lossless", "Jpeg", 12, 100},
    {"Jpeg2k_lossless", "Jpeg2k", 12, 100},
    {"Jpeg2k_q90", "Jpeg2k", 12, 90},
    {"Png", "Png", 12, 100},
    {"Hdp_lossless", "Hdp", 0, 100},
    {"Zip", "Zip", 16, 100},
};

// A radiograph-like picture: soft anatomy-like structures over a gradient with sensor noise,
// 12 significant bits left-aligned in 16-bit samples. Made once per size.
IntfPtr<IHvxMemoryIpp> MakeImage(int width, int height)
{
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, width, height);
    // The fixed seed gives the same noise in every process, so compressed sizes can be compared
    // between runs.
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 12);
    for (int y = 0; y < height; ++y) {
        // Rows are found by the buffer's step, which is in bytes, hence the byte pointer before
        // the cast to samples.
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(buffer->GetData()) +
                                                static_cast<size_t>(y) * buffer->GetStep());
        for (int x = 0; x < width; ++x) {
            // Coordinates run from 0 to just under 1, so the structures scale with the image while
            // the noise stays per pixel.
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double value = 900 + 1800 * v + 700 * std::sin(u * 18) * std::cos(v * 7) +
                           900 * std::exp(-((u - 0.5) * (u - 0.5) + (v - 0.45) * (v - 0.45)) * 30) + noise(rng);
            // Clamping comes before the shift: 4095 << 4 is 65520, which still fits a 16-bit
            // sample, whereas 4096 << 4 would wrap to 0.
            const int sample = std::clamp(static_cast<int>(value), 0, 4095);
            row[x] = static_cast<uint16_t>(sample << 4);
        }
    }
    return buffer;
}

// Both images are built on the first call, whichever index is asked for, and are kept until the
// process ends. The index must be 0 or 1, in the order of kImages.
const IntfPtr<IHvxMemoryIpp>& Image(int index)
{
    static const IntfPtr<IHvxMemoryIpp> images[] = {MakeImage(kImages[0].width, kImages[0].height),
                                                    MakeImage(kImages[1].width, kImages[1].height)};
    return images[index];
}

std::unique_ptr<TImageDataCore> SourceCore(int image)
{
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    core->SetBuffer(Image(image).get());
    core->SetProps(12, 12, 100, TDPoint{20, 20});
    return core;
}

void SetCounters(benchmark::State& state, int image, int64_t compressedBytes)
{
    const double pixels = static_cast<double>(kImages[image].width) * kImages[image].height;
    state.counters["MP/s"] =
        benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["size_%"] = 100.0 * static_cast<double>(compressedBytes) / (pixels * 2);
}

void BM_Compress(benchmark::State& state)
{
    const int image = static_cast<int>(state.range(0));
    const TStoredForm& form = kForms[state.range(1)];
    state.SetLabel(std::string(kImages[image].name) + "/" + form.label);
    // Fetched before the loop, so generating the picture is not timed.
    std::unique_ptr<TImageDataCore> source = SourceCore(image);
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new target for each iteration keeps results from piling up, and its creation and
        // destruction count in the time.
        std::unique_ptr<TImageDataCore> compressed = TImageDataCore::Create();
        source->CompressTo(*compressed, form.format, form.bits, form.quality);
        bytes = compressed->GetByteBuffer()->GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    SetCounters(state, image, bytes);
}

void BM_Expand(benchmark::State& state)
{
    const int image = static_cast<int>(state.range(0));
    const TStoredForm& form = kForms[state.range(1)];
    state.SetLabel(std::string(kImages[image].name) + "/" + form.label);
    std::unique_ptr<TImageDataCore> compressed = TImageDataCore::Create();
    // Compressed once, untimed; every iteration then expands this same data.
    SourceCore(image)->CompressTo(*compressed, form.format, form.bits, form.quality);
    for (auto _ : state) {
        std::unique_ptr<TImageDataCore> expanded = TImageDataCore::Create();
        compressed->DecompressTo(*expanded);
        benchmark::DoNotOptimize(expanded->GetIppBuffer()->GetData());
    }
    SetCounters(state, image, compressed->GetByteBuffer()->GetSize());
}

constexpr int64_t kFormCount = static_cast<int64_t>(std::size(kForms));

// The dense range includes its end, hence the minus one: two images by seven forms make 14 runs.
// Wall time is used for the rate too, so work on other threads is not missed.
BENCHMARK(BM_Compress)
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, kFormCount - 1, 1)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Expand)
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, kFormCount - 1, 1)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
