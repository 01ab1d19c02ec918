// Loading a 3000 x 1500 16-bit (12 bits stored) DICOM image compressed as JPEG lossless (process
// 14, first-order prediction) and as lossless JPEG 2000: our DICOM image loader (reader plus the
// codec library's DicomDecode) beside GDCM reading and decompressing the same file in the same
// process, the work of `gdcmconv --raw` without its file output. The files are made once by GDCM.
// The process runs on one processor, so both JPEG 2000 decoders use one thread. Counter:
// megapixels per second, by wall time (decoders may hand work to threads of their own).
#include <benchmark/benchmark.h>
#include <sched.h>

#include <gdcmImage.h>
#include <gdcmImageChangeTransferSyntax.h>
#include <gdcmImageReader.h>
#include <gdcmImageWriter.h>
#include <gdcmTrace.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageData.h"
#include "imaging/dicom/DicomImageLoader.h"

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

// The image as a DICOM file in the given transfer syntax, written by GDCM.
std::string MakeFile(const gdcm::TransferSyntax& syntax)
{
    std::vector<uint16_t> samples(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) samples[static_cast<size_t>(y) * kWidth + x] = Sample(x, y);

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

void OneProcessor()
{
    static const bool pinned = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(0, &set);
        // GDCM notes that the 12-bit samples sit in 16-bit JPEG 2000 components.
        gdcm::Trace::WarningOff();
        return sched_setaffinity(0, sizeof(set), &set) == 0;
    }();
    (void)pinned;
}

void Ours(benchmark::State& state, bool jpeg2000)
{
    OneProcessor();
    InstallDicomImageLoader();
    const std::string& file = File(jpeg2000);
    for (auto _ : state) {
        auto image = TImageData::Create(false);
        LoadDicomFromBuf(*image, file.data(), static_cast<int64_t>(file.size()), false, false);
        if (image->GetIppBuffer()->GetDimensions().X != kWidth) state.SkipWithError("wrong image size");
        benchmark::DoNotOptimize(image->GetIppBuffer()->GetData());
    }
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void Gdcm(benchmark::State& state, bool jpeg2000)
{
    OneProcessor();
    const std::string& file = File(jpeg2000);
    std::vector<char> pixels(static_cast<size_t>(kWidth) * kHeight * 2);
    for (auto _ : state) {
        std::istringstream in(file);
        gdcm::ImageReader reader;
        reader.SetStream(in);
        if (!reader.Read()) state.SkipWithError("GDCM cannot read the file");
        const gdcm::Image& image = reader.GetImage();
        if (image.GetBufferLength() != pixels.size() || !image.GetBuffer(pixels.data()))
            state.SkipWithError("GDCM cannot decompress the file");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Ours, JpegLossless, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Gdcm, JpegLossless, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, Jpeg2000Lossless, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Gdcm, Jpeg2000Lossless, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
