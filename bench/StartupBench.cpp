// The program's start on an existing embedded database, up to its main window being ready (the
// database open, the start-up done), beside isql-fb opening the same database as the same user
// with the same engine lock folder and leaving again. Both are whole processes started here, so
// each side's figure holds its process start. The database is made by a first start of the
// program in a private folder of this run; when run as root, both sides run as "nobody"
// (setpriv), as the program refuses nothing to root but a real user never is one. Counter
// OursOverIsql: the median of the turns' time ratios (InTurns.h).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/InTurns.h"

namespace orbenta {
namespace {

constexpr uid_t kSpareUid = 65534;

// The line the program writes once its main window is ready.
constexpr const char* kReadyLine = "Main window ready";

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
};

// A started program, its output (error output too) read through a pipe; killed if still running
// when destroyed.
class TStarted {
public:
    TStarted(const std::vector<std::string>& Command, const TStartFolders& Folders)
    {
        std::vector<std::string> command;
        if (::geteuid() == 0)
            command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kSpareUid),
                       "--regid=" + std::to_string(kSpareUid), "--clear-groups"};
        command.insert(command.end(), Command.begin(), Command.end());
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addchdir_np(&actions, (Folders.Root + "/work").c_str());
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : Folders.Environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
        if (error != 0) throw std::runtime_error("cannot start " + command.front());
    }
    ~TStarted()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(output_);
    }
    TStarted(const TStarted&) = delete;
    TStarted& operator=(const TStarted&) = delete;

    // Reads the output until a line holds Text; false when the program ends or stays silent first.
    bool WaitForLine(const std::string& Text)
    {
        std::string buffer;
        for (;;) {
            for (size_t nl; (nl = buffer.find('\n')) != std::string::npos; buffer.erase(0, nl + 1))
                if (buffer.substr(0, nl).find(Text) != std::string::npos) return true;
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0) return false;
            char chunk[4096];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Asks the program to end (SIGTERM) and waits for it; its exit status.
    int End()
    {
        ::kill(pid_, SIGTERM);
        return Wait();
    }
    int Wait()
    {
        // Reading on keeps a chatty program from blocking on a full pipe.
        char chunk[4096];
        while (::read(output_, chunk, sizeof chunk) > 0) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

const TStartFolders& Folders()
{
    static const std::unique_ptr<TStartFolders> folders = [] {
        auto made = std::make_unique<TStartFolders>();
        // The first start makes the database.
        TStarted first({OB_BENCH_ORBENTA}, *made);
        if (!first.WaitForLine(kReadyLine)) throw std::runtime_error("the program's first start did not get ready");
        first.End();
        return made;
    }();
    return *folders;
}

// The program from its start to the ready line.
std::unique_ptr<TStarted> StartProgram()
{
    auto program = std::make_unique<TStarted>(std::vector<std::string>{OB_BENCH_ORBENTA}, Folders());
    if (!program->WaitForLine(kReadyLine)) throw std::runtime_error("the program did not get ready");
    return program;
}

// isql-fb attaching to the database, running "quit;" and ending.
bool IsqlOpens()
{
    TStarted isql({OB_BENCH_ISQL_FB, "-q", "-user", "SYSDBA", "-i", Folders().Root + "/quit.sql", Folders().Database()},
                  Folders());
    return isql.Wait() == 0;
}

void StartupInTurns(benchmark::State& state)
{
    try {
        if (!IsqlOpens()) {
            state.SkipWithError("isql-fb cannot open the program's database");
            return;
        }
        std::unique_ptr<TStarted> program;
        RunInTurns(
            state, "OursOverIsql", [&] { program = StartProgram(); }, [&] {
                if (!IsqlOpens()) throw std::runtime_error("isql-fb failed to open the database");
            },
            [&](int side) {
                if (side != 0) return;
                program->End();
                program.reset();
            });
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(StartupInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
