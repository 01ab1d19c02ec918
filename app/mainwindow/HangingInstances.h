// Ending an earlier instance of the program that hangs without a window (the computer setting
// TerminateHangingOrbenta). Only a process that is certainly ours is touched: the same user, the
// same login session and the same executable, and it is asked to end (SIGTERM) before it is
// killed. A process that holds its window marker (from the start of the process until its main
// window has gone) is left alone: one that still starts is not hanging.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace orbenta {

// The other processes running Exe (as /proc shows the executable) under this process's real and
// effective user in this process's session.
std::vector<pid_t> FindSiblingProcesses(const std::string& Exe);

// Ends a sibling on Exe: SIGTERM, then SIGKILL when it has not ended within Grace. The process is
// held by a pidfd and checked again as a sibling first, so a number given to another process in
// between is never signalled. True when it has ended.
bool EndProcess(pid_t Pid, const std::string& Exe, std::chrono::milliseconds Grace);

// Marks this process as a live instance with its window, while the object lives (a lock that
// other instances can test; released by the system when the process dies). The program makes it
// first thing and lets go of it when its main window has gone.
class TWindowPresence {
public:
    TWindowPresence();
    ~TWindowPresence();
    TWindowPresence(const TWindowPresence&) = delete;
    TWindowPresence& operator=(const TWindowPresence&) = delete;

private:
    std::string path_;
    int fd_ = -1;
};

// The marker's file for a process, in the user's instance folder.
std::string WindowPresencePath(pid_t Pid);
// Whether the process holds its window marker.
bool ProcessShowsWindow(pid_t Pid);

// Every sibling of this process on Exe that shows no window is logged ("Closing Orbenta with
// Process ID %d, because it does not have any windows") and ended; the numbers of those ended.
std::vector<pid_t> TerminateHangingInstances(const std::string& Exe, std::chrono::milliseconds Grace);

}  // namespace orbenta
