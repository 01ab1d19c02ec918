#include "platform/win/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/rtl/UniqueFd.h"
#include "platform/win/ProgramFiles.h"

extern char** environ;

namespace orbenta {

namespace {

using Clock = std::chrono::steady_clock;

// Moves the descriptor to 3 or above, so that putting it in the child's 0 or 1 cannot overwrite
// another of the descriptors handed over.
bool LiftAboveStandard(TUniqueFd& Fd)
{
    if (Fd.Get() > STDERR_FILENO) return true;
    Fd = TUniqueFd(fcntl(Fd.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    return Fd.Valid();
}

// The started child: killed and reaped unless it was reaped already.
class TChild {
public:
    explicit TChild(pid_t pid) : pid_(pid) {}
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    ~TChild()
    {
        if (pid_ > 0) KillAndReap();
    }
    // Waits until the deadline for the child to end; false when it is still running.
    bool WaitUntil(Clock::time_point deadline, int& status)
    {
        auto pause = std::chrono::microseconds(200);
        while (true) {
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = 0;
                return true;
            }
            if (r < 0 && errno != EINTR) {
                // Reaped elsewhere (a SIGCHLD handler set to SIG_IGN): nothing left to wait for.
                pid_ = 0;
                status = 0;
                return true;
            }
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(10000));
        }
    }
    void KillAndReap()
    {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

private:
    pid_t pid_;
};

// The input as a memory file, positioned at its start.
TUniqueFd InputFile(std::span<const uint8_t> input)
{
    TUniqueFd fd(memfd_create("ob-helper-input", MFD_CLOEXEC));
    if (!fd.Valid()) return fd;
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = write(fd.Get(), input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return TUniqueFd();
        done += static_cast<size_t>(n);
    }
    if (lseek(fd.Get(), 0, SEEK_SET) != 0) return TUniqueFd();
    return fd;
}

struct TSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

// Starts the helper (the checked file open as program, run through /proc/self/fd/N) with input
// on 0, outputWrite on 1 and /dev/null on 2; 0 or an errno.
int Spawn(const THelperRequest& request, int program, int input, int outputWrite, pid_t& pid)
{
    TSpawnSetup setup;
    int rc = posix_spawn_file_actions_adddup2(&setup.actions, input, STDIN_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, outputWrite, STDOUT_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors the program opened without close-on-exec stay out of the helper too; only the
    // program's own file stays until the exec, which closes it (close-on-exec).
    for (int fd = STDERR_FILENO + 1; rc == 0 && fd < program; ++fd)
        rc = posix_spawn_file_actions_addclose(&setup.actions, fd);
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, program + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0) rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) return rc;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.Program.c_str()));
    for (const std::string& a : request.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string openProgram = OpenFileName(program);
    return posix_spawn(&pid, openProgram.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
}

enum class TReadEnd { EndOfOutput, TimedOut, TooMuch };

// Reads the child's output until it closes it, the deadline passes or it exceeds the limit.
TReadEnd ReadOutput(int fd, Clock::time_point deadline, size_t maxOutput, std::vector<uint8_t>& output)
{
    constexpr size_t kChunk = 64 << 10;
    size_t used = 0;
    TReadEnd end = TReadEnd::EndOfOutput;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            end = TReadEnd::TimedOut;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 60000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // Read straight into the output, one more byte than allowed to see an overrun.
        if (output.size() - used < kChunk) output.resize(std::min(used + std::max(kChunk, used), maxOutput + 1));
        if (output.size() == used) {
            end = TReadEnd::TooMuch;
            break;
        }
        const ssize_t n = read(fd, output.data() + used, output.size() - used);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        used += static_cast<size_t>(n);
        if (used > maxOutput) {
            end = TReadEnd::TooMuch;
            break;
        }
    }
    output.resize(std::min(used, maxOutput));
    return end;
}

// Collects the ends of children nobody waits for. One thread waits on their process descriptors
// (and every half second for a child the system gives none) and on a wake-up descriptor. The
// collector's end stops and joins that thread: a plug-in holding this copy of the code may be
// unloaded, and no thread may run on in code that is gone.
class TChildCollector {
public:
    ~TChildCollector()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        Wake();
        if (thread_.joinable()) thread_.join();
    }
    void Add(pid_t Pid)
    {
        std::lock_guard lock(mutex_);
        children_.push_back({Pid, TUniqueFd(OpenPidFd(Pid))});
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        Wake();
    }

private:
    struct TPending {
        pid_t Pid;
        TUniqueFd Handle;  // readable once the child has ended; none on an older system
    };

    static int OpenPidFd(pid_t Pid)
    {
#ifdef SYS_pidfd_open
        return static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
#else
        (void)Pid;
        return -1;
#endif
    }
    void Wake()
    {
        const uint64_t one = 1;
        if (write(wake_.Get(), &one, sizeof(one)) < 0) {
            // Already signalled (the counter is full) or no descriptor: the thread looks anyway.
        }
    }
    void Run()
    {
        std::vector<pollfd> waits;
        for (;;) {
            bool polled = !wake_.Valid();
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                // Ended (or collected elsewhere): no longer waited for.
                std::erase_if(children_, [](const TPending& c) { return waitpid(c.Pid, nullptr, WNOHANG) != 0; });
                waits.assign(1, pollfd{wake_.Get(), POLLIN, 0});
                for (const TPending& c : children_) {
                    if (c.Handle.Valid())
                        waits.push_back({c.Handle.Get(), POLLIN, 0});
                    else
                        polled = true;
                }
            }
            const int ready = poll(waits.data(), waits.size(), polled ? 500 : -1);
            if (ready > 0 && (waits[0].revents & POLLIN) != 0) {
                uint64_t count = 0;
                if (read(wake_.Get(), &count, sizeof(count)) < 0) {
                    // Nothing to take: the next round looks at the children all the same.
                }
            }
        }
    }

    std::mutex mutex_;
    std::vector<TPending> children_;
    bool stopping_ = false;
    TUniqueFd wake_{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::thread thread_;
};

TChildCollector& ChildCollector()
{
    static TChildCollector collector;
    return collector;
}

}  // namespace

THelperResult RunHelperProcess(const THelperRequest& request)
{
    THelperResult result;
    const Clock::time_point deadline = Clock::now() + request.Timeout;

    TUniqueFd program(OpenTrustedProgramFile(request.Program, "helper program", result.Problem));
    if (!program.Valid()) {
        result.Error = errno;
        return result;
    }
    if (!LiftAboveStandard(program)) {
        result.Error = errno;
        result.Problem = "the helper program " + request.Program + " cannot be started";
        return result;
    }
    TUniqueFd input = InputFile(request.Input);
    int pipeFds[2];
    if (!input.Valid() || !LiftAboveStandard(input) || pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.Error = errno;
        return result;
    }
    TUniqueFd outputRead(pipeFds[0]), outputWrite(pipeFds[1]);
    if (!LiftAboveStandard(outputWrite)) {
        result.Error = errno;
        return result;
    }
    // Fewer, larger reads for images (the system's ceiling may refuse; the default then stays).
    fcntl(outputRead.Get(), F_SETPIPE_SZ, 1 << 20);

    pid_t pid = 0;
    const int rc = Spawn(request, program.Get(), input.Get(), outputWrite.Get(), pid);
    if (rc != 0) {
        result.Error = rc;
        result.Problem = "the helper program " + request.Program + " cannot be started: " + std::strerror(rc);
        return result;
    }
    program.Close();
    TChild child(pid);
    outputWrite.Close();
    input.Close();

    const TReadEnd end = ReadOutput(outputRead.Get(), deadline, request.MaxOutput, result.Output);
    int status = 0;
    if (end == TReadEnd::TooMuch) {
        child.KillAndReap();
        result.End = THelperResult::TEnd::TooMuchOutput;
    } else if (end == TReadEnd::TimedOut || !child.WaitUntil(deadline, status)) {
        child.KillAndReap();
        result.End = THelperResult::TEnd::TimedOut;
    } else if (WIFSIGNALED(status)) {
        result.End = THelperResult::TEnd::Crashed;
        result.Signal = WTERMSIG(status);
    } else {
        result.End = THelperResult::TEnd::Exited;
        result.ExitCode = WEXITSTATUS(status);
    }
    return result;
}

bool StartTrustedProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                         const std::string& WorkFolder, std::string& Problem)
{
    TUniqueFd program(OpenTrustedProgramFile(Program, "program", Problem));
    if (!program.Valid()) return false;
    if (!LiftAboveStandard(program)) {
        Problem = "the program " + Program + " cannot be started: " + std::strerror(errno);
        return false;
    }
    TSpawnSetup setup;
    int rc = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (int fd = STDERR_FILENO + 1; rc == 0 && fd < program.Get(); ++fd)
        rc = posix_spawn_file_actions_addclose(&setup.actions, fd);
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, program.Get() + 1);
    // The same descriptor as source and target: it stays open across the exec.
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, program.Get(), program.Get());
    if (rc == 0 && !WorkFolder.empty()) rc = posix_spawn_file_actions_addchdir_np(&setup.actions, WorkFolder.c_str());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const std::string openProgram = OpenFileName(program.Get());
    if (rc == 0) rc = posix_spawn(&pid, openProgram.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) {
        Problem = "the program " + Program + " cannot be started: " + std::strerror(rc);
        return false;
    }
    CollectChildWhenEnded(pid);
    return true;
}

void CollectChildWhenEnded(pid_t Child) { ChildCollector().Add(Child); }

}  // namespace orbenta
