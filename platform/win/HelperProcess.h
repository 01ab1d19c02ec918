// Running a helper program of ours: work that must not run inside the program (a decoder that may
// crash, hang or run wild on damaged input) goes to a small program started with posix_spawn.
//
// The helper gets an argument vector (no shell), the input bytes as its standard input (a memory
// file, so it may map or read them), its standard output through a pipe and standard error on
// /dev/null; no other descriptor of the program reaches it, and its signals start at their
// defaults. The caller waits at most the timeout for the whole run and takes at most MaxOutput
// bytes: a helper that overruns either is killed (SIGKILL) and reaped, as is one whose run ends
// through an exception on the caller's side. RunHelperProcess never leaves a child behind.
// The helper must be a file that nobody but root or this user can change, in a folder likewise
// (OpenTrustedProgramFile); exactly the file checked is run. Thread-safe: each call has its own
// child and descriptors.
#pragma once

#include "platform/win/ProgramFiles.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orbenta {

struct THelperRequest {
    std::string Program;                 // full path of the helper
    std::vector<std::string> Arguments;  // after the program name
    std::span<const uint8_t> Input;
    size_t MaxOutput = 0;
    std::chrono::milliseconds Timeout{0};
};

struct THelperResult {
    enum class TEnd {
        Exited,         // ExitCode holds the exit status
        NotStarted,     // Error holds the errno (missing or not executable program, no resources)
        Crashed,        // ended by Signal
        TimedOut,       // killed after the timeout
        TooMuchOutput,  // killed after writing more than MaxOutput bytes
    };
    TEnd End = TEnd::NotStarted;
    int ExitCode = -1;
    int Signal = 0;
    int Error = 0;
    // Why it was not started, for a message; set with NotStarted.
    std::string Problem;
    std::vector<uint8_t> Output;  // what it wrote (complete only when it exited)

    bool ExitedWith(int code) const { return End == TEnd::Exited && ExitCode == code; }
};

THelperResult RunHelperProcess(const THelperRequest& request);

// Starts Program (a full path) on its own, for a program the user works with (a viewer): in a
// session of its own, in WorkFolder, standard input on /dev/null, no other descriptor of the
// program but the checked file, which stays open for it (a script's interpreter reads it through
// /proc/self/fd/N). Program must be a file that nobody but root or this user can change, in a
// folder likewise (OpenTrustedProgramFile), and exactly that file is run. Does not wait for it;
// its end is collected so that it leaves no zombie. False with Problem set when it is refused or
// cannot be started. Thread-safe.
bool StartTrustedProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                         const std::string& WorkFolder, std::string& Problem);

// Collects the end of Child, a child process of ours that nobody else waits for, whenever it
// comes, so that it leaves no zombie while the program runs. Returns at once. One thread of this
// copy of the code does the waiting and is ended with it (at the program's end, or when a plug-in
// holding it is unloaded); a child still running then is no longer collected. Thread-safe.
void CollectChildWhenEnded(pid_t Child);

}  // namespace orbenta
