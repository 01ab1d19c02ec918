// The direct import folder with 100, 1,000 and 10,000 image files: the rescan after a change event
// beside a plain listing of the folder doing the same work (every entry read and looked at with
// fstatat, its extension checked), and the first listing at activation beside a plain listing that
// also opens each file and asks for its lock, as the activation does. Both sides read the same
// folder in the same process on one thread; the InTurns pairs time them in turns (InTurns.h) for
// the ratio ours / plain, which should stay the same at every size.
//
// 2026-12-31, shared 13-processor machine under other builds (load average 9-11), `taskset -c 12`,
// the branch point and this program alternating, three runs each, BM_Rescan_InTurns at 100 / 1,000
// / 10,000 files: before 0.94-0.95 / 1.12-1.13 / 1.20-1.24 (median 1.22 at 10,000); now, each
// entry looked at as it is read instead of after the whole listing, 0.96-0.97 / 1.14-1.15 /
// 1.16-1.18 (median 1.17). BM_FirstListing_InTurns now: 1.29-1.30 / 1.21-1.22 / 1.19-1.21.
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
#include <map>
#include <memory>
#include <string>

#include "acquisition/packages/ImportFiles.h"
#include "bench/InTurns.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// A folder of Count small image files.
struct TImportFolder {
    explicit TImportFolder(int Count) : count(Count)
    {
        std::string pattern = (fs::temp_directory_path() / "ob-bench-import-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        for (int i = 0; i < Count; ++i) std::ofstream(path + "/img" + std::to_string(i) + ".jpg") << "photo";
    }
    ~TImportFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    int count;
    std::string path;
};

// The folder of the benchmark's size (its argument "files").
const TImportFolder& Folder(const benchmark::State& State)
{
    static std::map<int64_t, std::unique_ptr<TImportFolder>> folders;
    std::unique_ptr<TImportFolder>& folder = folders[State.range(0)];
    if (!folder) folder = std::make_unique<TImportFolder>(static_cast<int>(State.range(0)));
    return *folder;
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

// An activated import of the folder, all its files listed.
struct TListedImport {
    explicit TListedImport(benchmark::State& State)
    {
        import.SetFolder(Folder(State).path);
        import.SetActive(true);
        if (import.GetCount() != Folder(State).count) State.SkipWithError("the folder was not listed");
    }
    TImportFileFromDrive import;
};

int FirstListing(const std::string& Path)
{
    TImportFileFromDrive import;
    import.SetFolder(Path);
    import.SetActive(true);
    return import.GetCount();
}

void BM_RescanOfAListedFolder(benchmark::State& State)
{
    TListedImport listed(State);
    for (auto _ : State) {
        listed.import.Rescan();
        benchmark::DoNotOptimize(listed.import.GetCount());
    }
}

void BM_PlainListingOfTheFolder(benchmark::State& State)
{
    for (auto _ : State) benchmark::DoNotOptimize(PlainListing(Folder(State).path, false));
}

void BM_FirstListingAtActivation(benchmark::State& State)
{
    for (auto _ : State) benchmark::DoNotOptimize(FirstListing(Folder(State).path));
}

void BM_PlainListingOpeningEachFile(benchmark::State& State)
{
    for (auto _ : State) benchmark::DoNotOptimize(PlainListing(Folder(State).path, true));
}

void BM_Rescan_InTurns(benchmark::State& State)
{
    TListedImport listed(State);
    const std::string& path = Folder(State).path;
    RunInTurns(
        State, "OursOverPlain",
        [&] {
            listed.import.Rescan();
            benchmark::DoNotOptimize(listed.import.GetCount());
        },
        [&] { benchmark::DoNotOptimize(PlainListing(path, false)); });
}

void BM_FirstListing_InTurns(benchmark::State& State)
{
    const std::string& path = Folder(State).path;
    RunInTurns(
        State, "OursOverPlain", [&] { benchmark::DoNotOptimize(FirstListing(path)); },
        [&] { benchmark::DoNotOptimize(PlainListing(path, true)); });
}

void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("files")->Arg(100)->Arg(1000)->Arg(10000); }

BENCHMARK(BM_RescanOfAListedFolder)->Apply(Sizes);
BENCHMARK(BM_PlainListingOfTheFolder)->Apply(Sizes);
BENCHMARK(BM_FirstListingAtActivation)->Apply(Sizes);
BENCHMARK(BM_PlainListingOpeningEachFile)->Apply(Sizes);
BENCHMARK(BM_Rescan_InTurns)->Apply(Sizes);
BENCHMARK(BM_FirstListing_InTurns)->Apply(Sizes);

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
