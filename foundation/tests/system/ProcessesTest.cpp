/*
 * Runs real programs through RunProcessWait and RunProgram and checks both directions: what
 * reaches the program (arguments, working folder, signal mask, descriptors) and what comes back
 * (result, exit code, message box). The foundation's helper program writes what it was given to a
 * record file, which Recorded splits for comparison. The process searches are checked against a
 * renamed copy of that helper and against the test process itself. Starting and searching take
 * effect in other processes, so some tests poll with a time limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/system/Processes.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

using testing_support::FoundationTestHelper;
using testing_support::ReadWholeFile;
using testing_support::TChildProcess;
using testing_support::TTempFolder;

// The zero-separated texts the helper recorded: its working folder, then its arguments.
std::vector<std::string> Recorded(const std::string& file)
{
    std::vector<std::string> parts;
    const std::string text = ReadWholeFile(file);
    size_t start = 0;
    // Each text ends at its zero, so "/tmp\0\0x\0" gives "/tmp", "" and "x": empty arguments
    // survive, and a tail not yet terminated is left out.
    for (size_t zero; (zero = text.find('\0', start)) != std::string::npos; start = zero + 1)
        parts.push_back(text.substr(start, zero - start));
    return parts;
}

TEST(ProcessesTest, RunProcessWaitExitCodesAndArgumentsPassUnchanged)
{
    TTempFolder folder("run");
    // Two arguments below carry a touch of this file; it would appear if a shell interpreted them.
    const std::string marker = folder.PathOf("shell-was-here");
    struct Case {
        int exitCode;
        bool acceptAny;
        bool expected;
        std::vector<std::string> arguments;
    };
    // The expected result is true when the exit code is 0 or any code is accepted: 3 fails in the
    // second case and passes in the third. 255 is the largest code a wait status can carry.
    const Case cases[] = {
        {0, false, true, {}},
        {3, false, false, {"plain"}},
        {3, true, true, {"two words", "  padded  "}},
        {0, false, true, {"say \"hi\"", "it's", "a;b", "; touch " + marker, "$(touch " + marker + ")"}},
        {1, false, false, {"", "back\\slash", "*", "|", "&&", "new\nline"}},
        {255, true, true, {"tab\there"}},
    };
    TMessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        const std::string record = folder.PathOf("args");
        // The helper's own three arguments come first and are not part of its record; the case's
        // arguments follow.
        TProcessCommand command{FoundationTestHelper(), {"record-args", record, IntToStr(c.exitCode)}};
        command.Arguments.insert(command.Arguments.end(), c.arguments.begin(), c.arguments.end());
        // No program can exit with -1, so a code that was never filled in shows.
        int32_t exitCode = -1;
        EXPECT_EQ(c.expected, RunProcessWait(command, folder.Path().string(), exitCode, true, false, false,
                                             c.acceptAny, 0, false));
        EXPECT_EQ(c.exitCode, exitCode);
        std::vector<std::string> expected{folder.Path().string()};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(expected, Recorded(record));
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "no shell saw the arguments";
    // An exit code that is not accepted gives false without a message; a box is for a program that
    // cannot start.
    EXPECT_EQ(0u, boxes.Count());
}

// The program blocks SIGTERM to read it from a descriptor; what it starts must not inherit that.
TEST(ProcessesTest, AStartedProgramDoesNotInheritBlockedSignals)
{
    sigset_t term, previous;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // A child takes over the signal mask of the thread that starts it and keeps it across exec,
    // unless the starting code resets it.
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &term, &previous));

    TMessageBoxRecorder boxes;
    int32_t exitCode = -1;
    // grep reads its own status: a blocked signal shows as a non-zero mask.
    const bool unblocked = RunProcessWait(
        TProcessCommand{"grep", {"-Eq", "^SigBlk:[[:space:]]+0+$", "/proc/self/status"}}, "", exitCode, true, false, false, false, 0, false);

    // Restored before the check, as later tests run in this same thread.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // grep exits 0 only if every digit of the mask is zero. A blocked SIGTERM, signal 15, would
    // set bit 14 and show as 4000; grep would then exit 1, which is not accepted here.
    EXPECT_TRUE(unblocked);
}

// A descriptor opened without close-on-exec (as a database engine may open its file) stays with
// this process: the started program has only its three standard streams.
TEST(ProcessesTest, AStartedProgramDoesNotInheritOpenDescriptors)
{
    TTempFolder folder("inherit");
    const int open = ::open(folder.PathOf("held").c_str(), O_CREAT | O_RDWR, 0600);
    // Below 3 it would be a standard stream, which the program has anyway, and the test would
    // prove nothing.
    ASSERT_GE(open, 3);
    TMessageBoxRecorder boxes;
    int32_t exitCode = -1;
    // The shell tests its own descriptor table.
    const std::string script = "[ -e /proc/$$/fd/" + std::to_string(open) + " ]";
    // Any exit code is accepted, so true says that the shell ran, and the code 1 says that the
    // descriptor is absent.
    EXPECT_TRUE(RunProcessWait(TProcessCommand{"sh", {"-c", script}}, "", exitCode, true, false, false, true, 0, false));
    EXPECT_EQ(1, exitCode) << "the descriptor reached the program";
    // The counter-check: the same test finds descriptor 2, so the 1 above was a real answer.
    EXPECT_TRUE(RunProcessWait(TProcessCommand{"sh", {"-c", "[ -e /proc/$$/fd/2 ]"}}, "", exitCode, true, false, false, true, 0,
                               false));
    EXPECT_EQ(0, exitCode);
    ::close(open);
}

TEST(ProcessesTest, AProgramThatCannotStartIsReported)
{
    TMessageBoxRecorder boxes;
    int32_t exitCode = -1;
    const TProcessCommand command{"/nonexistent/program", {"a b"}};
    // Accepting any exit code does not cover a program that never ran.
    EXPECT_FALSE(RunProcessWait(command, "", exitCode, true, false, false, true, 0, false));
    // The code is set to 0 although nothing ran, so callers must look at the result first.
    EXPECT_EQ(0, exitCode);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Error creating process \"/nonexistent/program \"a b\"\"\r\n\r\nNo such file or directory",
              boxes.Boxes()[0].Text);
    EXPECT_EQ("Error", boxes.Boxes()[0].Caption);
}

TEST(ProcessesTest, CommandLinesAreSplitWithoutAShell)
{
    // Quotes group words and are dropped, the semicolon is an ordinary character, and the space at
    // the end adds no empty argument.
    const TProcessCommand command = TProcessCommand::FromCommandLine("\"/opt/my tools/run\" -x \"a b\" c;d ");
    EXPECT_EQ("/opt/my tools/run", command.Program);
    EXPECT_EQ((std::vector<std::string>{"-x", "a b", "c;d"}), command.Arguments);
    // Only parts with a space get their quotes back.
    EXPECT_EQ("\"/opt/my tools/run\" -x \"a b\" c;d", command.DisplayText());
}

TEST(ProcessesTest, AStartedProgramIsFoundUntilItEnds)
{
    // A copy under a name of its own, so that no other process of the system has it.
    TTempFolder folder("find");
    const std::string program = folder.PathOf("ObFindMe");
    std::filesystem::copy_file(FoundationTestHelper(), program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TChildProcess child(program, {"sleep"});
    ASSERT_TRUE(child.Started());

    const auto id = static_cast<uint32_t>(child.Pid());
    // The new process may not show its program name at once. This waits at most 100 times 20 ms,
    // two seconds; if it is still not found, the next check fails.
    for (int i = 0; i < 100 && FindProgramProcess("ObFindMe", true, true, false) != id; ++i) ::usleep(20000);
    EXPECT_EQ(id, FindProgramProcess("obfindme", true, true, false)) << "names compare without letter case";
    EXPECT_EQ(id, FindProgramProcess(program, true, false, true));
    EXPECT_EQ(id, FindProgramProcess("/elsewhere/ObFindMe", true, false, false)) << "without ShellPath: the name";
    EXPECT_EQ(0u, FindProgramProcess("/elsewhere/ObFindMe", true, false, true)) << "with ShellPath: the path";
    EXPECT_EQ(program, GetProcessExeName(id));
    EXPECT_EQ(child.Pid(), FindOwnProgramProcess(program)) << "this user's own";
    // Names are compared whole: the running ObFindMe does not answer for a longer name that begins
    // with it.
    EXPECT_EQ(0, FindOwnProgramProcess(folder.PathOf("ObFindMeNot")));

    // The searches follow without polling, so a killed program must be gone from them as soon as
    // Kill returns.
    child.Kill();
    EXPECT_EQ(0u, FindProgramProcess("ObFindMe", true, true, false));
    EXPECT_EQ(0, FindOwnProgramProcess(program));
}

TEST(ProcessesTest, TheListHoldsThisProcess)
{
    THvxProcessList list;
    list.Refresh();
    const auto own = static_cast<uint32_t>(::getpid());
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    bool found = false;
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i).ProcessId == own) {
            found = true;
            EXPECT_EQ(exe, list.GetItem(i).ExecutablePath);
            EXPECT_EQ(ExtractFileName(exe), list.GetItem(i).Name);
            EXPECT_EQ(::getuid(), list.GetItem(i).OwnerId);
        }
    EXPECT_TRUE(found);
    // Other runs of this test program may be found first.
    const uint32_t first = FindProgramProcess(exe, false, true, true);
    ASSERT_NE(0u, first);
    // Such a run may also end between the search and this look: then it is gone.
    const std::string path = GetProcessExeName(first);
    // Signal 0 sends nothing and just asks whether the process can be signalled; an empty path
    // passes only if it cannot.
    EXPECT_TRUE(path == exe || (path.empty() && ::kill(static_cast<pid_t>(first), 0) != 0)) << path;
}

TEST(ProcessesTest, WaitingForAProcessThatIsNotOursFails)
{
    int32_t exitCode = 7;
    EXPECT_FALSE(WaitForProcess(1, exitCode));
    // The caller's value stays untouched, unlike in RunProcessWait, which sets 0 when a start
    // fails.
    EXPECT_EQ(7, exitCode);
}

TEST(ProcessesTest, AProgramStartedWithoutWaitingIsCollectedLater)
{
    TTempFolder folder("nowait");
    const std::string record = folder.PathOf("args");
    EXPECT_TRUE(RunProgram({FoundationTestHelper(), {"record-args", record, "0", "x"}}, "", false, false, false, false,
                           0, false));
    // RunProgram returns before the helper has written. Two parts, the folder and "x", mean the
    // record is complete; the wait ends after two seconds.
    for (int i = 0; i < 200 && Recorded(record).size() < 2; ++i) ::usleep(10000);
    // at() throws if the second part never came, which fails the test instead of reading past the
    // end.
    EXPECT_EQ("x", Recorded(record).at(1));
}

}  // namespace
}  // namespace orbenta
