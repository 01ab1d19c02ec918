// Loading a 16-bit 3000 x 1500 LZW TIFF (one strip, as the writer makes them, and in strips of
// 64 rows): our loaders beside libtiff decoding the same file's strips in the same process, the
// decode step of tiffcp. Counter: megapixels per second.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/tiff/TiffDib.h"
#include "imaging/tiff/TiffImage.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 1500;

uint16_t Sample(int x, int y)
{
    const double u = static_cast<double>(x) / kWidth, v = static_cast<double>(y) / kHeight;
    const double value = 900 + 1800 * v + 700 * std::sin(u * 18) * std::cos(v * 7) + (x * 7 + y * 13) % 23;
    return static_cast<uint16_t>(static_cast<int>(value) << 4);
}

// The benchmark's file, written once: one strip (our writer) or 64-row strips (libtiff).
const std::string& BenchFile(bool strips)
{
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "orbenta-tiff-bench";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    static const std::string oneStrip = [] {
        const std::string file = folder + "/gray16_lzw.tif";
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(buffer->GetData()) +
                                                    static_cast<size_t>(y) * buffer->GetStep());
            for (int x = 0; x < kWidth; ++x) row[x] = Sample(x, y);
        }
        image->GetCore().SetBuffer(buffer.get());
        SaveTiffFile(*image, file, true);
        return file;
    }();
    static const std::string manyStrips = [] {
        const std::string file = folder + "/gray16_lzw_strips.tif";
        TIFF* tiff = TIFFOpen(file.c_str(), "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        std::vector<uint16_t> row(kWidth);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) row[static_cast<size_t>(x)] = Sample(x, y);
            TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
        }
        TIFFClose(tiff);
        return file;
    }();
    return strips ? manyStrips : oneStrip;
}

void Count(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_LoadTiffFile(benchmark::State& state)
{
    const std::string& file = BenchFile(state.range(0) != 0);
    for (auto _ : state) {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        LoadTiffFile(*image, file, 0, false);
        benchmark::DoNotOptimize(image->GetIppBuffer()->GetData());
    }
    Count(state);
}

void BM_LoadTiffToDibReduced(benchmark::State& state)
{
    const std::string& file = BenchFile(state.range(0) != 0);
    for (auto _ : state) {
        size_t size = 0;
        HGLOBAL dib = LoadTiffToDibSimple(file, size, true, false, false, 0, TiffMessageRaise);
        benchmark::DoNotOptimize(dib);
        GlobalFree(dib);
    }
    Count(state);
}

// The peer: libtiff alone, decoding every strip into one buffer.
void BM_LibtiffDecodeStrips(benchmark::State& state)
{
    const std::string& file = BenchFile(state.range(0) != 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 2);
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(file.c_str(), "r");
        if (tiff == nullptr) throw Exception("libtiff cannot open " + file);
        uint8_t* out = pixels.data();
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
            const tmsize_t got = TIFFReadEncodedStrip(tiff, s, out, -1);
            if (got < 0) throw Exception("libtiff cannot decode " + file);
            out += got;
        }
        TIFFClose(tiff);
        benchmark::DoNotOptimize(pixels.data());
    }
    Count(state);
}

BENCHMARK(BM_LoadTiffFile)->ArgName("strips")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTiffToDibReduced)->ArgName("strips")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDecodeStrips)->ArgName("strips")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
