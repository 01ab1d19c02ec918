// The start of the module-info cache with 20 module libraries: every description from the cache
// files, beside a first start that reads each library's note, loads it once to learn its
// connection types and writes its cache file. Every dlopen of the process is counted and reported
// per start: a start with the cache files that loads a library, or a first start that loads one
// other than once, fails the benchmark.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "acquisition/loader/MxModulesCache.h"
#include "platform/rtl/Format.h"

namespace {

std::atomic<int> dlopenCalls{0};

}  // namespace

// Counts the process's loads and passes each on to the system's loader.
extern "C" void* dlopen(const char* File, int Mode)
{
    ++dlopenCalls;
    static const auto next = reinterpret_cast<void* (*)(const char*, int)>(dlsym(RTLD_NEXT, "dlopen"));
    return next(File, Mode);
}

namespace orbenta {
namespace {

namespace fs = std::filesystem;

constexpr int ModuleCount = 20;

// A private cache home ($XDG_CACHE_HOME) and a module folder with 20 copies of the module.
struct TStartFolders {
    TStartFolders()
    {
        std::string pattern = (fs::temp_directory_path() / "ob-mxcache-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        modules = root / "modules";
        fs::create_directories(modules);
        for (int i = 0; i < ModuleCount; ++i)
            fs::copy_file(OB_MX_BENCH_MODULE, modules / Format("MxBench%.2d.so", i));
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        // The counter must see a load, or a count of 0 would prove nothing.
        const int before = dlopenCalls;
        if (void* handle = dlopen(OB_MX_BENCH_MODULE, RTLD_NOW | RTLD_LOCAL)) dlclose(handle);
        if (dlopenCalls != before + 1) std::abort();
    }
    ~TStartFolders()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path modules;
};

TStartFolders& Folders()
{
    static TStartFolders folders;
    return folders;
}

// LoadsPerStart: the loads each start must make.
void Report(benchmark::State& State, int LoadsBefore, int LoadsPerStart)
{
    const int loads = dlopenCalls - LoadsBefore;
    const auto starts = static_cast<int>(State.iterations());
    State.counters["dlopen"] = starts > 0 ? static_cast<double>(loads) / starts : 0;
    State.counters["modules"] = ModuleCount;
    if (loads != LoadsPerStart * starts)
        State.SkipWithError(LoadsPerStart == 0 ? "a start with the cache loaded a module library"
                                               : "a first start did not load each module library once");
}

void StartOne(benchmark::State& State)
{
    TMxModulesCache cache;
    cache.Refresh(Folders().modules.string());
    if (cache.GetCount() != ModuleCount || cache.FindModule("BenchModule") == nullptr)
        State.SkipWithError("the modules were not described");
    benchmark::DoNotOptimize(cache.GetCount());
}

void BM_StartWithCachedModules(benchmark::State& State)
{
    {
        TMxModulesCache warm;
        warm.Refresh(Folders().modules.string());
    }
    const int before = dlopenCalls;
    for (auto _ : State) StartOne(State);
    Report(State, before, 0);
}
BENCHMARK(BM_StartWithCachedModules)->Unit(benchmark::kMicrosecond);

void BM_StartWithoutCache(benchmark::State& State)
{
    // The folders' set-up makes its own check load; it must be done before the count starts.
    Folders();
    const int before = dlopenCalls;
    for (auto _ : State) {
        State.PauseTiming();
        std::error_code ec;
        fs::remove_all(Folders().root / "cache", ec);
        State.ResumeTiming();
        StartOne(State);
    }
    Report(State, before, ModuleCount);
}
BENCHMARK(BM_StartWithoutCache)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
