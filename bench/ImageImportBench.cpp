// The image import dialog's work on big inputs: fifty 12-megapixel camera JPEGs turned a quarter
// without loss as the import run turns them (file bytes read, transformed, the result in a new
// block) beside TurboJPEG's transformer called directly on the same bytes, as jpegtran turns
// them; and listing a folder of 5,000 files for the dialog (each file looked at, asked whether a
// program still writes it, sorted in natural order) beside a plain listing with fstatat. Both
// sides work on the same data in the same process on one thread.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/import/ImportFileList.h"
#include "exchange/import/ImportOrientation.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

constexpr int CameraJpegCount = 50;
constexpr int CameraWidth = 4032;
constexpr int CameraHeight = 3024;
constexpr int ListedFileCount = 5000;

std::string MakeBenchFolder(const char* Name)
{
    std::string pattern = (fs::temp_directory_path() / Name).string() + "-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// Fifty camera pictures on disk, each a 4032 x 3024 colour JPEG of its own noise and gradients.
struct TCameraFolder {
    TCameraFolder() : path(MakeBenchFolder("ob-bench-camera"))
    {
        std::vector<unsigned char> rgb(static_cast<size_t>(CameraWidth) * CameraHeight * 3);
        tjhandle encoder = tjInitCompress();
        uint32_t noise = 1;
        for (int i = 0; i < CameraJpegCount; ++i) {
            for (size_t p = 0; p < rgb.size(); ++p) {
                noise = noise * 1664525u + 1013904223u;
                rgb[p] = static_cast<unsigned char>((p / 3 % CameraWidth) / 16 + (noise >> 28) + i);
            }
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            tjCompress2(encoder, rgb.data(), CameraWidth, 0, CameraHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
            const std::string file = path + "/DSC_" + std::to_string(1000 + i) + ".JPG";
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<long>(size));
            tjFree(jpeg);
            files.push_back(file);
        }
        tjDestroy(encoder);
    }
    ~TCameraFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
    std::vector<std::string> files;
};

const TCameraFolder& Camera()
{
    static const TCameraFolder folder;
    return folder;
}

std::string ReadBenchFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The run's side: each file read into a block and turned as Rot270Btn turns it (transform 5,
// a quarter clockwise).
void BM_ImportRunTurnsFiftyCameraJpegs(benchmark::State& State)
{
    const TImportOrientation quarter{false, false, true, false, false};
    for (auto _ : State) {
        for (const std::string& file : Camera().files) {
            const std::string bytes = ReadBenchFile(file);
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            HGLOBAL turned = nullptr;
            size_t size = 0;
            if (!TransformImportJpeg(block, quarter, turned, size)) State.SkipWithError("a transform failed");
            benchmark::DoNotOptimize(size);
            if (turned != block) GlobalFree(turned);
            GlobalFree(block);
        }
    }
    State.SetItemsProcessed(State.iterations() * CameraJpegCount);
}

// jpegtran's side: the same files read and turned by TurboJPEG's transformer with the same
// options (exact, stop on a warning).
void BM_TurboJpegTransformTurnsFiftyCameraJpegs(benchmark::State& State)
{
    tjhandle handle = tjInitTransform();
    for (auto _ : State) {
        for (const std::string& file : Camera().files) {
            const std::string bytes = ReadBenchFile(file);
            tjtransform transform{};
            transform.op = TJXOP_ROT90;
            transform.options = TJXOPT_PERFECT;
            unsigned char* out = nullptr;
            unsigned long size = 0;
            if (tjTransform(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<unsigned long>(bytes.size()), 1, &out, &size, &transform,
                            TJFLAG_STOPONWARNING) != 0)
                State.SkipWithError("a transform failed");
            benchmark::DoNotOptimize(size);
            tjFree(out);
        }
    }
    tjDestroy(handle);
    State.SetItemsProcessed(State.iterations() * CameraJpegCount);
}

// A folder of 5,000 small image files of camera-like names.
struct TListedFolder {
    TListedFolder() : path(MakeBenchFolder("ob-bench-listing"))
    {
        for (int i = 0; i < ListedFileCount; ++i) std::ofstream(path + "/IMG_" + std::to_string(i) + ".jpg") << "photo";
    }
    ~TListedFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

const TListedFolder& Listed()
{
    static const TListedFolder folder;
    return folder;
}

void BM_ImportDialogListsAndSortsFiveThousandFiles(benchmark::State& State)
{
    for (auto _ : State) {
        std::vector<TImportFileItem> items = ListImportFolder(Listed().path, "", false);
        SortImportItems(items, TImportSortMode::Name, false);
        if (items.size() != ListedFileCount) State.SkipWithError("the folder was not listed");
        benchmark::DoNotOptimize(items.data());
    }
}

// The sort alone, in natural order by name, of the listed files.
void BM_ImportDialogSortsFiveThousandFiles(benchmark::State& State)
{
    const std::vector<TImportFileItem> listed = ListImportFolder(Listed().path, "", false);
    for (auto _ : State) {
        std::vector<TImportFileItem> items = listed;
        SortImportItems(items, TImportSortMode::Name, false);
        benchmark::DoNotOptimize(items.data());
    }
}

// Every entry read and looked at with fstatat, regular files counted.
void BM_PlainListingOfFiveThousandFiles(benchmark::State& State)
{
    for (auto _ : State) {
        int files = 0;
        const int folder = ::open(Listed().path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = ::fdopendir(::dup(folder));
        while (const dirent* entry = ::readdir(dir)) {
            struct stat st {};
            if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ++files;
        }
        ::closedir(dir);
        ::close(folder);
        benchmark::DoNotOptimize(files);
    }
}

BENCHMARK(BM_ImportRunTurnsFiftyCameraJpegs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegTransformTurnsFiftyCameraJpegs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDialogListsAndSortsFiveThousandFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListingOfFiveThousandFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDialogSortsFiveThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
