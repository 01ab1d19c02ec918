// Loading a 3000 x 1500 16-bit (12 bits stored) DICOM image: uncompressed from a file, beside
// dcmtk loading the same file with its pixel data (DcmFileFormat::loadFile, then the Pixel Data
// value); and compressed as JPEG lossless (process 14, first-order prediction) and as lossless
// JPEG 2000 from memory, beside GDCM reading and decompressing the same file in the same process
// (the work of `gdcmconv --raw` without its file output). The files are made once by GDCM. Each
// pair's pixels are checked to be equal before timing. Run the pairs on one processor
// (`taskset -c N`): both JPEG 2000 decoders then use one thread. Counter: megapixels per second,
// by wall time (decoders may hand work to threads of their own). NativeInTurns times the native
// pair load by load in turns, for a ratio that a busy machine disturbs less. The native pairs read
// from a disk folder (disk:1, like the program's image store) and from a memory-backed one
// (disk:0), whose reads cost less.
//
// 2026-12-29, shared 15-processor machine (load average 5-27), `taskset -c 12-14`, NativeInTurns:
// 1.11-1.23 in three runs and 1.17-1.21 (memory-backed) / 1.21-1.23 (disk, median 1.21) in five.
// 85 % of our time and 88 % of dcmtk's is the kernel copying the file's pages out; ours writes
// the rows bottom row first (the image keeps that order) into rows 6,016 bytes apart, dcmtk one
// block. A side program reading the same 9 MB from a disk folder (medians of 200 reads, six runs):
// one read 1.5-2.4 ms; the rows in one preadv per 1,024 rows 1.20-1.24 times that bottom row first
// and 1.02-1.10 times top row first; blocks of 8-128 rows read last block first, a 96 KB bounce
// buffer with plain or streaming copies and a mapped file with copies no faster than the bottom-up
// preadv. The order the image keeps its rows in sets the floor near 1.2.
//
// 2026-12-29, evening, quiet machine (load average 1-2), `taskset -c 12`, NativeInTurns in five
// runs: 1.14-1.18 from disk, 1.10-1.17 memory-backed.
//
// 2026-12-31, shared 13-processor machine under other builds (load average 9-14), `taskset -c 11`
// or `-c 12`, main 70cd3dae, NativeInTurns in five runs: 1.20-1.26 (median 1.24) memory-backed,
// 1.25-1.52 (median 1.37) from disk. Run apart, one side after the other, ours took 1.51 ms a load
// from disk and dcmtk 0.68 ms, both 81-86 % in the kernel's copy out of the page cache, ours into
// rows bottom row first and 6,016 bytes apart, dcmtk's into one block.
//
// 2026-12-31, load average 9-11, `taskset -c 11`, commit bce72a19, NativeInTurns in three runs:
// 1.16-1.26 (median 1.18) memory-backed, 1.25-1.32 (median 1.27) from disk. The load is still
// 86 % the kernel's copy, with no page faults on the reused buffer. A side program reading a 9 MB
// file on disk, medians of 300 reads in four runs: one pread 1.13-1.65 ms; the rows by preadv
// into 6,016-byte rows bottom row first 1.16-1.45 times that, into 6,000-byte rows bottom row
// first 1.05-1.33, top row first 0.96-1.15; blocks of 16 or 256 rows last block first (two runs)
// 1.11-1.23.
// The bottom-up rows still set the floor.
//
// 2026-12-31 later, load average about 1, `taskset -c 11`, commit 51dab6e9, NativeInTurns in three
// runs: 1.19-1.21 memory-backed, 1.25-1.35 from disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gdcmImage.h>
#include <gdcmImageChangeTransferSyntax.h>
#include <gdcmImageReader.h>
#include <gdcmImageWriter.h>
#include <gdcmTrace.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/InTurns.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageData.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 1500;

uint16_t Sample(int x, int y)
{
    const double u = static_cast<double>(x) / kWidth, v = static_cast<double>(y) / kHeight;
    const double value = 900 + 1800 * v + 700 * std::sin(u * 18) * std::cos(v * 7) + (x * 7 + y * 13) % 23;
    return static_cast<uint16_t>(value);
}

// The picture, top row first.
const std::vector<uint16_t>& Samples()
{
    static const std::vector<uint16_t> samples = [] {
        std::vector<uint16_t> s(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) s[static_cast<size_t>(y) * kWidth + x] = Sample(x, y);
        return s;
    }();
    return samples;
}

// The image as a DICOM file in the given transfer syntax, written by GDCM.
std::string MakeFile(const gdcm::TransferSyntax& syntax)
{
    // GDCM notes that the 12-bit samples sit in 16-bit JPEG 2000 components.
    gdcm::Trace::WarningOff();
    const std::vector<uint16_t>& samples = Samples();

    gdcm::SmartPointer<gdcm::Image> image = new gdcm::Image;
    image->SetNumberOfDimensions(2);
    image->SetDimension(0, kWidth);
    image->SetDimension(1, kHeight);
    gdcm::PixelFormat format(gdcm::PixelFormat::UINT16);
    format.SetBitsStored(12);
    format.SetHighBit(11);
    image->SetPixelFormat(format);
    image->SetPhotometricInterpretation(gdcm::PhotometricInterpretation::MONOCHROME2);
    image->SetTransferSyntax(gdcm::TransferSyntax::ExplicitVRLittleEndian);
    gdcm::DataElement pixels(gdcm::Tag(0x7fe0, 0x0010));
    pixels.SetByteValue(reinterpret_cast<const char*>(samples.data()),
                        static_cast<uint32_t>(samples.size() * sizeof(uint16_t)));
    image->SetDataElement(pixels);

    gdcm::ImageChangeTransferSyntax change;
    change.SetTransferSyntax(syntax);
    change.SetInput(*image);
    if (!change.Change()) throw std::runtime_error("GDCM cannot compress the benchmark image");
    gdcm::ImageWriter writer;
    writer.SetImage(change.GetOutput());
    std::ostringstream out;
    writer.SetStream(out);
    if (!writer.Write()) throw std::runtime_error("GDCM cannot write the benchmark file");
    return out.str();
}

const std::string& File(bool jpeg2000)
{
    static const std::string lossless = MakeFile(gdcm::TransferSyntax::JPEGLosslessProcess14_1);
    static const std::string j2k = MakeFile(gdcm::TransferSyntax::JPEG2000Lossless);
    return jpeg2000 ? j2k : lossless;
}

// The uncompressed file in one of two folders, removed at exit: a disk folder, where the program
// keeps its images, and a memory-backed one, where there is one (else the same disk folder).
struct TNativeFile {
    std::string Path;
    explicit TNativeFile(bool onDisk)
    {
        namespace fs = std::filesystem;
        const fs::path base = onDisk ? (fs::is_directory("/var/tmp") ? fs::path("/var/tmp") : fs::temp_directory_path())
                                     : (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
        Path = (base / ("orbenta-dicom-bench-" + std::to_string(getpid()) + (onDisk ? "-disk" : "-memory") + ".dcm"))
                   .string();
        const std::string bytes = MakeFile(gdcm::TransferSyntax::ExplicitVRLittleEndian);
        std::ofstream(Path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TNativeFile()
    {
        std::error_code ignored;
        std::filesystem::remove(Path, ignored);
    }
};

// The benchmarks' argument "disk": 1 for the disk folder, 0 for the memory-backed one.
const std::string& NativeFile(const benchmark::State& state)
{
    static const TNativeFile memory(false);
    static const TNativeFile disk(true);
    return state.range(0) != 0 ? disk.Path : memory.Path;
}

// Whether our image holds the picture (its buffer keeps the bottom row first).
bool HoldsPicture(TImageData& image)
{
    IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
    if (!buffer || buffer->GetPixelFormat() != IppFormat16uC1 || buffer->GetDimensions().X != kWidth ||
        buffer->GetDimensions().Y != kHeight)
        return false;
    for (int y = 0; y < kHeight; ++y)
        if (std::memcmp(static_cast<uint8_t*>(buffer->GetData()) + static_cast<size_t>(kHeight - 1 - y) * buffer->GetStep(),
                        Samples().data() + static_cast<size_t>(y) * kWidth, kWidth * 2) != 0)
            return false;
    return true;
}

void Rate(benchmark::State& state)
{
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void OursNative(benchmark::State& state)
{
    const std::string& file = NativeFile(state);
    {
        auto image = TImageData::Create(false);
        LoadDicomFromFile(*image, file, false, false);
        if (!HoldsPicture(*image)) state.SkipWithError("our loader gives other pixels");
    }
    for (auto _ : state) {
        auto image = TImageData::Create(false);
        LoadDicomFromFile(*image, file, false, false);
        benchmark::DoNotOptimize(image->GetIppBuffer()->GetData());
    }
    Rate(state);
}

// dcmtk's load of a file with its pixel data: large values are read when first asked for.
const Uint16* DcmtkLoad(DcmFileFormat& format, const std::string& file)
{
    const Uint16* pixels = nullptr;
    if (format.loadFile(file.c_str()).bad() || format.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels).bad())
        return nullptr;
    return pixels;
}

void DcmtkNative(benchmark::State& state)
{
    const std::string& file = NativeFile(state);
    {
        DcmFileFormat format;
        const Uint16* pixels = DcmtkLoad(format, file);
        if (!pixels || std::memcmp(pixels, Samples().data(), Samples().size() * 2) != 0)
            state.SkipWithError("dcmtk gives other pixels");
    }
    for (auto _ : state) {
        DcmFileFormat format;
        benchmark::DoNotOptimize(DcmtkLoad(format, file));
    }
    Rate(state);
}

// The native pair in turns (InTurns.h): the counter OursOverDcmtk.
void NativeInTurns(benchmark::State& state)
{
    const std::string& file = NativeFile(state);
    RunInTurns(
        state, "OursOverDcmtk",
        [&] {
            auto image = TImageData::Create(false);
            LoadDicomFromFile(*image, file, false, false);
            benchmark::DoNotOptimize(image->GetIppBuffer()->GetData());
        },
        [&] {
            DcmFileFormat format;
            benchmark::DoNotOptimize(DcmtkLoad(format, file));
        });
}

void Ours(benchmark::State& state, bool jpeg2000)
{
    InstallDicomImageLoader();
    const std::string& file = File(jpeg2000);
    {
        auto image = TImageData::Create(false);
        LoadDicomFromBuf(*image, file.data(), static_cast<int64_t>(file.size()), false, false);
        if (!HoldsPicture(*image)) state.SkipWithError("our loader gives other pixels");
    }
    for (auto _ : state) {
        auto image = TImageData::Create(false);
        LoadDicomFromBuf(*image, file.data(), static_cast<int64_t>(file.size()), false, false);
        benchmark::DoNotOptimize(image->GetIppBuffer()->GetData());
    }
    Rate(state);
}

// GDCM reading and decompressing the file held in memory; false when it cannot.
bool GdcmDecode(const std::string& file, std::vector<char>& pixels)
{
    std::istringstream in(file);
    gdcm::ImageReader reader;
    reader.SetStream(in);
    if (!reader.Read()) return false;
    const gdcm::Image& image = reader.GetImage();
    return image.GetBufferLength() == pixels.size() && image.GetBuffer(pixels.data());
}

void Gdcm(benchmark::State& state, bool jpeg2000)
{
    const std::string& file = File(jpeg2000);
    std::vector<char> pixels(static_cast<size_t>(kWidth) * kHeight * 2);
    if (!GdcmDecode(file, pixels) || std::memcmp(pixels.data(), Samples().data(), pixels.size()) != 0)
        state.SkipWithError("GDCM gives other pixels");
    for (auto _ : state) {
        if (!GdcmDecode(file, pixels)) state.SkipWithError("GDCM cannot decode the file");
        benchmark::DoNotOptimize(pixels.data());
    }
    Rate(state);
}

BENCHMARK(OursNative)->ArgName("disk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcmtkNative)->ArgName("disk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NativeInTurns)->ArgName("disk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, JpegLossless, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Gdcm, JpegLossless, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, Jpeg2000Lossless, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Gdcm, Jpeg2000Lossless, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
