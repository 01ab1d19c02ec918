// TIFF reading and writing beside libtiff doing the same work in the same process, on 3000 x 1500
// pictures: 16-bit gray and 8-bit RGB, uncompressed and LZW (one strip, as our writer makes them;
// 16-bit LZW also in strips of 64 rows).
//
// Reading: our loaders against libtiff decoding every strip into one new buffer (the decode step
// of tiffcp). Writing: our writer against libtiff writing the same pixels with the same layout
// (one strip, LZW with the horizontal predictor for 8-bit samples), both through the same safe
// file step, in a memory-backed folder where there is one. Before timing, each pair's output is
// checked to be the same pixels. Counter: megapixels per second.
//
// 2026-12-31, shared 13-processor machine under other builds (load average 7-13), `taskset -c 10`,
// main 70cd3dae, BM_Load_InTurns in four runs (ours / libtiff, lowest-highest, median): gray 16
// 1.16-1.17 (1.16), RGB 1.12-1.19 (1.14), gray 16 LZW 0.96-1.07 (1.02), in 64-row strips 0.87-1.04
// (1.02), RGB LZW 1.04-1.06 (1.05). Of our uncompressed gray read, 44 % is the copy out of the
// mapped file and most of the rest the page faults of the mapping and of the new image, as on
// libtiff's side; what is left is the image's row order (bottom row first, rows padded).
#include <benchmark/benchmark.h>

#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/InTurns.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/tiff/TiffDib.h"
#include "imaging/tiff/TiffImage.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 1500;

// The pictures: 16-bit gray or 8-bit RGB, LZW or not, in one strip or in 64-row strips.
struct TKind {
    bool Rgb;
    bool Lzw;
    bool Strips;
};

enum TKindIndex : int64_t { kGray16Lzw, kGray16LzwStrips, kGray16Raw, kRgbRaw, kRgbLzw };

TKind KindOf(int64_t index)
{
    static const TKind kinds[] = {{false, true, false}, {false, true, true}, {false, false, false},
                                  {true, false, false}, {true, true, false}};
    return kinds[index];
}

const char* NameOf(int64_t index)
{
    static const char* names[] = {"gray16_lzw", "gray16_lzw_strips", "gray16", "rgb", "rgb_lzw"};
    return names[index];
}

uint16_t Sample(int x, int y)
{
    const double u = static_cast<double>(x) / kWidth, v = static_cast<double>(y) / kHeight;
    const double value = 900 + 1800 * v + 700 * std::sin(u * 18) * std::cos(v * 7) + (x * 7 + y * 13) % 23;
    return static_cast<uint16_t>(static_cast<int>(value) << 4);
}

// The picture as the file holds it: top row first, samples in the file's order (RGB).
const std::vector<uint8_t>& FilePixels(bool rgb)
{
    static const std::vector<uint8_t> gray = [] {
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 2);
        auto* samples = reinterpret_cast<uint16_t*>(pixels.data());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) samples[static_cast<size_t>(y) * kWidth + x] = Sample(x, y);
        return pixels;
    }();
    static const std::vector<uint8_t> colour = [] {
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
                const uint16_t s = Sample(x, y);
                p[0] = static_cast<uint8_t>(s >> 8);
                p[1] = static_cast<uint8_t>((s >> 4) + x);
                p[2] = static_cast<uint8_t>(y * 3 + (x & 15));
            }
        }
        return pixels;
    }();
    return rgb ? colour : gray;
}

// The same picture as our image holds it: bottom row first, colour as blue, green, red.
std::unique_ptr<TImageData> OurImage(bool rgb)
{
    const int32_t format = rgb ? IppFormat8uC3 : IppFormat16uC1;
    const size_t rowBytes = static_cast<size_t>(kWidth) * (rgb ? 3 : 2);
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, kWidth, kHeight);
    const std::vector<uint8_t>& pixels = FilePixels(rgb);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = static_cast<uint8_t*>(buffer->GetData()) + static_cast<size_t>(kHeight - 1 - y) * buffer->GetStep();
        std::memcpy(row, pixels.data() + y * rowBytes, rowBytes);
        if (rgb)
            for (size_t i = 0; i < rowBytes; i += 3) std::swap(row[i], row[i + 2]);
    }
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().SetBuffer(buffer.get());
    return image;
}

const std::string& Folder()
{
    static const std::string folder = [] {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        const std::filesystem::path path = base / ("orbenta-tiff-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// libtiff writes the picture: one strip (or 64-row strips), LZW with the predictor for 8-bit
// samples, through the same safe file step as our writer.
void LibtiffWrite(const std::string& file, const TKind& kind)
{
    const std::vector<uint8_t>& pixels = FilePixels(kind.Rgb);
    const size_t rowBytes = static_cast<size_t>(kWidth) * (kind.Rgb ? 3 : 2);
    const bool predict = kind.Lzw && kind.Rgb;
    int error = 0;
    const bool written = TryWriteFileSafely(
        file,
        [&](int fd) {
            TIFF* tiff = TIFFFdOpen(fd, file.c_str(), "wm");
            if (tiff == nullptr) return EIO;
            TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.Rgb ? 8 : 16);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.Rgb ? 3 : 1);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.Rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.Lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
            if (predict) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kind.Strips ? 64 : kHeight);
            // The predictor works on the rows it is given: those go through a copy.
            std::vector<uint8_t> copy(predict ? rowBytes : 0);
            bool ok = true;
            for (int y = 0; y < kHeight && ok; ++y) {
                const uint8_t* row = pixels.data() + y * rowBytes;
                if (predict) row = static_cast<const uint8_t*>(std::memcpy(copy.data(), row, rowBytes));
                ok = TIFFWriteScanline(tiff, const_cast<uint8_t*>(row), static_cast<uint32_t>(y), 0) == 1;
            }
            TIFFCleanup(tiff);
            return ok ? 0 : EIO;
        },
        error);
    if (!written) throw std::runtime_error("libtiff cannot write " + file);
}

// The benchmark's files, written once by libtiff.
const std::string& BenchFile(int64_t index)
{
    static std::map<int64_t, std::string> files;
    std::string& file = files[index];
    if (file.empty()) {
        file = Folder() + "/" + NameOf(index) + ".tif";
        LibtiffWrite(file, KindOf(index));
    }
    return file;
}

// libtiff decoding every strip of the file into one buffer, top row first.
void LibtiffDecode(const std::string& file, uint8_t* pixels)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (tiff == nullptr) throw std::runtime_error("libtiff cannot open " + file);
    uint8_t* out = pixels;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(tiff, s, out, -1);
        if (got < 0) throw std::runtime_error("libtiff cannot decode " + file);
        out += got;
    }
    TIFFClose(tiff);
}

// Whether our image holds the file's picture.
bool SamePicture(TImageData& image, bool rgb)
{
    IntfPtr<IHvxMemoryIpp> ours = image.GetIppBuffer();
    const std::unique_ptr<TImageData> reference = OurImage(rgb);
    IntfPtr<IHvxMemoryIpp> expected = reference->GetIppBuffer();
    if (!ours || ours->GetPixelFormat() != expected->GetPixelFormat() || ours->GetDimensions().X != kWidth ||
        ours->GetDimensions().Y != kHeight)
        return false;
    const size_t rowBytes = static_cast<size_t>(kWidth) * (rgb ? 3 : 2);
    for (int y = 0; y < kHeight; ++y)
        if (std::memcmp(static_cast<uint8_t*>(ours->GetData()) + static_cast<size_t>(y) * ours->GetStep(),
                        static_cast<uint8_t*>(expected->GetData()) + static_cast<size_t>(y) * expected->GetStep(),
                        rowBytes) != 0)
            return false;
    return true;
}

void Count(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_LoadTiffFile(benchmark::State& state)
{
    const std::string& file = BenchFile(state.range(0));
    const bool rgb = KindOf(state.range(0)).Rgb;
    {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        LoadTiffFile(*image, file, 0, false);
        if (!SamePicture(*image, rgb)) state.SkipWithError("our loader gives other pixels");
    }
    for (auto _ : state) {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        LoadTiffFile(*image, file, 0, false);
        benchmark::DoNotOptimize(image->GetIppBuffer()->GetData());
    }
    Count(state);
}

void BM_LoadTiffToDibReduced(benchmark::State& state)
{
    const std::string& file = BenchFile(state.range(0));
    for (auto _ : state) {
        size_t size = 0;
        HGLOBAL dib = LoadTiffToDibSimple(file, size, true, false, false, 0, TiffMessageRaise);
        benchmark::DoNotOptimize(dib);
        GlobalFree(dib);
    }
    Count(state);
}

// The peer of the loaders. Like a loaded image, its pixels go to new memory each time.
void BM_LibtiffDecodeStrips(benchmark::State& state)
{
    const std::string& file = BenchFile(state.range(0));
    const bool rgb = KindOf(state.range(0)).Rgb;
    std::vector<uint8_t> pixels(FilePixels(rgb).size());
    LibtiffDecode(file, pixels.data());
    if (pixels != FilePixels(rgb)) state.SkipWithError("libtiff gives other pixels");
    for (auto _ : state) {
        const auto fresh = std::make_unique_for_overwrite<uint8_t[]>(pixels.size());
        LibtiffDecode(file, fresh.get());
        benchmark::DoNotOptimize(fresh.get());
    }
    Count(state);
}

// Whether the file holds the picture, as libtiff decodes it.
bool FileHoldsPicture(const std::string& file, bool rgb)
{
    std::vector<uint8_t> pixels(FilePixels(rgb).size());
    LibtiffDecode(file, pixels.data());
    return pixels == FilePixels(rgb);
}

void BM_SaveTiffFile(benchmark::State& state)
{
    const TKind kind = KindOf(state.range(0));
    const std::string file = Folder() + "/ours_" + NameOf(state.range(0)) + ".tif";
    std::unique_ptr<TImageData> image = OurImage(kind.Rgb);
    SaveTiffFile(*image, file, kind.Lzw);
    if (!FileHoldsPicture(file, kind.Rgb)) state.SkipWithError("our writer stores other pixels");
    for (auto _ : state) SaveTiffFile(*image, file, kind.Lzw);
    Count(state);
}

void BM_LibtiffWrite(benchmark::State& state)
{
    const TKind kind = KindOf(state.range(0));
    const std::string file = Folder() + "/libtiff_" + NameOf(state.range(0)) + ".tif";
    LibtiffWrite(file, kind);
    if (!FileHoldsPicture(file, kind.Rgb)) state.SkipWithError("libtiff stores other pixels");
    for (auto _ : state) LibtiffWrite(file, kind);
    Count(state);
}

// Each pair in turns (InTurns.h), with the same pixels checked above: the counter OursOverLibtiff.
void BM_Load_InTurns(benchmark::State& state)
{
    const std::string& file = BenchFile(state.range(0));
    const size_t bytes = FilePixels(KindOf(state.range(0)).Rgb).size();
    RunInTurns(
        state, "OursOverLibtiff",
        [&] {
            std::unique_ptr<TImageData> image = TImageData::Create(false);
            LoadTiffFile(*image, file, 0, false);
            benchmark::DoNotOptimize(image->GetIppBuffer()->GetData());
        },
        [&] {
            const auto fresh = std::make_unique_for_overwrite<uint8_t[]>(bytes);
            LibtiffDecode(file, fresh.get());
            benchmark::DoNotOptimize(fresh.get());
        });
}

void BM_Save_InTurns(benchmark::State& state)
{
    const TKind kind = KindOf(state.range(0));
    const std::string ours = Folder() + "/ours_" + NameOf(state.range(0)) + ".tif";
    const std::string theirs = Folder() + "/libtiff_" + NameOf(state.range(0)) + ".tif";
    std::unique_ptr<TImageData> image = OurImage(kind.Rgb);
    RunInTurns(
        state, "OursOverLibtiff", [&] { SaveTiffFile(*image, ours, kind.Lzw); }, [&] { LibtiffWrite(theirs, kind); });
}

void ReadKinds(benchmark::internal::Benchmark* b)
{
    b->ArgName("kind");
    for (int64_t k : {kGray16Lzw, kGray16LzwStrips, kGray16Raw, kRgbRaw, kRgbLzw}) b->Arg(k);
    b->Unit(benchmark::kMillisecond);
}

void WriteKinds(benchmark::internal::Benchmark* b)
{
    b->ArgName("kind");
    for (int64_t k : {kGray16Raw, kGray16Lzw, kRgbRaw, kRgbLzw}) b->Arg(k);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_LoadTiffFile)->Apply(ReadKinds);
BENCHMARK(BM_LibtiffDecodeStrips)->Apply(ReadKinds);
BENCHMARK(BM_LoadTiffToDibReduced)->ArgName("kind")->Arg(kGray16Lzw)->Arg(kGray16LzwStrips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTiffFile)->Apply(WriteKinds);
BENCHMARK(BM_LibtiffWrite)->Apply(WriteKinds);
BENCHMARK(BM_Load_InTurns)->Apply(ReadKinds);
BENCHMARK(BM_Save_InTurns)->Apply(WriteKinds);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(orbenta::Folder(), ignored);
    return 0;
}
