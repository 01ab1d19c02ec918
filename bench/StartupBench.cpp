// The program's start on an existing embedded database, up to its main window being ready (the
// database open, the start-up done: the line "Main window ready" in its log file), beside isql-fb
// opening the same database as the same user with the same engine lock folder and leaving again.
// Both are whole processes started here, so each side's figure holds its process start. The
// started program gets HOME and the XDG folders in a private folder of this run, where a first
// start makes the database; when run as root, both sides run as "nobody" (setpriv), as the
// program's own started-program tests do. Counters: OursOverIsql, the median of the turns' time
// ratios (InTurns.h), with the lowest and highest ratio and each side's median in milliseconds.
//
// Measured 2026-12-18 on the shared 8-processor machine (load average 3-6 from other builds), 15
// turns a run, four runs each, the program of the branch point and this one alternating: before
// (the window built first, the attach after it) 2.15-2.29x (ours 232-240 ms, isql-fb 102-109 ms);
// now 1.69-1.99x, median of the runs 1.8x (ours 195-204 ms, isql-fb 100-120 ms).
// Measured again 2026-12-19 on the same machine, far quicker at starting processes that day
// (isql-fb 30-38 ms), 15 turns a run, the branch point and this program in turns: before
// 2.59-2.88x (ten runs, ours 88-110 ms); with the database commands switched in one walk and
// Qt Multimedia in a module loaded when first needed (68 shared libraries at the start instead of
// 90) 2.32-2.70x (seven runs, ours 79-96 ms). Where the rest goes: README.md's bench figures.
// Measured 2026-12-29 on the shared 15-processor machine under other builds (load average 15-27),
// `taskset -c 12-14`, 15 turns a run, five runs: 3.9-4.4x (ours 178-275 ms, isql-fb 41-61 ms).
// One start followed by perf (4 kHz, DWARF stacks) and strace, main thread up to the ready line:
// the loader's start-up linking 18 % (150 shared objects opened before the ready line, Qt's
// plug-ins included; 893 failed opens of relative names, since the build tree's RUNPATH ends in an
// empty entry that searches the working folder), QApplication and static constructors 3 %, the
// window's construction 30 % (status pages 7 %, the other pages 6.5 %, menus 5 %, tool bars 3 %;
// theme icons 7 % of the thread across them), the deferred start-up 18 % (the settings read from
// the database, each read preparing its statement in a transaction of its own, 9 %). The engine's
// thread meanwhile fails 1,985 opens in its ICU search.
// Measured 2026-12-30, load average 1-5, the program of before and this one in turns, five and four
// runs: 2.95-3.54x (ours 114-139 ms, isql-fb 35-43 ms) against 3.5-4.1x (ours 134-159 ms) before
// libcurl, the LDAP library and GMime were loaded where first used (106 shared libraries at the
// start instead of 125) and before the program named first the libraries most lookups end in.
// Measured later that day, load average 0.5-1, eight runs each in turns: 2.46-3.00x (ours 79-108
// ms, isql-fb 31-38 ms) against 2.99-3.26x (ours 85-115 ms) before the reads ran in read-only
// transactions, the background attach prepared the first statements and the font database was
// read on a thread of its own.
// Measured 2026-12-30 on a new machine, load average 1-4, three runs each in turns: 2.26-2.35x
// (ours 89-91 ms, isql-fb 39-41 ms) against 2.57-2.83x (ours 98-111 ms) before the about box read
// its logo from the program's data folder, the buttons asked for icon names the theme carries and
// the libraries of features used later (device folders, letters, SQL Server, Exif, scanners,
// cameras, video, joysticks, JPEG 2000, JPEG XR, TurboJPEG, TIFF, the network cameras) were loaded
// where first used (69 shared objects at the start instead of 107; 67 since the mail reader's
// GObject calls come from GMime's library).
// Measured later that day, load average under 1, `taskset -c 10-14`, eight runs each in turns:
// 1.84-2.16x, median of the runs 1.92 (ours 66-76 ms, isql-fb 34-37 ms) against 1.98-2.29x,
// median 2.13 (ours 71-85 ms), since OpenCV and libxml2 are no longer loaded with the program (59
// shared objects at the start instead of 67), the window looks its commands up from one walk of
// its objects, a connection keeps its statements prepared and takes over those of the background
// attach, and the program's relative relocations are packed. The window now waits for the attach,
// most of which is the engine's search for its ICU library (522 library opens, 34-35 ms; isql-fb
// makes the same ones in 24-29 ms).
// Measured 2026-12-30 evening, shared 13-processor machine under other builds (load average
// 10-13), `taskset -c 10-12`, main c1b15a06, three runs: 1.95-2.07x, median 2.03 (ours 79-102
// ms, isql-fb 35-53 ms). What a start opens (strace, 15 starts): 32 icon PNGs a start, 30 of the
// theme's 24x24 and two 512x512 (video-display and scanner, which the fallback theme has at no
// smaller size, so a 512 px image is decoded and scaled for a tool button); two DejaVu fonts;
// fontconfig's cache files only, no font folder listed (no rescan).
// Measured 2026-12-31, load average 3-11, `taskset -c 10-12`, commit bce72a19, three runs:
// 2.28-2.40x (ours 91-101 ms, isql-fb 45-47 ms). Fifteen starts followed by perf (1 kHz, DWARF
// stacks), the main thread up to the ready line (the start that made the database left out):
// the loader a third (start-up linking 10 %, the CT plug-ins and the checked libraries opened
// later 7 %, the rest symbol lookups), the window's construction 27 % (pages 5 %, components 5 %, status pages
// 3 %, menus and tool bars 2 % each), the work after the database opened 8 %; no icon is decoded
// and no font folder read before the ready line. The engine's attach thread meanwhile makes 1,949
// of the start's 2,319 failed opens (its ICU search).
// Measured 2026-12-31 later, load average about 1, `taskset -c 10-12`, commit 51dab6e9, three
// runs: 2.17-2.39x, median 2.32 (ours 115-121 ms, isql-fb 49-51 ms). Before main: 21-31 ms from
// exec to main (isql-fb 6 ms; a bare program linked with Qt Widgets alone 16-18 ms, a quarter of
// it the loader's symbol lookups in Qt's own libraries). After main the start is two legs that
// end together: the window's construction on the main thread (the CT drivers' libraries 15-19 ms
// of it) and the engine's attach on its own thread, which waits for the settings reads after it
// (38 queries, 25 settings groups, 11 ms). Both legs share the dynamic loader's lock: the
// engine's probe for its ICU library fails to open 467 names, 99 us each here against 54 us in
// isql-fb (46 ms against 25 ms); a start with those names failed at once ran 10 ms faster. The
// CT drivers' libraries loaded on a thread of their own took 15 ms off the main thread, which
// then waited 20 ms longer for the attach (2.32-2.48x against 2.20-2.56x in turns): not kept.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/tests/core/ProgramLogFollower.h"
#include "bench/InTurns.h"

namespace orbenta {
namespace {

using testing_support::TProgramLogFollower;

constexpr uid_t kSpareUid = 65534;

// The line the program writes to its log file once its main window is ready.
constexpr const char* kReadyLine = "Main window ready";
// How often the log file is looked at: short against the start's ~100 ms.
constexpr std::chrono::milliseconds kLogPoll(1);

// A private folder of this run with the folders the program uses, owned by the user the
// programs run as; removed at exit.
struct TStartFolders {
    std::string Root;
    std::vector<std::string> Environment;

    TStartFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbenta-startup-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no private folder");
        Root = pattern;
        for (const char* folder : {"home", "data", "config", "common", "work", "run", "fblock"})
            std::filesystem::create_directories(Root + "/" + folder);
        ::chmod((Root + "/run").c_str(), 0700);
        // The program's default ini, as an installation gives it beside the program.
        std::filesystem::copy_file(std::filesystem::path(OB_BENCH_ORBENTA).parent_path() / "Orbenta.ini",
                                   Root + "/work/Orbenta.ini");
        std::ofstream(Root + "/quit.sql") << "quit;\n";
        if (::geteuid() == 0) {
            ::chmod(Root.c_str(), 0755);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(Root))
                if (::lchown(entry.path().c_str(), kSpareUid, kSpareUid) != 0) throw std::runtime_error("chown");
        }
        Environment = {"HOME=" + Root + "/home",
                       "XDG_DATA_HOME=" + Root + "/data",
                       "XDG_CONFIG_HOME=" + Root + "/config",
                       "XDG_RUNTIME_DIR=" + Root + "/run",
                       "ORBENTA_COMMON_DATA=" + Root + "/common",
                       "FIREBIRD_LOCK=" + Root + "/fblock",
                       "QT_QPA_PLATFORM=offscreen"};
        if (const char* path = std::getenv("PATH")) Environment.push_back(std::string("PATH=") + path);
    }
    TStartFolders(const TStartFolders&) = delete;
    TStartFolders& operator=(const TStartFolders&) = delete;
    ~TStartFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    std::string Database() const { return Root + "/data/Orbenta/Server/Database/ORBENTA.FDB"; }
    std::string LogFile() const { return TProgramLogFollower::LogFileIn(Root + "/data"); }
};

// A started program (as kSpareUid when run as root), its output going nowhere: the program's
// trace is in its log file. Killed if still running when destroyed.
class TStarted {
public:
    TStarted(const std::vector<std::string>& Command, const TStartFolders& Folders)
    {
        std::vector<std::string> command;
        if (::geteuid() == 0)
            command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kSpareUid),
                       "--regid=" + std::to_string(kSpareUid), "--clear-groups"};
        command.insert(command.end(), Command.begin(), Command.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, (Folders.Root + "/work").c_str());
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : Folders.Environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw std::runtime_error("cannot start " + command.front());
    }
    ~TStarted()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TStarted(const TStarted&) = delete;
    TStarted& operator=(const TStarted&) = delete;

    pid_t Pid() const { return pid_; }
    // Asks the program to end (SIGTERM) and waits for it; its exit status.
    int End()
    {
        ::kill(pid_, SIGTERM);
        return Wait();
    }
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

// The program started now, once its log file holds the ready line (read from where the file
// ended before the start).
std::unique_ptr<TStarted> StartUntilReady(const TStartFolders& Folders)
{
    TProgramLogFollower log(Folders.LogFile());
    auto program = std::make_unique<TStarted>(std::vector<std::string>{OB_BENCH_ORBENTA}, Folders);
    for (;;) {
        const std::optional<std::string> line = log.ReadLine(std::chrono::seconds(60), program->Pid(), kLogPoll);
        if (!line) throw std::runtime_error("the program ended or stalled before its main window was ready");
        if (*line == kReadyLine) return program;
    }
}

const TStartFolders& Folders()
{
    static const std::unique_ptr<TStartFolders> folders = [] {
        auto made = std::make_unique<TStartFolders>();
        // The first start makes the database.
        StartUntilReady(*made)->End();
        return made;
    }();
    return *folders;
}

// isql-fb attaching to the database, running "quit;" and ending.
bool IsqlOpens()
{
    TStarted isql({OB_BENCH_ISQL_FB, "-q", "-user", "SYSDBA", "-i", Folders().Root + "/quit.sql", Folders().Database()},
                  Folders());
    return isql.Wait() == 0;
}

double Median(std::vector<double> Values)
{
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2), Values.end());
    return Values[Values.size() / 2];
}

void StartupInTurns(benchmark::State& state)
{
    try {
        if (!IsqlOpens()) {
            state.SkipWithError("isql-fb cannot open the program's database");
            return;
        }
        std::unique_ptr<TStarted> program;
        // Each side's own times, for the counters beside the ratio.
        std::vector<double> ours, isql;
        const auto timed = [](std::vector<double>& Into, const auto& Work) {
            const auto start = std::chrono::steady_clock::now();
            Work();
            Into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        };
        RunInTurns(
            state, "OursOverIsql", [&] { timed(ours, [&] { program = StartUntilReady(Folders()); }); },
            [&] {
                timed(isql, [] {
                    if (!IsqlOpens()) throw std::runtime_error("isql-fb failed to open the database");
                });
            },
            [&](int side) {
                if (side != 0) return;
                program->End();
                program.reset();
            });
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.size() && i < isql.size(); ++i) ratios.push_back(ours[i] / isql[i]);
        if (ratios.empty()) return;
        state.counters["RatioMin"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["RatioMax"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["OursMs"] = Median(ours);
        state.counters["IsqlMs"] = Median(isql);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(StartupInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
