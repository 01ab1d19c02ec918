// A CT recording of 500 slices (512 x 512, 16 bit, a smooth phantom with noise) packed into its
// ".ct" archive and unpacked again, beside zlib compressing and inflating the same bytes at
// level 1 in memory; and the slice test over 10 recordings of 500 files each beside dcmtk reading
// the same headers up to the pixel data; and a viewer's working copy of a packed recording of
// 500 MB (500 slices of 1024 x 1024) prepared by a viewer link beside a plain libzip loop
// extracting the same archive into an emptied folder. Run on one processor (`taskset -c N`).
//
// Figures (Release, preset bench, `taskset -c 12`, three runs on a busy 13-processor machine):
// pack and unpack 6.13-6.74 s beside zlib 5.10-5.84 s (1.12-1.20x); the slice test 211 ms beside
// dcmtk's headers 212-257 ms (0.82-1.0x); the viewer's working copy 6.44-6.56 s (median, mean of
// three) beside libzip's extraction 5.91-5.96 s (1.08-1.11x).
#include <benchmark/benchmark.h>
#include <zip.h>
#include <zlib.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "plugins/ct_drivers/common/CtDicomFile.h"
#include "plugins/ct_drivers/common/CtFolder.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"

namespace orbenta::CtPlugin {
namespace {
namespace fs = std::filesystem;

constexpr int kSlices = 500;
constexpr int kSide = 512;
constexpr int kRecordings = 10;

// One slice file of Side x Side pixels as dcmtk writes it.
void WriteSlice(const std::string& File, int Index, std::mt19937& Random, int Side = kSide)
{
    const int kSide = Side;
    std::vector<Uint16> pixels(static_cast<size_t>(kSide) * kSide);
    std::normal_distribution<double> noise(0, 12);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double r = std::hypot(x - kSide / 2.0, y - kSide / 2.0) / (kSide / 2.0);
            const double level = r < 0.9 ? 1000 + 600 * std::cos(r * 3 + Index * 0.01) : 0;
            pixels[static_cast<size_t>(y * kSide + x)] = static_cast<Uint16>(std::max(0.0, level + noise(Random)));
        }
    DcmFileFormat format;
    DcmDataset& data = *format.getDataset();
    data.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    data.putAndInsertString(DCM_SOPInstanceUID, ("1.2.3." + std::to_string(Index)).c_str());
    data.putAndInsertString(DCM_Modality, "CT");
    data.putAndInsertString(DCM_SliceThickness, "0.2");
    data.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    data.putAndInsertString(DCM_ContentDate, "20240305");
    data.putAndInsertString(DCM_ContentTime, "101500");
    data.putAndInsertUint16(DCM_Rows, kSide);
    data.putAndInsertUint16(DCM_Columns, kSide);
    data.putAndInsertUint16(DCM_BitsAllocated, 16);
    data.putAndInsertUint16(DCM_BitsStored, 16);
    data.putAndInsertUint16(DCM_HighBit, 15);
    data.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data.putAndInsertUint16(DCM_PixelRepresentation, 0);
    data.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data.putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size());
    if (format.saveFile(File.c_str(), EXS_LittleEndianExplicit).bad()) std::abort();
}

struct TRecording {
    fs::path root;
    std::string folder;
    std::vector<std::string> bytes;  // the slices' files, for zlib
    TRecording()
    {
        std::string pattern = (fs::temp_directory_path() / "ob-bench-ct-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        folder = (root / "rec").string() + "/";
        fs::create_directories(folder);
        std::mt19937 random(7);
        for (int i = 0; i < kSlices; ++i) {
            const std::string file = folder + "slice" + std::to_string(1000 + i) + ".dcm";
            WriteSlice(file, i, random);
            std::ifstream in(file, std::ios::binary);
            bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        for (int r = 0; r < kRecordings; ++r) fs::create_directory_symlink(folder, root / ("scan" + std::to_string(r)));
    }
    ~TRecording() { fs::remove_all(root); }
};

TRecording& Recording()
{
    static TRecording recording;
    return recording;
}

void BM_OursPackAndUnpack(benchmark::State& State)
{
    TRecording& rec = Recording();
    const std::string packed = (rec.root / "packed").string() + "/";
    const std::string unpacked = (rec.root / "unpacked").string() + "/";
    for (auto _ : State) {
        fs::remove_all(packed);
        fs::remove_all(unpacked);
        fs::create_directories(packed);
        fs::create_directories(unpacked);
        TCtFolder source(rec.folder);
        std::string name;
        source.PackFolder(packed, name, false);
        UnpackFiles(name, unpacked);
    }
}
BENCHMARK(BM_OursPackAndUnpack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibLevel1CompressAndInflate(benchmark::State& State)
{
    TRecording& rec = Recording();
    std::vector<Bytef> packed, plain;
    for (auto _ : State)
        for (const std::string& file : rec.bytes) {
            uLongf size = compressBound(file.size());
            packed.resize(size);
            if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(file.data()), file.size(), 1) != Z_OK) std::abort();
            uLongf back = file.size();
            plain.resize(back);
            if (uncompress(plain.data(), &back, packed.data(), size) != Z_OK) std::abort();
            benchmark::DoNotOptimize(plain.data());
        }
}
BENCHMARK(BM_ZlibLevel1CompressAndInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OursSliceTest(benchmark::State& State)
{
    TRecording& rec = Recording();
    for (auto _ : State)
        for (int r = 0; r < kRecordings; ++r)
            for (int i = 0; i < kSlices; ++i) {
                TDateTime date = 0;
                const std::string file = (rec.root / ("scan" + std::to_string(r)) / ("slice" + std::to_string(1000 + i) + ".dcm")).string();
                if (!IsCtDicomFile(file, false, date)) std::abort();
            }
}
BENCHMARK(BM_OursSliceTest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DcmtkHeaders(benchmark::State& State)
{
    TRecording& rec = Recording();
    for (auto _ : State)
        for (int r = 0; r < kRecordings; ++r)
            for (int i = 0; i < kSlices; ++i) {
                const std::string file = (rec.root / ("scan" + std::to_string(r)) / ("slice" + std::to_string(1000 + i) + ".dcm")).string();
                DcmFileFormat format;
                if (format.loadFileUntilTag(file.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_autoDetect, DCM_PixelData).bad())
                    std::abort();
                OFString modality;
                format.getDataset()->findAndGetOFString(DCM_Modality, modality);
                benchmark::DoNotOptimize(modality.c_str());
            }
}
BENCHMARK(BM_DcmtkHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The large recording packed, alone in its folder.
struct TPackedRecording {
    fs::path root;
    std::string folder;
    std::string archive;
    TPackedRecording()
    {
        std::string pattern = (fs::temp_directory_path() / "ob-bench-ct-packed-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        const std::string slices = (root / "slices").string() + "/";
        folder = (root / "packed").string() + "/";
        fs::create_directories(slices);
        fs::create_directories(folder);
        std::mt19937 random(11);
        for (int i = 0; i < kSlices; ++i) WriteSlice(slices + "slice" + std::to_string(1000 + i) + ".dcm", i, random, 1024);
        TCtFolder(slices).PackFolder(folder, archive, true);
        fs::remove_all(slices);
    }
    ~TPackedRecording() { fs::remove_all(root); }
};

TPackedRecording& PackedRecording()
{
    static TPackedRecording recording;
    return recording;
}

// A viewer that closes at once: the opening is the preparation and the copy-back check.
class TClosingViewerLink final : public TCtViewerLinkBase {
public:
    TClosingViewerLink() : TCtViewerLinkBase(nullptr) {}

protected:
    void RunViewer() override {}
};

void BM_OursViewerWorkingCopy(benchmark::State& State)
{
    TPackedRecording& rec = PackedRecording();
    const std::string work = (rec.root / "work").string();
    TClosingViewerLink link;
    for (auto _ : State) {
        link.SetWorkFolder(work);
        link.Open(rec.folder, "", "");
    }
}
BENCHMARK(BM_OursViewerWorkingCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibzipExtraction(benchmark::State& State)
{
    TPackedRecording& rec = PackedRecording();
    const fs::path work = rec.root / "libzip";
    std::vector<char> buffer(1 << 16);
    for (auto _ : State) {
        fs::remove_all(work);
        fs::create_directories(work);
        int error = 0;
        zip_t* archive = zip_open(rec.archive.c_str(), ZIP_RDONLY, &error);
        if (archive == nullptr) std::abort();
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_file_t* entry = zip_fopen_index(archive, i, 0);
            if (entry == nullptr) std::abort();
            std::ofstream out(work / zip_get_name(archive, i, 0), std::ios::binary);
            for (zip_int64_t n; (n = zip_fread(entry, buffer.data(), buffer.size())) > 0;) out.write(buffer.data(), n);
            zip_fclose(entry);
        }
        zip_discard(archive);
    }
}
BENCHMARK(BM_LibzipExtraction)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta::CtPlugin

BENCHMARK_MAIN();
