#include "platform/win/HelperProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/TestSupport.h"

extern char** environ;

namespace orbenta {
namespace {

using namespace std::chrono_literals;
using TEnd = THelperResult::TEnd;

THelperResult RunChild(std::vector<std::string> arguments, std::string_view input = {}, size_t maxOutput = 1 << 20,
                  std::chrono::milliseconds timeout = 10s)
{
    return RunHelperProcess(THelperRequest{OB_HELPER_CHILD, std::move(arguments),
                                           std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()),
                                           maxOutput, timeout});
}

std::string Text(const THelperResult& r) { return std::string(r.Output.begin(), r.Output.end()); }

// No child of this process is left, running or dead.
bool NoChildLeft()
{
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(HelperProcessTest, InputAndArgumentsReachTheHelperUnchanged)
{
    // Arguments with blanks, quotes and semicolons are passed as they are: no shell sees them.
    std::string input(3 << 20, '\0');
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 31 % 253);
    const THelperResult r = RunChild({"echo", "a b", "'q' \"r\"; rm -rf x", "$HOME"}, input, 4 << 20);
    ASSERT_TRUE(r.ExitedWith(0));
    EXPECT_EQ(input + std::string("a b\0'q' \"r\"; rm -rf x\0$HOME\0", 28), Text(r));
    EXPECT_TRUE(NoChildLeft());
}

TEST(HelperProcessTest, EveryEndIsReportedAndNoChildIsLeft)
{
    struct Case {
        std::vector<std::string> arguments;
        TEnd end;
        int code;  // exit code or signal
    };
    for (const Case& c : {Case{{"exit", "0"}, TEnd::Exited, 0}, Case{{"exit", "7"}, TEnd::Exited, 7},
                          Case{{"abort"}, TEnd::Crashed, SIGABRT}, Case{{"hang"}, TEnd::TimedOut, 0},
                          Case{{"close-and-hang"}, TEnd::TimedOut, 0}, Case{{"flood"}, TEnd::TooMuchOutput, 0}}) {
        SCOPED_TRACE(c.arguments.front());
        const auto start = std::chrono::steady_clock::now();
        // Helpers that end by themselves get all the time they need; the others 300 ms.
        const bool hangs = c.end == TEnd::TimedOut;
        const THelperResult r = RunChild(c.arguments, {}, 100000, hangs ? 300ms : 20s);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(c.end, r.End);
        EXPECT_EQ(c.code, c.end == TEnd::Crashed ? r.Signal : (c.end == TEnd::Exited ? r.ExitCode : 0));
        EXPECT_LE(r.Output.size(), 100000u);
        EXPECT_TRUE(!hangs || took < 5s);
        EXPECT_TRUE(NoChildLeft());
    }
}

TEST(HelperProcessTest, AMissingProgramDoesNotStart)
{
    THelperResult r = RunHelperProcess(THelperRequest{"/nonexistent/helper", {}, {}, 100, 1s});
    EXPECT_EQ(TEnd::NotStarted, r.End);
    EXPECT_EQ(ENOENT, r.Error);
    // A file that may not be executed.
    testing_support::TTempFolder folder("helper");
    const std::string file = folder.PathOf("helper");
    std::ofstream(file) << "#!/bin/true\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    r = RunHelperProcess(THelperRequest{file, {}, {}, 100, 1s});
    EXPECT_EQ(TEnd::NotStarted, r.End);
    EXPECT_EQ(EACCES, r.Error);
}

// Descriptors the program opened without close-on-exec do not leak into the helper, even when
// the program's own standard input is closed (the memory file then could be descriptor 0).
TEST(HelperProcessTest, OnlyTheStandardDescriptorsReachTheHelper)
{
    const int leaky = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    const int savedInput = dup(STDIN_FILENO);
    for (bool closeInput : {false, true}) {
        SCOPED_TRACE(closeInput);
        if (closeInput) close(STDIN_FILENO);
        const THelperResult r = RunChild({"descriptors"});
        if (closeInput) dup2(savedInput, STDIN_FILENO);
        ASSERT_TRUE(r.ExitedWith(0));
        EXPECT_EQ("0\n1\n2\n", Text(r));
    }
    close(savedInput);
    close(leaky);
}

TEST(HelperProcessTest, RunsFromSeveralThreadsAtOnce)
{
    std::vector<std::jthread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &good] {
            const std::string input = "thread " + std::to_string(t);
            for (int i = 0; i < 5; ++i) {
                if (Text(RunChild({"echo"}, input)) == input) ++good;
            }
        });
    }
    threads.clear();
    EXPECT_EQ(20, good.load());
}

// Someone who may change a helper or its folder could run their code as the user: such a helper
// is refused with the reason, and exactly the file checked is what runs.
TEST(HelperProcessTest, AHelperOthersCouldChangeIsRefused)
{
    namespace fs = std::filesystem;
    testing_support::TTempFolder folder("trusted");
    const std::string helper = folder.PathOf("helper");
    fs::copy_file(OB_HELPER_CHILD, helper);
    const auto run = [&] { return RunHelperProcess(THelperRequest{helper, {"exit", "5"}, {}, 100, 10s}); };
    ASSERT_EQ(0, ::chmod(folder.Path().c_str(), 0755));
    EXPECT_TRUE(run().ExitedWith(5));

    struct Case {
        mode_t file, dir;
        const char* reason;
    };
    for (const Case& c : {Case{0757, 0755, "is refused: it can be written by others than root and its owner"},
                          Case{0775, 0755, "is refused: it can be written by others than root and its owner"},
                          Case{0755, 0777, "is refused: its folder"}, Case{0755, 01777, "is refused: its folder"}}) {
        SCOPED_TRACE(c.reason);
        ASSERT_EQ(0, ::chmod(helper.c_str(), c.file));
        ASSERT_EQ(0, ::chmod(folder.Path().c_str(), c.dir));
        const THelperResult r = run();
        EXPECT_EQ(TEnd::NotStarted, r.End);
        EXPECT_EQ(EPERM, r.Error);
        EXPECT_NE(std::string::npos, r.Problem.find("the helper program " + helper + " " + c.reason)) << r.Problem;
    }
    if (::geteuid() == 0) {
        // A helper of another user is theirs to change.
        ASSERT_EQ(0, ::chmod(helper.c_str(), 0755));
        ASSERT_EQ(0, ::chmod(folder.Path().c_str(), 0755));
        ASSERT_EQ(0, ::chown(helper.c_str(), 65534, 65534));
        EXPECT_EQ(EPERM, run().Error);
    }
    ::chmod(folder.Path().c_str(), 0700);
}

// The helper child started with Arguments, not waited for.
pid_t SpawnChild(std::vector<const char*> Arguments)
{
    Arguments.insert(Arguments.begin(), OB_HELPER_CHILD);
    Arguments.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(0, posix_spawn(&pid, OB_HELPER_CHILD, nullptr, nullptr, const_cast<char**>(Arguments.data()), environ));
    return pid;
}

TEST(HelperProcessTest, AChildNobodyWaitsForIsCollectedWhenItEnds)
{
    // Before its end and after it: a zombie would keep its process entry.
    for (const char* code : {"0", "3"}) {
        SCOPED_TRACE(code);
        const pid_t pid = SpawnChild({"exit", code});
        ASSERT_GT(pid, 0);
        CollectChildWhenEnded(pid);
        const std::string entry = "/proc/" + std::to_string(pid);
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::filesystem::exists(entry) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
}

TEST(HelperProcessTest, AnUnloadedPluginsCollectorHasStoppedBeforeItsCodeGoes)
{
    // The plug-in's collector ends with the plug-in: the child that ends afterwards is left to
    // us, and no thread wakes in the code that went with the plug-in (the process would crash).
    void* plugin = dlopen(OB_COLLECTOR_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, plugin) << dlerror();
    auto* collect = reinterpret_cast<void (*)(pid_t)>(dlsym(plugin, "ObCollectInModule"));
    ASSERT_NE(nullptr, collect);
    const pid_t pid = SpawnChild({"hang"});
    ASSERT_GT(pid, 0);
    collect(pid);
    ASSERT_EQ(0, dlclose(plugin));
    ASSERT_EQ(0, kill(pid, SIGKILL));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status));
    // Time for a thread left behind to wake.
    std::this_thread::sleep_for(300ms);
}

TEST(HelperProcessTest, ExecutableFolderIsTheTestsFolder)
{
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path().string(), ExecutableFolder());
}

}  // namespace
}  // namespace orbenta
