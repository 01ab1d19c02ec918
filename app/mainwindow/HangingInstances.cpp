/*
 * Ends sibling processes whose window marker is not locked. TerminateHangingInstances lists the
 * candidates from /proc, skips those whose marker ProcessShowsWindow finds locked and passes the
 * rest to EndProcess. The marker works across processes through flock: TWindowPresence keeps an
 * exclusive lock on a file named after its process id, and the test tries a shared lock on the
 * same file. Only the lock counts, so a file left behind by a crashed process does not protect
 * anything.
 */
#include "app/mainwindow/HangingInstances.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "app/core/SingleInstance.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

std::string ExecutableOf(pid_t Pid)
{
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(Pid) + "/exe", ec);
    return ec ? std::string() : target.string();
}

// True when the status file names this process's real and effective user for both ids.
bool SameUser(pid_t Pid)
{
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        unsigned real = 0, effective = 0;
        if (std::sscanf(line.c_str(), "Uid: %u %u", &real, &effective) != 2) return false;
        return real == getuid() && effective == geteuid() && real == effective;
    }
    return false;
}

bool ReadPid(const char* Name, pid_t& Pid)
{
    // The whole name has to be a number: "123" passes, while "12a" stops before the end and "self"
    // does not parse. Zero is refused because getsid would take it as the calling process.
    const char* end = Name + std::char_traits<char>::length(Name);
    const auto [last, ec] = std::from_chars(Name, end, Pid);
    return ec == std::errc() && last == end && Pid > 0;
}

// Waits until the process behind the pidfd has ended (a pidfd turns readable then).
bool WaitForEnd(int PidFd, std::chrono::milliseconds Timeout)
{
    pollfd entry{PidFd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&entry, 1, static_cast<int>(Timeout.count()));
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return false;
    }
}

bool IsSibling(pid_t Pid, const std::string& Exe, pid_t Session)
{
    // The cheap comparisons run first, so /proc files are read only for processes of this session.
    // A process that has gone fails one of the tests and is no sibling.
    return Pid != getpid() && getsid(Pid) == Session && SameUser(Pid) && ExecutableOf(Pid) == Exe;
}

// Through the system calls: this C library's header lacks C linkage for them.
int OpenPidFd(pid_t Pid) { return static_cast<int>(syscall(SYS_pidfd_open, Pid, 0)); }
bool SignalPidFd(int PidFd, int Signal) { return syscall(SYS_pidfd_send_signal, PidFd, Signal, nullptr, 0) == 0; }

}  // namespace

std::vector<pid_t> FindSiblingProcesses(const std::string& Exe)
{
    std::vector<pid_t> found;
    // ExecutableOf also returns an empty string when the link cannot be read, so an empty Exe
    // would match processes whose executable is unknown.
    if (Exe.empty()) return found;
    const pid_t self = getpid();
    const pid_t session = getsid(0);
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        pid_t pid = 0;
        if (ReadPid(entry->d_name, pid) && pid != self && IsSibling(pid, Exe, session)) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

bool EndProcess(pid_t Pid, const std::string& Exe, std::chrono::milliseconds Grace)
{
    const int pidFd = OpenPidFd(Pid);
    // A process that no longer exists counts as ended; after any other error nothing is signalled.
    if (pidFd < 0) return errno == ESRCH;
    // The number may have been given to another process since it was found: once held, it is
    // checked again.
    if (!IsSibling(Pid, Exe, getsid(0))) {
        close(pidFd);
        return false;
    }
    bool ended = SignalPidFd(pidFd, SIGTERM) && WaitForEnd(pidFd, Grace);
    // Reached both when SIGTERM could not be sent and when Grace ran out. The wait after SIGKILL
    // is separate from Grace: with 2000 ms of Grace the call can take about 7 seconds.
    if (!ended && SignalPidFd(pidFd, SIGKILL)) ended = WaitForEnd(pidFd, std::chrono::seconds(5));
    close(pidFd);
    return ended;
}

std::string WindowPresencePath(pid_t Pid) { return InstanceRuntimeFolder() + "/window-" + std::to_string(Pid) + ".lock"; }

TWindowPresence::TWindowPresence()
{
    try {
        path_ = WindowPresencePath(getpid());
    } catch (const std::exception& e) {
        LogGeneral(std::string("The window marker has no folder: ") + e.what(), llWarning);
        return;
    }
    // The lock belongs to the open file, which a started program would inherit; O_CLOEXEC keeps
    // such a child from holding the marker after this process has ended.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        close(fd_);
        // Without the lock the destructor must not unlink the file, and the negative descriptor
        // tells it so.
        fd_ = -1;
    }
}

TWindowPresence::~TWindowPresence()
{
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
}

bool ProcessShowsWindow(pid_t Pid)
{
    std::string path;
    try {
        path = WindowPresencePath(Pid);
    } catch (const std::exception&) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // The shared lock is refused with EWOULDBLOCK only while another descriptor holds the
    // exclusive one. If it is granted, the close below gives it back.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

std::vector<pid_t> TerminateHangingInstances(const std::string& Exe, std::chrono::milliseconds Grace)
{
    std::vector<pid_t> ended;
    for (const pid_t pid : FindSiblingProcesses(Exe)) {
        if (ProcessShowsWindow(pid)) continue;
        LogGeneral(Format("Closing Orbenta with Process ID %d, because it does not have any windows", pid), llInfo);
        if (EndProcess(pid, Exe, Grace)) ended.push_back(pid);
    }
    return ended;
}

}  // namespace orbenta
