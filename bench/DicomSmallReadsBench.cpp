// Many small reads: the imager pixel spacing (0018,1164) of 100 DICOM files, read by our DICOM
// reader on the window-buffered file stream (32768 bytes, read-only, as the Trophy flow opens its
// files), beside dcmtk reading the same files with DcmFileFormat::loadFile in the same process.
// Both read each whole file; before timing both are checked to find the same spacing in every
// file. Run on one processor (`taskset -c N`).
#include <benchmark/benchmark.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <memory>
#include <string>

#include "bench/DicomBenchFiles.h"
#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/BufferedFileStream.h"

namespace orbenta {
namespace {

constexpr int kFiles = 100;

dicom_bench::TFileSet& Files()
{
    static dicom_bench::TFileSet set(kFiles);
    return set;
}

double OurSpacing(const std::string& path)
{
    TDicomReader reader(new TBufferedFileStream(path, fmOpenRead | fmShareDenyNone, 32768), 0, true);
    double first = 0, second = 0;
    return reader.DataElements->GetDSPair(0x00181164, first, second) ? first : -1;
}

double DcmtkSpacing(const std::string& path)
{
    DcmFileFormat format;
    if (!format.loadFile(path.c_str()).good()) return -2;
    Float64 first = 0;
    return format.getDataset()->findAndGetFloat64(DCM_ImagerPixelSpacing, first, 0).good() ? first : -1;
}

bool ReadersAgree()
{
    for (const std::string& path : Files().files)
        if (OurSpacing(path) != DcmtkSpacing(path) || OurSpacing(path) != 0.0185) return false;
    return true;
}

void BM_SpacingThroughBufferedStream(benchmark::State& state)
{
    if (!ReadersAgree()) state.SkipWithError("the readers find other values");
    for (auto _ : state)
        for (const std::string& path : Files().files) benchmark::DoNotOptimize(OurSpacing(path));
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_DcmtkSpacing(benchmark::State& state)
{
    if (!ReadersAgree()) state.SkipWithError("the readers find other values");
    for (auto _ : state)
        for (const std::string& path : Files().files) benchmark::DoNotOptimize(DcmtkSpacing(path));
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(BM_SpacingThroughBufferedStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DcmtkSpacing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    return orbenta::dicom_bench::RunBenchmarks(argc, argv, [] { orbenta::Files(); });
}
