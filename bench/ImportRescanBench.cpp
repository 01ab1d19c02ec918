// The direct import folder with 1,000 image files: the rescan after a change event beside a plain
// listing of the folder doing the same work (every entry read and looked at with fstatat, its
// extension checked), and the first listing at activation beside a plain listing that also opens
// each file and asks for its lock, as the activation does. Both sides read the same folder in the
// same process on one thread.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "acquisition/packages/ImportFiles.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

constexpr int FileCount = 1000;

// A folder of 1,000 small image files.
struct TImportFolder {
    TImportFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "ob-bench-import-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        for (int i = 0; i < FileCount; ++i) std::ofstream(path + "/img" + std::to_string(i) + ".jpg") << "photo";
    }
    ~TImportFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

const TImportFolder& Folder()
{
    static const TImportFolder folder;
    return folder;
}

// The plain side: every entry read and looked at; with Open each one is also opened and its lock
// asked for. Answers the number of importable files.
int PlainListing(const std::string& Path, bool Open)
{
    TImportFileFromDrive extensions;
    int importable = 0;
    const int folder = ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = ::fdopendir(::dup(folder));
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (!extensions.IsImportable(entry->d_name) || ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (Open) {
            const int file = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file >= 0 && ::flock(file, LOCK_SH | LOCK_NB) == 0) ++importable;
            if (file >= 0) ::close(file);
        } else {
            ++importable;
        }
    }
    ::closedir(dir);
    ::close(folder);
    return importable;
}

void BM_RescanOfAListedFolder(benchmark::State& State)
{
    TImportFileFromDrive import;
    import.SetFolder(Folder().path);
    import.SetActive(true);
    if (import.GetCount() != FileCount) State.SkipWithError("the folder was not listed");
    for (auto _ : State) {
        import.Rescan();
        benchmark::DoNotOptimize(import.GetCount());
    }
}

void BM_PlainListingOfTheFolder(benchmark::State& State)
{
    for (auto _ : State) benchmark::DoNotOptimize(PlainListing(Folder().path, false));
}

void BM_FirstListingAtActivation(benchmark::State& State)
{
    for (auto _ : State) {
        TImportFileFromDrive import;
        import.SetFolder(Folder().path);
        import.SetActive(true);
        benchmark::DoNotOptimize(import.GetCount());
    }
}

void BM_PlainListingOpeningEachFile(benchmark::State& State)
{
    for (auto _ : State) benchmark::DoNotOptimize(PlainListing(Folder().path, true));
}

BENCHMARK(BM_RescanOfAListedFolder);
BENCHMARK(BM_PlainListingOfTheFolder);
BENCHMARK(BM_FirstListingAtActivation);
BENCHMARK(BM_PlainListingOpeningEachFile);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    // The watcher's timers need the application's event dispatcher.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
