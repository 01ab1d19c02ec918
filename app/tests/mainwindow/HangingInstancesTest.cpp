// Ending hanging instances, against real processes: children started with posix_spawn on a copy
// of a harmless program, so that no other process on the machine shares their executable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainwindow/HangingInstances.h"
#include "platform/tests/TestSupport.h"

extern char** environ;

namespace orbenta {
namespace {

using namespace std::chrono_literals;

class HangingInstancesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file("/usr/bin/sleep", exe);
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    void TearDown() override
    {
        for (const pid_t pid : children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // A child on the copied program; BlockTerm: it never sees SIGTERM; NewSession: in a session
    // of its own; Prefix: a program that starts it (it then runs under what Prefix sets up).
    pid_t Spawn(bool BlockTerm = false, bool NewSession = false, std::vector<std::string> Prefix = {})
    {
        std::vector<std::string> args = std::move(Prefix);
        args.push_back(exe);
        args.push_back("60");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        short flags = 0;
        sigset_t mask;
        sigemptyset(&mask);
        if (BlockTerm) sigaddset(&mask, SIGTERM);
        posix_spawnattr_setsigmask(&attributes, &mask);
        flags |= POSIX_SPAWN_SETSIGMASK;
        if (NewSession) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attributes, flags);
        pid_t pid = 0;
        const int error = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        EXPECT_EQ(0, error) << args.front();
        children.push_back(pid);
        // Wait until the child runs the program (a prefix execs it in turn).
        const auto end = std::chrono::steady_clock::now() + 10s;
        std::error_code ec;
        while (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string() != exe &&
               std::chrono::steady_clock::now() < end)
            usleep(10000);
        return pid;
    }
    // The signal that ended the child, 0 while it runs.
    int EndedBy(pid_t Pid)
    {
        int status = 0;
        if (waitpid(Pid, &status, WNOHANG) != Pid) return 0;
        children.erase(std::find(children.begin(), children.end(), Pid));
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    bool Has(const std::vector<pid_t>& Pids, pid_t Pid) { return std::find(Pids.begin(), Pids.end(), Pid) != Pids.end(); }

    testing_support::TTempFolder temp{"hanging"};
    std::string exe = temp.PathOf("obhang");
    std::vector<pid_t> children;
};

TEST_F(HangingInstancesTest, OnlyProcessesOfTheSameUserSessionAndExecutableAreFound)
{
    const pid_t sibling = Spawn();
    const pid_t otherSession = Spawn(false, true);
    const pid_t otherProgram = [&] {
        const std::string copy = temp.PathOf("other");
        std::filesystem::copy_file(exe, copy);
        std::swap(exe, const_cast<std::string&>(copy));
        const pid_t pid = Spawn();
        std::swap(exe, const_cast<std::string&>(copy));
        return pid;
    }();
    const std::vector<pid_t> found = FindSiblingProcesses(exe);
    EXPECT_EQ(std::vector<pid_t>{sibling}, found);
    EXPECT_FALSE(Has(found, otherSession));
    EXPECT_FALSE(Has(found, otherProgram));
    EXPECT_TRUE(FindSiblingProcesses("").empty());
}

TEST_F(HangingInstancesTest, AnotherUsersInstanceIsNeverTouched)
{
    if (geteuid() != 0) GTEST_SKIP() << "starting a process of another user needs root";
    const pid_t foreign = Spawn(false, false, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_TRUE(FindSiblingProcesses(exe).empty());
    EXPECT_TRUE(TerminateHangingInstances(exe, 200ms).empty());
    EXPECT_FALSE(EndProcess(foreign, exe, 200ms));  // asked directly, still refused
    EXPECT_EQ(0, EndedBy(foreign));
}

TEST_F(HangingInstancesTest, AHangingInstanceIsAskedToEndBeforeItIsKilled)
{
    const pid_t polite = Spawn();
    const pid_t deaf = Spawn(true);
    const std::vector<pid_t> ended = TerminateHangingInstances(exe, 300ms);
    EXPECT_TRUE(Has(ended, polite));
    EXPECT_TRUE(Has(ended, deaf));
    EXPECT_EQ(SIGTERM, EndedBy(polite));
    EXPECT_EQ(SIGKILL, EndedBy(deaf));
}

TEST_F(HangingInstancesTest, AnInstanceThatShowsItsWindowIsLeftAlone)
{
    const pid_t shown = Spawn();
    const pid_t hanging = Spawn();
    // The marker of the shown instance, held as that instance would hold it.
    const int marker = open(WindowPresencePath(shown).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(marker, 0);
    ASSERT_EQ(0, flock(marker, LOCK_EX | LOCK_NB));
    EXPECT_TRUE(ProcessShowsWindow(shown));
    EXPECT_FALSE(ProcessShowsWindow(hanging));
    EXPECT_EQ(std::vector<pid_t>{hanging}, TerminateHangingInstances(exe, 2s));
    EXPECT_EQ(0, EndedBy(shown));
    EXPECT_EQ(SIGTERM, EndedBy(hanging));
    unlink(WindowPresencePath(shown).c_str());
    close(marker);

    // This process's own marker: held while the window lives.
    {
        TWindowPresence presence;
        EXPECT_TRUE(ProcessShowsWindow(getpid()));
    }
    EXPECT_FALSE(ProcessShowsWindow(getpid()));
}

}  // namespace
}  // namespace orbenta
