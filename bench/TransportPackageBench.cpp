// A transport package of 200 MB (ten 20 MB images of three patients) written to a file and read
// back, beside a plain copy of the same bytes: the package file's bytes written from memory through
// the same safe write, and read back into memory. The package's own cost is the field frame and
// the copy of each image block; both sides move the same bytes through the same file calls. The
// read is a pair in turns (InTurns.h) beside the best plain read found (ReadPlain below).
//
// 2026-12-30, shared 13-processor machine (load average 3.7-4.5, other builds running),
// `taskset -c 2,3`, Release bench tree on main c1b15a06 with this pair, three runs of 15 turns:
//   OursOverPlain (read) median 1.01 (1.00-1.05)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/InTurns.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

constexpr size_t kImageBytes = 20u << 20;
constexpr int kImages = 10;

// A folder of this run under the temporary folder, removed at exit.
const std::string& BenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ob-bench-transport-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(BenchFolder()); });
        return pattern;
    }();
    return folder;
}

TPhotoTransport& Package()
{
    static TPhotoTransport transport = [] {
        testing_support::ActivateEnglishGlobTexts();
        return TPhotoTransport();
    }();
    static const bool filled = [] {
        std::mt19937 random(3);
        for (int p = 0; p < 3; ++p) {
            auto pkg = std::make_unique<TPatientPkg>();
            pkg->PatientData().PatientSrcID = "P" + std::to_string(p);
            pkg->PatientData().LastName = "Patient " + std::to_string(p);
            for (int i = p; i < kImages; i += 3) {
                HGLOBAL block = GlobalAlloc(GHND, kImageBytes);
                auto* bytes = static_cast<uint32_t*>(GlobalLock(block));
                for (size_t w = 0; w < kImageBytes / 4; ++w) bytes[w] = random();
                GlobalUnlock(block);
                auto photo = std::make_unique<TPhoto>();
                photo->PhotoData().ImageGuid = "{GUID-" + std::to_string(i) + "}";
                photo->SetImageData(block, int32_t(kImageBytes), 1);
                pkg->AppendPhoto(std::move(photo));
            }
            transport.PatientPackages().push_back(std::move(pkg));
        }
        return true;
    }();
    (void)filled;
    return transport;
}

const std::string& PackageFile()
{
    static const std::string path = [] {
        const std::string file = BenchFolder() + "/package.obd";
        Package().SaveToFile(file, 1);
        return file;
    }();
    return path;
}

void BM_WritePackage(benchmark::State& state)
{
    TPhotoTransport& transport = Package();
    const std::string file = BenchFolder() + "/written.obd";
    for (auto _ : state) transport.SaveToFile(file, 1);
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(file)));
}
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePlainCopy(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(PackageFile());
    const std::string file = BenchFolder() + "/copy.bin";
    for (auto _ : state) {
        int error = 0;
        TryWriteFileSafely(file, [&](int Fd) { return WriteAllBytes(Fd, bytes.data(), bytes.size()); }, error);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_WritePlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The best plain program for "the file's bytes into memory" found here: the file read in pieces
// of an image's size, each straight into a block of its own (calloc, as the package's blocks are
// allocated). One read for the whole file into a kept 200 MB buffer, or into a fresh one, were
// both slower on this machine: ours read 0.6-0.8 and 0.3 of them.
constexpr size_t kPiece = kImageBytes;

void ReadPlain(const std::string& File)
{
    const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    std::vector<std::unique_ptr<uint8_t, decltype(&std::free)>> pieces;
    for (;;) {
        pieces.emplace_back(static_cast<uint8_t*>(std::calloc(kPiece, 1)), &std::free);
        size_t done = 0;
        while (done < kPiece) {
            const ssize_t n = ::read(fd, pieces.back().get() + done, kPiece - done);
            if (n < 0) std::abort();
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(pieces.back().get());
        if (done < kPiece) break;
    }
    ::close(fd);
}

void BM_ReadPackageBesidePlainRead(benchmark::State& state)
{
    const std::string& file = PackageFile();
    RunInTurns(
        state, "OursOverPlain",
        [&] {
            TPhotoTransport read;
            if (!read.LoadFromFile(file)) std::abort();
            benchmark::DoNotOptimize(read.PatientPackages().data());
        },
        [&] { ReadPlain(file); });
    state.SetBytesProcessed(state.iterations() * 2 * int64_t(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ReadPackageBesidePlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
