// Starting programs and waiting for them, the running processes of the login session, and
// finding a running program by its file name.
//
// A program is always started from its path and an argument vector (posix_spawn, searching PATH
// for a bare name), never through a shell: an argument holding blanks, quotes or ";" reaches the
// program as one argument, unchanged.
//
// Degraded here: a window cannot be started minimised or in a separate DOS machine, there is no
// "idle for input" to wait for and no foreground window to push back, so Minimised, SeparateVdm
// and PushBack have no effect; ProcessHasWindow is always false (top-level windows of other
// programs are not visible to a Linux program).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Object.h"

namespace orbenta {

// What to start: the program (a path, or a bare name looked up in PATH) and its arguments
// (without the program itself).
struct TProcessCommand {
    std::string Program;
    std::vector<std::string> Arguments;

    // A stored command line split as the program's own command line is (ParseCommandLine): the
    // first argument names the program. No shell sees the text.
    static TProcessCommand FromCommandLine(std::string_view Line);
    // The command for messages: each part in double quotes when it holds a blank or a quote.
    std::string DisplayText() const;
};

// Starts Command in Folder (the caller's own folder when empty), ExitCode = 0. Without Wait: true
// once started. With Wait: waits for the end (WaitForProcess); true when AcceptAnyExitCode or the
// exit code is 0. A program that cannot be started shows "Error creating process "%s"%s%s" (the
// command, two CR LF pairs, the system text) in an error box with the caption "Error" and gives
// false; a failed wait shows "Error waiting for process "%s"%s%s". Shows the hourglass cursor
// while it runs. Reserved has no meaning.
bool RunProcessWait(const TProcessCommand& Command, const std::string& Folder, int32_t& ExitCode, bool Wait,
                    bool Minimised, bool SeparateVdm, bool AcceptAnyExitCode, int32_t Reserved, bool PushBack);
bool RunProgram(const TProcessCommand& Command, const std::string& Folder, bool Wait, bool Minimised,
                bool SeparateVdm, bool AcceptAnyExitCode, int32_t Reserved, bool PushBack);
// Starts Command in Folder (the caller's own folder when empty) and returns at once, showing
// nothing: 0 once started, else the system's error number. The program is not waited for.
int StartProcess(const TProcessCommand& Command, const std::string& Folder);
// Starts Command in Folder and waits for its end as WaitForProcess does, showing nothing: 0 with
// its ExitCode once it has ended, else the system's error number.
int RunProcessToEnd(const TProcessCommand& Command, const std::string& Folder, int32_t& ExitCode);

// What a started program gets instead of ours: descriptors that become its standard input,
// output and error (-1 keeps ours), and its whole environment ("NAME=value" entries; none keeps
// ours).
struct TSpawnStreams {
    int Input = -1;
    int Output = -1;
    int Error = -1;
    const std::vector<std::string>* Environment = nullptr;
};
// Starts Command in Folder (the caller's own folder when empty) with Streams; 0 with the child's
// Pid, else the system's error number. The caller waits for the child (WaitForProcess).
int SpawnProcess(const TProcessCommand& Command, const std::string& Folder, const TSpawnStreams& Streams, pid_t& Pid);

// Waits until the child process Process ends, letting the application process its messages at
// least every 400 ms; true with its exit code (128 + the signal number for a process ended by a
// signal), false when its state cannot be read (not a child of ours, say).
bool WaitForProcess(pid_t Process, int32_t& ExitCode);

// The login session of a process: the session number that the system's login manager names
// sessions after (the audit session of /proc/<pid>/sessionid); 0 when the process has none or
// the system keeps none, which the callers take as "any session".
uint32_t ProcessSessionId(pid_t ProcessId);
uint32_t CurrentSessionId();

class THvxProcessInfo : public TObject {
public:
    uint32_t ProcessId = 0;
    // The user the process runs as (its real user id); -1 when it cannot be read.
    uid_t OwnerId = static_cast<uid_t>(-1);
    // The executable's full path; empty when the system does not show it to us.
    std::string ExecutablePath;
    // The executable's file name (the kernel's short command name when the path is hidden).
    std::string Name;
};

// The processes of the caller's login session (all processes when the session is 0), read from
// /proc. Refresh never raises.
class THvxProcessList : public TObject {
public:
    void Refresh();
    int Count() const { return static_cast<int>(items_.size()); }
    const THvxProcessInfo& GetItem(int Index) const { return *items_.at(static_cast<size_t>(Index)); }

private:
    std::vector<std::unique_ptr<THvxProcessInfo>> items_;
};

// The id of the first running process of the caller's session whose executable is FileName, 0
// when none. A FileName with a folder is compared as a full path (both in canonical form) when
// ShellPath, else by its file name; a bare name is compared with the process names. Letter case
// is ignored. SkipOwn skips this process. UseWmi chooses between two ways of listing that give
// the same result here.
uint32_t FindProgramProcess(const std::string& FileName, bool SkipOwn, bool UseWmi, bool ShellPath);

// The id of a running process of this user (its effective user id owns it) whose executable is
// ProgramPath, compared as a full path in canonical form; 0 when none.
pid_t FindOwnProgramProcess(const std::string& ProgramPath);

// Always false here (see the header comment).
bool ProcessHasWindow(uint32_t ProcessId);

// The executable's full path of a process; empty when it cannot be read.
std::string GetProcessExeName(uint32_t ProcessId);

}  // namespace orbenta
