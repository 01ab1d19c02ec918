// A TIFF stack of 300 pages of 512 x 512 16-bit samples converted into one Enhanced CT file,
// beside libtiff reading the same pages by scanline and dcmtk writing the same volume as one
// multi-frame file (DcmFileFormat) in the same process; and a converted volume of 400 frames split
// into one file per frame, beside dcmtk loading it and writing each frame as a file of its own.
// The conversion's counter "peak_growth" is how far the resident memory rose during one
// conversion (two pages' buffers, about 1 MB, plus the writer's buffer), dcmtk's the same for its
// whole volume. Run on one processor (`taskset -c N`); the pairs should stay within 1.2x.
//
// Figures (RelWithDebInfo tree, `taskset -c 12`, four runs on a 13-processor machine at a load of
// 12-16): conversion 459-784 ms (CPU 428-563 ms) beside libtiff and dcmtk 508-600 ms (CPU
// 445-531 ms), 0.81-1.2x in CPU time, its peak growth 1.97 MB beside dcmtk's 315 MB; the split of
// 400 frames 421-1385 ms (CPU 141-211 ms) beside dcmtk's per-frame writes 638-1452 ms (CPU
// 220-230 ms), 0.64-0.95x in CPU time.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/dicom/DicomReader.h"
#include "imaging/tests/PeakMemory.h"
#include "platform/rtl/Streams.h"
#include "plugins/ct_drivers/common/tiffstack/PalodexNciSplitDicomFile.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffToDcm.h"

namespace orbenta::CtPlugin {
namespace {
namespace fs = std::filesystem;

constexpr int kPages = 300;
constexpr int kSide = 512;
constexpr int kSplitFrames = 400;
constexpr int kSplitSide = 256;

std::string Description(int Side, int Pages)
{
    const std::string side = std::to_string(Side);
    return "<nci_image index=\"0\" type=\"volume\"><patient name=\"Bench^Volume\" id=\"B1\"/>"
           "<device manufacturer=\"Palodex\" name=\"OP300\" SN=\"1\"/><host/><program/><pixeldata type=\"uint16\"/>"
           "<volume><volume_size x=\"" + side + "\" y=\"" + side + "\" z=\"" + std::to_string(Pages) +
           "\"/><voxel_size_mm x=\"0.2\" y=\"0.2\" z=\"0.2\"/><xray kv=\"90\" ma=\"8\" msec=\"2500\"/>"
           "<acquisition date=\"2019-03-07\" time=\"14:05:00\"/></volume></nci_image>";
}

void WriteStack(const std::string& File, int Side, int Pages)
{
    TIFF* tiff = TIFFOpen(File.c_str(), "w");
    if (tiff == nullptr) std::abort();
    std::vector<uint16_t> row(static_cast<size_t>(Side));
    for (int page = 0; page < Pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, Side);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, Side);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
        if (page == 0) TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, Description(Side, Pages).c_str());
        for (int y = 0; y < Side; ++y) {
            for (int x = 0; x < Side; ++x) row[static_cast<size_t>(x)] = static_cast<uint16_t>((page * 7 + y * 3 + x) % 4096);
            if (TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) != 1) std::abort();
        }
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

struct TFiles {
    fs::path root;
    std::string stack, converted, splitSource, splitTarget;
    TFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "ob-bench-tiffstack-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        stack = (root / "stack.tif").string();
        converted = (root / "stack.dcm").string();
        WriteStack(stack, kSide, kPages);
        const std::string small = (root / "split.tif").string();
        WriteStack(small, kSplitSide, kSplitFrames);
        splitSource = (root / "split.dcm").string();
        TPdxTiffToDcmOrbenta().Convert(small, splitSource);
        splitTarget = (root / "frames").string();
        fs::create_directories(splitTarget);
    }
    ~TFiles() { fs::remove_all(root); }
};

TFiles& Files()
{
    static TFiles files;
    return files;
}

void BM_ConvertTiffStack(benchmark::State& State)
{
    TFiles& files = Files();
    int64_t growth = 0;
    for (auto _ : State) {
        growth = testing::PeakMemoryGrowth([&] { TPdxTiffToDcmOrbenta().Convert(files.stack, files.converted); });
    }
    State.counters["peak_growth"] = static_cast<double>(growth);
    State.SetBytesProcessed(State.iterations() * int64_t{kPages} * kSide * kSide * 2);
}

void BM_LibtiffAndDcmtkWrite(benchmark::State& State)
{
    TFiles& files = Files();
    const std::string out = (files.root / "dcmtk.dcm").string();
    int64_t growth = 0;
    for (auto _ : State) {
        growth = testing::PeakMemoryGrowth([&] {
            TIFF* tiff = TIFFOpen(files.stack.c_str(), "r");
            std::vector<uint16_t> volume(static_cast<size_t>(kPages) * kSide * kSide);
            for (int page = 0; page < kPages; ++page) {
                TIFFSetDirectory(tiff, static_cast<tdir_t>(page));
                for (int y = 0; y < kSide; ++y)
                    TIFFReadScanline(tiff, volume.data() + (static_cast<size_t>(page) * kSide + y) * kSide,
                                     static_cast<uint32_t>(y), 0);
            }
            TIFFClose(tiff);
            DcmFileFormat format;
            DcmDataset& data = *format.getDataset();
            data.putAndInsertString(DCM_SOPClassUID, UID_EnhancedCTImageStorage);
            data.putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4");
            data.putAndInsertString(DCM_Modality, "CT");
            data.putAndInsertString(DCM_NumberOfFrames, std::to_string(kPages).c_str());
            data.putAndInsertUint16(DCM_Rows, kSide);
            data.putAndInsertUint16(DCM_Columns, kSide);
            data.putAndInsertUint16(DCM_BitsAllocated, 16);
            data.putAndInsertUint16(DCM_BitsStored, 12);
            data.putAndInsertUint16(DCM_HighBit, 11);
            data.putAndInsertUint16(DCM_SamplesPerPixel, 1);
            data.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
            data.putAndInsertUint16Array(DCM_PixelData, volume.data(), static_cast<unsigned long>(volume.size()));
            if (format.saveFile(out.c_str(), EXS_LittleEndianExplicit).bad()) std::abort();
        });
    }
    State.counters["peak_growth"] = static_cast<double>(growth);
    State.SetBytesProcessed(State.iterations() * int64_t{kPages} * kSide * kSide * 2);
}

void BM_SplitFrames(benchmark::State& State)
{
    TFiles& files = Files();
    for (auto _ : State) {
        TDicomReader reader(new TFileStream(files.splitSource, fmOpenRead), 1, true, files.splitSource);
        TPalodexNciSplitDicomFile::SplitFile(reader, files.splitTarget, "ours_");
    }
}

// The elements of the first item of every macro of a functional-groups item, copied into Target.
void MergeMacros(DcmItem& Item, DcmDataset& Target)
{
    for (unsigned long i = 0; i < Item.card(); ++i) {
        auto* macro = dynamic_cast<DcmSequenceOfItems*>(Item.getElement(i));
        if (macro == nullptr || macro->card() == 0) continue;
        DcmItem* first = macro->getItem(0);
        for (unsigned long e = 0; e < first->card(); ++e)
            Target.insert(static_cast<DcmElement*>(first->getElement(e)->clone()), true);
    }
}

void BM_DcmtkPerFrameWrites(benchmark::State& State)
{
    TFiles& files = Files();
    const unsigned long frameWords = static_cast<unsigned long>(kSplitSide) * kSplitSide;
    for (auto _ : State) {
        DcmFileFormat source;
        if (source.loadFile(files.splitSource.c_str()).bad()) std::abort();
        DcmDataset& data = *source.getDataset();
        const Uint16* pixels = nullptr;
        unsigned long count = 0;
        if (data.findAndGetUint16Array(DCM_PixelData, pixels, &count).bad()) std::abort();
        DcmSequenceOfItems* shared = nullptr;
        DcmSequenceOfItems* perFrame = nullptr;
        data.findAndGetSequence(DCM_SharedFunctionalGroupsSequence, shared, false, true);
        data.findAndGetSequence(DCM_PerFrameFunctionalGroupsSequence, perFrame, false, true);
        // The data set without the volume and its groups: what every frame's file starts from.
        DcmDataset common(data);
        common.findAndDeleteElement(DCM_PixelData);
        common.findAndDeleteElement(DCM_SharedFunctionalGroupsSequence);
        common.findAndDeleteElement(DCM_PerFrameFunctionalGroupsSequence);
        for (int frame = 0; frame < kSplitFrames; ++frame) {
            DcmFileFormat one(&common);
            DcmDataset& copy = *one.getDataset();
            MergeMacros(*shared->getItem(0), copy);
            MergeMacros(*perFrame->getItem(static_cast<unsigned long>(frame)), copy);
            char uid[100];
            copy.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
            copy.putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid));
            copy.putAndInsertString(DCM_NumberOfFrames, "1");
            copy.putAndInsertString(DCM_InstanceNumber, std::to_string(frame + 1).c_str());
            copy.putAndInsertUint16Array(DCM_PixelData, pixels + frame * frameWords, frameWords);
            const std::string file = files.splitTarget + "/dcmtk_" + std::to_string(frame + 1) + ".dcm";
            if (one.saveFile(file.c_str(), EXS_LittleEndianExplicit).bad()) std::abort();
        }
    }
}

BENCHMARK(BM_ConvertTiffStack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibtiffAndDcmtkWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DcmtkPerFrameWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orbenta::CtPlugin

BENCHMARK_MAIN();
