// Reading DICOM headers (up to Pixel Data) of 1,000 files held on disk, beside dcmtk reading the
// same files in the same process with DcmFileFormat::loadFileUntilTag stopping before the pixel
// data. Before timing, both readers are checked to find the same values (instance UID, rows,
// photometric interpretation) in every file. Run on one processor (`taskset -c N`).
#include <benchmark/benchmark.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/DicomBenchFiles.h"
#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

constexpr int kFiles = 1000;

using dicom_bench::TFileSet;

TFileSet& Files()
{
    static TFileSet set(kFiles);
    return set;
}

// What both readers must agree on.
struct TValues {
    std::string InstanceUid;
    int Rows = 0;
    std::string Photometric;
    bool operator==(const TValues&) const = default;
};

std::unique_ptr<TDicomReader> OurRead(const std::string& path)
{
    auto stream = std::make_unique<TMemoryStream>();
    stream->LoadFromFile(path);
    return std::make_unique<TDicomReader>(stream.release(), 0, true);
}

TValues OurValues(const std::string& path)
{
    const std::unique_ptr<TDicomReader> reader = OurRead(path);
    const TDicomDataElements& elements = *reader->DataElements;
    return {elements.GetUI(0x00080018), elements.GetUS(0x00280010), elements.GetCS(0x00280004)};
}

bool DcmtkRead(DcmFileFormat& format, const std::string& path)
{
    return format
        .loadFileUntilTag(path.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect, DCM_PixelData)
        .good();
}

TValues DcmtkValues(const std::string& path)
{
    DcmFileFormat format;
    TValues values;
    if (!DcmtkRead(format, path)) return values;
    DcmDataset& data = *format.getDataset();
    OFString uid, photometric;
    Uint16 rows = 0;
    data.findAndGetOFString(DCM_SOPInstanceUID, uid);
    data.findAndGetUint16(DCM_Rows, rows);
    data.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    return {uid.c_str(), rows, photometric.c_str()};
}

// Whether both readers find the same values in every file.
bool ReadersAgree()
{
    for (const std::string& path : Files().files)
        if (!(OurValues(path) == DcmtkValues(path)) || OurValues(path).Rows != 64) return false;
    return true;
}

void BM_ReadHeaders(benchmark::State& state)
{
    if (!ReadersAgree()) state.SkipWithError("the readers find other values");
    const auto& files = Files().files;
    int64_t elements = 0;
    for (auto _ : state) {
        for (const std::string& path : files) {
            const std::unique_ptr<TDicomReader> reader = OurRead(path);
            elements += reader->DataElements->GetCount();
            benchmark::DoNotOptimize(reader->DataElements->GetUS(0x00280010));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
    state.counters["elements/file"] =
        static_cast<double>(elements) / static_cast<double>(state.iterations() * static_cast<int64_t>(files.size()));
}

void BM_DcmtkReadHeaders(benchmark::State& state)
{
    if (!ReadersAgree()) state.SkipWithError("the readers find other values");
    const auto& files = Files().files;
    for (auto _ : state) {
        for (const std::string& path : files) {
            DcmFileFormat format;
            if (!DcmtkRead(format, path)) state.SkipWithError("dcmtk cannot read a file");
            Uint16 rows = 0;
            format.getDataset()->findAndGetUint16(DCM_Rows, rows);
            benchmark::DoNotOptimize(rows);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

BENCHMARK(BM_ReadHeaders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkReadHeaders)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    return orbenta::dicom_bench::RunBenchmarks(argc, argv, [] { orbenta::Files(); });
}
