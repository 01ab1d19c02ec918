/*
 * Starts programs with posix_spawn, waits for them, and reads the running processes from /proc.
 * SpawnProcess creates the child; its pid then goes either to WaitForProcess, which collects the
 * exit status while pumping messages, or into a shared list that ReapEnded clears as the programs
 * end. A child must take just one of these two roads, since its status can be collected only once.
 * The finding functions build a fresh THvxProcessList, limited to the login session, and compare
 * names or paths in it. Failures travel as system error numbers, which RunProcessWait turns into
 * message boxes.
 */
#include "foundation/system/Processes.h"

#include <signal.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "foundation/util/CommandLine.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/MessageLoop.h"

// POSIX leaves this declaration to the program. SpawnProcess hands it to a child that gets no
// environment of its own.
extern char** environ;

namespace orbenta {
namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(400);

// For display only: inner quotes are not escaped, so the result cannot be split back reliably. An
// empty part becomes "" and so stays visible in a message.
std::string Quoted(const std::string& part)
{
    if (!part.empty() && part.find_first_of(" \t\"") == std::string::npos) return part;
    return "\"" + part + "\"";
}

// The format must hold exactly three %s: the command, the blank line and the system text, in that
// order.
void ShowProcessError(const char* format, const TProcessCommand& command, int error)
{
    MessageBoxDlg(Format(format, command.DisplayText(), "\r\n\r\n", SysErrorMessage(error)), "Error",
                  TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

// A descriptor that becomes readable when the process ends; -1 where the system has none.
int OpenProcessHandle(pid_t pid)
{
#ifdef SYS_pidfd_open
    // A failing call also gives -1, for example on a kernel without it, and WaitForProcess then
    // falls back to sleeping between checks.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// A file that is missing or cannot be read gives an empty string, since getline then leaves the
// line empty. The /proc readers rely on this when a process ends between listing and reading.
std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string ReadLinkText(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

std::vector<uint32_t> RunningProcessIds()
{
    std::vector<uint32_t> ids;
    DIR* dir = ::opendir("/proc");
    if (!dir) return ids;
    while (const dirent* entry = ::readdir(dir)) {
        uint32_t id = 0;
        const char* p = entry->d_name;
        if (*p == '\0') continue;
        // Only names made wholly of digits count: "123" builds 1, 12, 123 and stops at the
        // terminator, while "12a" stops at "a" and "self" at its first letter, so neither is
        // taken.
        for (; *p >= '0' && *p <= '9'; ++p) id = id * 10 + static_cast<uint32_t>(*p - '0');
        if (*p == '\0' && id != 0) ids.push_back(id);
    }
    ::closedir(dir);
    return ids;
}

std::string CanonicalForm(const std::string& path)
{
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist: it resolves links in the
    // existing part and tidies the rest. On an error the path is compared as given.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

// Programs started without waiting: collected here once they end, so that they linger as
// zombies only until the next start or listing (the libraries start no thread to wait for them).
class TStartedProcesses {
public:
    void Add(pid_t pid)
    {
        std::lock_guard lock(mutex_);
        pids_.push_back(pid);
    }
    void ReapEnded()
    {
        std::lock_guard lock(mutex_);
        // waitpid gives 0 while the child still runs, and only then does the pid stay. The pid
        // itself means the child was collected just now, -1 that there is nothing left to wait
        // for; both drop the entry, so a reused number is not waited for later. Waiting on listed
        // pids alone, not on -1, leaves the children of WaitForProcess untouched.
        std::erase_if(pids_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    }

private:
    std::mutex mutex_;
    std::vector<pid_t> pids_;
};

TStartedProcesses& StartedProcesses()
{
    static TStartedProcesses started;
    return started;
}

// A process that has ended but was not waited for yet ("Z" in its stat line).
bool IsZombie(uint32_t id)
{
    const std::string stat = ReadFirstLine(Format("/proc/%u/stat", id));
    // The name stands in parentheses and may itself hold blanks or ")", so the search runs from
    // the end. In "42 (a) b) Z 1" the last ")" is at index 8 and the state letter at index 10, two
    // further on.
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z';
}

// The real user id of a process: the first number of the "Uid:" line of its status file.
uid_t ProcessOwnerId(uint32_t id)
{
    std::ifstream in(Format("/proc/%u/status", id));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("Uid:")) continue;
        unsigned long value = 0;
        const char* p = line.c_str() + 4;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p < '0' || *p > '9') break;
        for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<unsigned long>(*p - '0');
        return static_cast<uid_t>(value);
    }
    // Reached when the file cannot be opened, has no such line, or the line has no number after
    // its label.
    return static_cast<uid_t>(-1);
}

}  // namespace

TProcessCommand TProcessCommand::FromCommandLine(std::string_view Line)
{
    TStringList parts;
    ParseCommandLine(Line, parts);
    TProcessCommand command;
    for (int i = 0; i < parts.Count(); ++i) {
        // ParseCommandLine reports a line ending in blanks with a final empty argument.
        if (i == parts.Count() - 1 && parts[i].empty() && i > 0) break;
        if (i == 0)
            command.Program = parts[i];
        else
            command.Arguments.push_back(parts[i]);
    }
    return command;
}

std::string TProcessCommand::DisplayText() const
{
    std::string text = Quoted(Program);
    for (const std::string& argument : Arguments) text += " " + Quoted(argument);
    return text;
}

int SpawnProcess(const TProcessCommand& Command, const std::string& Folder, const TSpawnStreams& Streams, pid_t& Pid)
{
    // The pointers borrow the text of Command and of the environment entries, so both must stay
    // unchanged until posix_spawnp returns. The casts only satisfy the C signature.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Command.Program.c_str()));
    for (const std::string& argument : Command.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An empty but present Environment still gets its null terminator and starts the program with
    // no variables at all, unlike a null pointer, which passes on ours.
    if (Streams.Environment) {
        for (const std::string& entry : *Streams.Environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    // These calls return the error number instead of setting errno. From here each step runs only
    // while error is 0, so the first failure falls through to the two destroy calls and is
    // returned.
    posix_spawn_file_actions_t actions;
    if (int error = posix_spawn_file_actions_init(&actions)) return error;
    // The program blocks SIGTERM in every thread to read it from a descriptor; a started program
    // gets an empty mask and default handling of every signal, so it can be stopped as usual.
    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and the default set above take effect only through these two flags.
    if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int targets[] = {0, 1, 2};
    const int sources[] = {Streams.Input, Streams.Output, Streams.Error};
    // With Input 5, Output -1 and Error 7, the child gets 5 as its 0 and 7 as its 2, and keeps our
    // 1. File actions run in the order added, so these copies must come before the closing from 3
    // upwards, which would otherwise close the sources first.
    for (int i = 0; i < 3 && error == 0; ++i)
        if (sources[i] >= 0) error = posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
    // Nothing else of this process reaches the program: an inherited descriptor of the database
    // file would keep its lock held by the program and lock out every other engine.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0 && !Folder.empty()) error = posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
    if (error == 0)
        error = posix_spawnp(&Pid, Command.Program.c_str(), &actions, &attributes, argv.data(),
                             Streams.Environment ? envp.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

bool RunProcessWait(const TProcessCommand& Command, const std::string& Folder, int32_t& ExitCode, bool Wait,
                    bool /*Minimised*/, bool /*SeparateVdm*/, bool AcceptAnyExitCode, int32_t /*Reserved*/,
                    bool /*PushBack*/)
{
    // Held until the function returns, so the cursor covers the whole wait on every path out.
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    ExitCode = 0;
    StartedProcesses().ReapEnded();
    if (!Wait) {
        if (const int error = StartProcess(Command, Folder)) {
            ShowProcessError("Error creating process \"%s\"%s%s", Command, error);
            return false;
        }
        return true;
    }
    pid_t pid = 0;
    // This child stays out of the started list. ProcessMessages may run code that starts or lists
    // programs, and the ReapEnded there would take the exit status before WaitForProcess could
    // read it.
    if (const int error = SpawnProcess(Command, Folder, TSpawnStreams{}, pid)) {
        ShowProcessError("Error creating process \"%s\"%s%s", Command, error);
        return false;
    }
    if (!WaitForProcess(pid, ExitCode)) {
        ShowProcessError("Error waiting for process \"%s\"%s%s", Command, errno);
        return false;
    }
    // An unwelcome exit code gives false without a message. The caller can tell it from a failed
    // start or wait by ExitCode, which is still 0 in those cases.
    return AcceptAnyExitCode || ExitCode == 0;
}

int StartProcess(const TProcessCommand& Command, const std::string& Folder)
{
    StartedProcesses().ReapEnded();
    pid_t pid = 0;
    if (const int error = SpawnProcess(Command, Folder, TSpawnStreams{}, pid)) return error;
    // The caller gets no pid, so the list is what later collects this child's status.
    StartedProcesses().Add(pid);
    return 0;
}

int RunProcessToEnd(const TProcessCommand& Command, const std::string& Folder, int32_t& ExitCode)
{
    StartedProcesses().ReapEnded();
    pid_t pid = 0;
    if (const int error = SpawnProcess(Command, Folder, TSpawnStreams{}, pid)) return error;
    // errno is still that of the failed waitpid, because WaitForProcess restores it after closing
    // its descriptor.
    return WaitForProcess(pid, ExitCode) ? 0 : errno;
}

bool RunProgram(const TProcessCommand& Command, const std::string& Folder, bool Wait, bool Minimised,
                bool SeparateVdm, bool AcceptAnyExitCode, int32_t Reserved, bool PushBack)
{
    int32_t exitCode = 0;
    return RunProcessWait(Command, Folder, exitCode, Wait, Minimised, SeparateVdm, AcceptAnyExitCode, Reserved,
                          PushBack);
}

// Loops over a non-blocking waitpid, a round of message processing and a pause of at most
// kPumpInterval. ExitCode is written only on success. The pid must be an uncollected child of this
// process, and messages handled here can re-enter the caller's code.
bool WaitForProcess(pid_t Process, int32_t& ExitCode)
{
    const int handle = OpenProcessHandle(Process);
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(Process, &status, WNOHANG);
        if (result < 0) {
            if (errno == EINTR) continue;
            // close may overwrite errno, which the callers read after a false result.
            const int error = errno;
            if (handle >= 0) ::close(handle);
            errno = error;
            return false;
        }
        if (result == Process) {
            if (handle >= 0) ::close(handle);
            // Without WUNTRACED waitpid reports only ended children, so a status that is not a
            // normal exit is a signal: exit(3) gives 3, while SIGTERM, number 15, gives 143.
            ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        ProcessMessages();
        // Wake as soon as the process ends, and at the latest after the pump interval.
        if (handle >= 0) {
            // The descriptor only shortens the pause; the waitpid of the next round decides
            // whether the process has ended. Without it, the end may be noticed up to 400 ms late.
            pollfd fd{handle, POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(kPumpInterval.count()));
        } else {
            std::this_thread::sleep_for(kPumpInterval);
        }
    }
}

uint32_t ProcessSessionId(pid_t ProcessId)
{
    const std::string text = ReadFirstLine(Format("/proc/%d/sessionid", static_cast<int32_t>(ProcessId)));
    // Held in 64 bits because the unset value 4294967295 does not fit a signed 32-bit number. Text
    // that is no number, such as the empty line of an unreadable file, ends in the handler as 0.
    int64_t value = 0;
    try {
        value = StrToInt64(text);
    } catch (const EConvertError&) {
        return 0;
    }
    // The kernel shows an unset session as the all-ones number.
    return value > 0 && value < UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

uint32_t CurrentSessionId()
{
    return ProcessSessionId(::getpid());
}

void THvxProcessList::Refresh()
{
    // Destroys the former entries, so references taken from GetItem end here.
    items_.clear();
    StartedProcesses().ReapEnded();
    const uint32_t ownSession = CurrentSessionId();
    for (const uint32_t id : RunningProcessIds()) {
        const pid_t pid = static_cast<pid_t>(id);
        if (ownSession != 0) {
            const uint32_t session = ProcessSessionId(pid);
            // Only a known, different session excludes a process: with our session 3, one of
            // session 5 is skipped, and one whose session reads as 0 stays listed.
            if (session != 0 && session != ownSession) continue;
        }
        // The name check below would not catch these: a zombie has no readable exe link, but its
        // comm file still answers.
        if (IsZombie(id)) continue;
        auto info = std::make_unique<THvxProcessInfo>();
        info->ProcessId = id;
        info->OwnerId = ProcessOwnerId(id);
        info->ExecutablePath = GetProcessExeName(id);
        // The kernel cuts the comm name of a program to 15 characters, so a longer file name
        // cannot match by name when the path is hidden.
        info->Name = info->ExecutablePath.empty() ? ReadFirstLine(Format("/proc/%u/comm", id))
                                                  : ExtractFileName(info->ExecutablePath);
        if (info->Name.empty()) continue;  // ended meanwhile
        items_.push_back(std::move(info));
    }
}

uint32_t FindProgramProcess(const std::string& FileName, bool SkipOwn, bool /*UseWmi*/, bool ShellPath)
{
    const bool hasFolder = FileName.find('/') != std::string::npos;
    const bool byPath = ShellPath && hasFolder;
    // For "/opt/x/tool" the target is the canonical path with ShellPath and "tool" without it; a
    // bare "tool" is used as it stands.
    const std::string target = byPath ? CanonicalForm(FileName) : hasFolder ? ExtractFileName(FileName) : FileName;
    THvxProcessList list;
    list.Refresh();
    const auto own = static_cast<uint32_t>(::getpid());
    for (int i = 0; i < list.Count(); ++i) {
        const THvxProcessInfo& item = list.GetItem(i);
        if (SkipOwn && item.ProcessId == own) continue;
        // When comparing paths, a process whose path is hidden is passed over, not matched by its
        // name.
        if (byPath ? !item.ExecutablePath.empty() && SameText(CanonicalForm(item.ExecutablePath), target)
                   : SameText(item.Name, target))
            return item.ProcessId;
    }
    return 0;
}

pid_t FindOwnProgramProcess(const std::string& ProgramPath)
{
    const auto pid = static_cast<pid_t>(FindProgramProcess(ProgramPath, true, false, true));
    struct stat st {};
    // FindProgramProcess does not look at owners, so the owner of the /proc directory is checked
    // here. A process that ended in between fails the stat and gives 0.
    return pid != 0 && ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::geteuid() ? pid : 0;
}

bool ProcessHasWindow(uint32_t /*ProcessId*/)
{
    return false;
}

std::string GetProcessExeName(uint32_t ProcessId)
{
    std::string path = ReadLinkText(Format("/proc/%u/exe", ProcessId));
    // An executable replaced or deleted while it runs is shown with this mark.
    constexpr std::string_view deleted = " (deleted)";
    // "/opt/a (deleted)" becomes "/opt/a", so a program still running after its file was replaced
    // is found under its usual path. The size check keeps the result from becoming empty.
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
}

}  // namespace orbenta
