/*
 * Starts a command-line program with its output and error streams on one pipe, then loops in the
 * calling thread: pump user interface messages, drain the pipe, check whether the program has
 * ended, wait briefly. Bytes that do not yet form a complete line stay in a pending string carried
 * from one pass to the next. The abort flag is looked at on every pass, so another thread can end
 * the loop. Lines go to the caller's collector or to a local one, which also decides whether a
 * failed run shows its output in a box.
 */
#include "installers/common/ConsoleRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/util/CursorStack.h"
#include "installers/common/InstallerLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/MessageLoop.h"

extern char** environ;

namespace orbenta {

std::atomic<bool> ConsoleRunAbort{false};

namespace {

constexpr size_t kConsoleReadSize = 3000;
constexpr int kConsolePollMs = 200;
constexpr int32_t kConsoleTraceCategory = 1;
constexpr int32_t kConsoleErrorCategory = 3;

// This process's environment with the pairs added, same names replaced; empty when the pairs do
// not fit the limit.
bool ConsoleEnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& pairs,
                             std::vector<std::string>& block)
{
    size_t bytes = 0;
    // Each pair costs its name, the equals sign, its value and a terminating null: LANG=C takes 4
    // + 1 + 1 + 1 = 7 bytes. The limit covers the added pairs alone, not the inherited variables.
    for (const auto& [name, value] : pairs) bytes += name.size() + 1 + value.size() + 1;
    if (bytes > ConsoleEnvironmentLimit) return false;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        // An entry without an equals sign is taken whole as its name, because find then gives
        // npos.
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& pair : pairs) replaced = replaced || pair.first == name;
        if (!replaced) block.push_back(text);
    }
    for (const auto& [name, value] : pairs) block.push_back(name + "=" + value);
    return true;
}

// Complete lines of Pending go to Output; the unfinished rest stays. CR LF and LF end a line.
void ConsoleSplitLines(std::string& pending, TScriptOutputStrings& output)
{
    // The bytes "ab", CR, LF, "cd" give the line "ab" and leave "cd". A CR whose LF has not been
    // read yet stays in the rest too, so a line end split between two reads is still recognised.
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        size_t length = end - start;
        if (length > 0 && pending[end - 1] == '\r') --length;
        output.AddLine(pending.substr(start, length));
    }
    pending.erase(0, start);
}

// Reads what waits in the pipe, in pieces of at most 3000 bytes; false once the pipe is at its
// end (every writer gone).
bool ConsoleDrain(int pipe, std::string& pending, TScriptOutputStrings& output)
{
    char buffer[kConsoleReadSize];
    for (;;) {
        if (ConsoleRunAbort) return true;
        const ssize_t got = ::read(pipe, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            // An empty pipe that is still open reports EAGAIN, which means come back later; other
            // read errors are treated like the end of the pipe.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (got == 0) return false;
        pending.append(buffer, static_cast<size_t>(got));
        ConsoleSplitLines(pending, output);
        // A short read took what was waiting, while a full 3000 bytes may have more behind it.
        if (static_cast<size_t>(got) < kConsoleReadSize) return true;
    }
}

}  // namespace

bool RunConsoleProgram(const TProcessCommand& Command, const std::string& Folder,
                       const std::vector<std::pair<std::string, std::string>>* Environment,
                       TScriptOutputStrings* Output)
{
    InstallerLogLine(Format("Executing console application: %s (workdir=%s)", Command.DisplayText(), Folder),
                     kConsoleTraceCategory);
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    TStringList ownLines;
    // The collector keeps a reference to ownLines, so the list is declared before it and destroyed
    // after it.
    std::unique_ptr<TScriptOutputStrings> ownOutput;
    if (!Output) {
        ownOutput = std::make_unique<TScriptOutputStrings>(ownLines);
        Output = ownOutput.get();
    }

    std::vector<std::string> environment;
    if (Environment && !ConsoleEnvironmentBlock(*Environment, environment)) {
        InstallerLogLine(Format("Error executing process \"%s\": %s", Command.DisplayText(),
                                "the environment variables do not fit 500 bytes"),
                         kConsoleErrorCategory);
        return false;
    }

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw Exception("Could not create pipe for reading console input");
    TUniqueFd readEnd(ends[0]);
    TUniqueFd writeEnd(ends[1]);
    TUniqueFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!nothing.Valid()) throw Exception("Could not create pipe for reading console input");
    ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);

    TSpawnStreams streams;
    streams.Input = nothing.Get();
    streams.Output = writeEnd.Get();
    streams.Error = writeEnd.Get();
    streams.Environment = Environment ? &environment : nullptr;
    pid_t pid = 0;
    if (const int error = SpawnProcess(Command, Folder, streams, pid)) {
        InstallerLogLine(Format("Error executing process \"%s\": %s", Command.DisplayText(), SysErrorMessage(error)),
                         kConsoleErrorCategory);
        return false;
    }
    // The child holds its own copies of the write end. If this one stayed open, read would never
    // report the end of the pipe.
    writeEnd.Close();
    nothing.Close();

    // Drain while the tool runs, then once more after its end: what it wrote last is in the pipe.
    std::string pending;
    int32_t exitCode = 0;
    bool waitFailed = false;
    for (bool open = true;;) {
        ProcessMessages();
        if (ConsoleRunAbort) return false;
        if (open) open = ConsoleDrain(readEnd.Get(), pending, *Output);
        if (!open) {
            // Every writer is gone: only the end is left to wait for.
            waitFailed = !WaitForProcess(pid, exitCode);
            break;
        }
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            // A program killed by signal 9 gives 128 + 9 = 137, so an end by signal never counts
            // as success.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // What it wrote last is still in the pipe.
            ConsoleDrain(readEnd.Get(), pending, *Output);
            break;
        }
        if (ended < 0 && errno != EINTR) {
            waitFailed = true;
            break;
        }
        // Output wakes the wait at once; otherwise it ends after 200 ms, so messages, the abort
        // flag and the program's end are still looked at while the tool is silent.
        pollfd fd{readEnd.Get(), POLLIN, 0};
        ::poll(&fd, 1, kConsolePollMs);
    }
    if (waitFailed) {
        MessageBoxDlg(Format("Error waiting for console process \"%s\"%s%s", Command.DisplayText(), "\r\n\r\n",
                             SysErrorMessage(errno)),
                      "Error", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return false;
    }
    // The last line may come without a line end; a CR left at its end is dropped as for complete
    // lines.
    if (!pending.empty()) Output->AddLine(pending.ends_with('\r') ? pending.substr(0, pending.size() - 1) : pending);
    const bool result = exitCode == 0;
    if (ownOutput && !result) MessageBoxDlg(ownLines.Text(), "Error", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return result;
}

}  // namespace orbenta
