// The DICOM export of a 3000 x 1500 8-bit gray panoramic image as JPEG lossless (process 14,
// first-order prediction): our export (TObImportExportImageUtils::ExportImageAsDicom, which codes
// through the codec library's DicomEncode and writes the file) beside dcmtk's dcmjpeg coding the
// same pixels in the same process (the work of `dcmcjpeg +e14 +un`: a data set with the native
// pixels, chooseRepresentation to JPEG lossless SV1, then saveFile's write). Both write to a
// private folder through the same safe file step (a temporary file, synced, renamed into place).
// Before timing, both files are decoded by dcmtk and their pixels checked to equal the source.
// Counter: megapixels per second; InTurns times the pair in turns for the ratio ours / dcmtk.
//
// 2026-12-31, shared 13-processor machine under other builds (load average 9-11), `taskset -c 12`,
// InTurns, three runs each, the branch point's coder and this one alternating: 1.16-1.17 (median
// 1.17) before, 1.02-1.10 (median 1.08) at 761dfefb, since the coder takes a gray bitmap's rows as
// they are (no packed copy through an identity table). The two coders take about the same time;
// what was left of ours beside them was that copy, its page faults and the turning back of the
// rows, which this bench used to time as ours.
#include <benchmark/benchmark.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmf.h>
#include <dcmtk/dcmdata/dcwcache.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/InTurns.h"
#include "app/export/ImportExportImageUtils.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 1500;

uint8_t PanSample(int x, int y)
{
    const double u = static_cast<double>(x) / kWidth, v = static_cast<double>(y) / kHeight;
    return static_cast<uint8_t>(std::lround(60 + 110 * v + 50 * std::sin(u * 18) * std::cos(v * 7)) + (x * 7 + y * 13) % 13);
}

// The pixels, top row first.
const std::vector<uint8_t>& PanPixels()
{
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) p[static_cast<size_t>(y) * kWidth + x] = PanSample(x, y);
        return p;
    }();
    return pixels;
}

// A private scratch folder, removed when the program ends.
struct TBenchFolder {
    std::string Path;
    TBenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ob-bench-dicom-export-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
        Path = pattern;
    }
    ~TBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

std::string BenchFolder()
{
    static const TBenchFolder folder;
    return folder.Path;
}

// The export's inputs: the stored image as the normalised bottom-up DIB the export loads.
struct TOurExport {
    TDentistData Clinic;
    TPatientData Patient;
    std::unique_ptr<TPhotoData> Photo = TPhotoData::CreateFor("0000000001", "1", 1, nullptr);
    HGLOBAL Dib = nullptr;
    size_t Size = 0;
    TExportImageParams Params;
    TOurExport()
    {
        Clinic.ClinicID = 1;
        Clinic.ClinicName = "Clinic";
        Patient.PatientID = "0000000001";
        Patient.FirstName = "Anna";
        Patient.LastName = "Berg";
        Photo->ToothCodes = "pan";
        Photo->CreatedTime = EncodeDate(2024, 2, 29);
        Dib = DibCreateGrayHandle(kWidth, kHeight, 8, Size);
        auto* bits = static_cast<uint8_t*>(DibGetBits(GlobalLock(Dib)));
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(bits + static_cast<size_t>(kHeight - 1 - y) * kWidth, PanPixels().data() + static_cast<size_t>(y) * kWidth, kWidth);
        GlobalUnlock(Dib);
        Params.Init(&Clinic, Photo.get(), TImageToExportImageType::eftDib, {}, &Patient);
    }
    ~TOurExport() { GlobalFree(Dib); }
    void Run(const std::string& Path)
    {
        TObImportExportImageUtils::ExportImageAsDicom(Path, Params, false, ExportKindDib, Size, Dib);
    }
    // The export turns the rows top row first for the coder; this turns them back for the next
    // run, outside the timed work.
    void Restore() { DibFlipVertical(Dib); }
};

void DcmtkExport(const std::string& Path)
{
    DcmFileFormat file;
    DcmDataset* set = file.getDataset();
    char uid[100];
    set->putAndInsertString(DCM_SOPClassUID, UID_DigitalXRayImageStorageForProcessing);
    set->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    set->putAndInsertString(DCM_PatientName, "Berg^Anna");
    set->putAndInsertString(DCM_PatientID, "1");
    set->putAndInsertString(DCM_Modality, "PX");
    set->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    set->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    set->putAndInsertUint16(DCM_Rows, kHeight);
    set->putAndInsertUint16(DCM_Columns, kWidth);
    set->putAndInsertUint16(DCM_BitsAllocated, 8);
    set->putAndInsertUint16(DCM_BitsStored, 8);
    set->putAndInsertUint16(DCM_HighBit, 7);
    set->putAndInsertUint16(DCM_PixelRepresentation, 0);
    set->putAndInsertUint8Array(DCM_PixelData, PanPixels().data(), static_cast<unsigned long>(PanPixels().size()));
    const DJ_RPLossless lossless(1, 0);  // first-order prediction, no point transform
    if (set->chooseRepresentation(EXS_JPEGProcess14SV1, &lossless).bad() ||
        !set->canWriteXfer(EXS_JPEGProcess14SV1))
        throw std::runtime_error("dcmtk cannot code JPEG lossless");
    // What saveFile does, through the same safe file step as our export (a temporary file synced
    // and renamed into place); the stream closes its own descriptor of the file.
    OFCondition written = EC_Normal;
    int error = 0;
    const bool saved = TryWriteFileSafely(
        Path,
        [&](int fd) {
            const int own = dup(fd);
            FILE* stream = own >= 0 ? fdopen(own, "wb") : nullptr;
            if (stream == nullptr) {
                const int failed = errno;
                if (own >= 0) close(own);
                return failed;
            }
            DcmWriteCache cache;
            {
                DcmOutputFileStream out(stream);
                file.transferInit();
                written = file.write(out, EXS_JPEGProcess14SV1, EET_UndefinedLength, &cache, EGL_recalcGL);
                file.transferEnd();
            }
            return written.good() ? 0 : EIO;
        },
        error);
    if (!saved || written.bad()) throw std::runtime_error("dcmtk cannot write");
}

// The file's pixels as dcmtk decodes them; throws when they differ from the source.
void CheckPixels(const std::string& Path, const char* Side)
{
    DcmFileFormat file;
    if (file.loadFile(Path.c_str()).bad()) throw std::runtime_error(std::string(Side) + ": dcmtk cannot read");
    DcmDataset* set = file.getDataset();
    if (set->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        throw std::runtime_error(std::string(Side) + ": dcmtk cannot decode");
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    if (set->findAndGetUint8Array(DCM_PixelData, pixels, &count).bad() || count < PanPixels().size() ||
        std::memcmp(pixels, PanPixels().data(), PanPixels().size()) != 0)
        throw std::runtime_error(std::string(Side) + ": the decoded pixels differ from the source");
}

struct TCodecs {
    TCodecs()
    {
        DJEncoderRegistration::registerCodecs();
        DJDecoderRegistration::registerCodecs();
    }
};

void Prepare()
{
    static const bool checked = [] {
        static TCodecs codecs;
        TOurExport ours;
        ours.Run(BenchFolder() + "/ours.dcm");
        ours.Restore();
        DcmtkExport(BenchFolder() + "/dcmtk.dcm");
        CheckPixels(BenchFolder() + "/ours.dcm", "ours");
        CheckPixels(BenchFolder() + "/dcmtk.dcm", "dcmtk");
        return true;
    }();
    (void)checked;
}

void SetRate(benchmark::State& state)
{
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6 *
                                                        static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_DicomExportLossless_Ours(benchmark::State& state)
{
    Prepare();
    TOurExport ours;
    const std::string path = BenchFolder() + "/ours.dcm";
    for (auto _ : state) {
        ours.Run(path);
        state.PauseTiming();
        ours.Restore();
        state.ResumeTiming();
    }
    SetRate(state);
}

void BM_DicomExportLossless_Dcmtk(benchmark::State& state)
{
    Prepare();
    const std::string path = BenchFolder() + "/dcmtk.dcm";
    for (auto _ : state) DcmtkExport(path);
    SetRate(state);
}

void BM_DicomExportLossless_InTurns(benchmark::State& state)
{
    Prepare();
    TOurExport ours;
    const std::string a = BenchFolder() + "/ours.dcm", b = BenchFolder() + "/dcmtk.dcm";
    RunInTurns(state, "ours/dcmtk", [&] { ours.Run(a); }, [&] { DcmtkExport(b); },
        [&](int side) {
            if (side == 0) ours.Restore();
        });
}

BENCHMARK(BM_DicomExportLossless_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DicomExportLossless_Dcmtk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DicomExportLossless_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
