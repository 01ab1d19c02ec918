// The command ObXrayServerTool as a package script runs it: as a user who is not root.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "tools/xrayserver/tests/XrayServerTestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::AsXrayTestUser;
using testing_support::RunningAsRoot;
using testing_support::RunXrayTestProgram;
using testing_support::SqliteShell;
using testing_support::TChildProcess;
using testing_support::TTempFolder;
using testing_support::TXrayProgramRun;
using testing_support::XrayOtherUser;
using testing_support::XrayTestUser;

class XrayServerToolProgramTest : public ::testing::Test {
protected:
    XrayServerToolProgramTest()
    {
        // The users the programs run as must reach the folder.
        ::chmod(temp.Path().c_str(), 0755);
    }

    // Gives the entry, and everything below it, to the test user (when the test runs as root).
    static void GiveToTestUser(const std::string& path)
    {
        // Only root may give files away, and without root the programs run as the owner anyway.
        if (!RunningAsRoot()) return;
        ::lchown(path.c_str(), XrayTestUser, XrayTestUser);
        if (fs::is_directory(path))
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(path))
                ::lchown(e.path().c_str(), XrayTestUser, XrayTestUser);
    }

    static TXrayProgramRun RunTool(const std::vector<std::string>& arguments)
    {
        // Under root the command is setpriv with its options, then the tool, then its arguments.
        // Without root the prefix is empty and the tool itself comes first. Either way the front
        // element is the program to start and the rest are its arguments.
        std::vector<std::string> command = AsXrayTestUser(XrayTestUser);
        command.push_back(OB_XRAY_SERVER_TOOL);
        command.insert(command.end(), arguments.begin(), arguments.end());
        const std::string program = command.front();
        return RunXrayTestProgram(program, std::vector<std::string>(command.begin() + 1, command.end()));
    }

    // A stand-in server under the server's name, run as Uid (as this user when not root), once it
    // has said that it is set up.
    std::unique_ptr<TChildProcess> StartStandIn(uid_t uid, const std::string& mode)
    {
        const std::string folder = temp.PathOf("standin-" + std::to_string(++standIns_));
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        const std::string program = folder + "/ObXrayServer.exe";
        // A copy and not a link, so that the process bears the server's name, by which it is to be
        // found.
        fs::copy_file(OB_XRAY_SERVER_STANDIN, program);
        ::chmod(program.c_str(), 0755);
        std::vector<std::string> command = AsXrayTestUser(uid);
        command.push_back(program);
        command.push_back(mode);
        auto child = std::make_unique<TChildProcess>(
            command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
        EXPECT_TRUE(child->Started());
        EXPECT_EQ("READY", child->ReadLine().value_or("<no line>"));
        return child;
    }

    // How the child ended: the signal that ended it, 0 for a normal end.
    static int EndingSignal(TChildProcess& child)
    {
        int status = 0;
        // Blocks until the child has ended and collects its status, so it can be called once for
        // each child.
        EXPECT_EQ(child.Pid(), ::waitpid(child.Pid(), &status, 0));
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    static bool StillRuns(const TChildProcess& child)
    {
        // With WNOHANG the result is 0 as long as the child has not ended.
        return ::waitpid(child.Pid(), nullptr, WNOHANG) == 0;
    }

    TTempFolder temp{"xrayprogram"};
    int standIns_ = 0;
};

TEST_F(XrayServerToolProgramTest, StopXrayServerEndsOnlyTheUsersOwnServer)
{
    // Nothing to stop.
    TXrayProgramRun run = RunTool({"StopXrayServer"});
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("", run.Output);

    std::unique_ptr<TChildProcess> others;
    // A second user exists only under root; otherwise the pointer stays null and the check in the
    // loop is skipped.
    if (RunningAsRoot()) others = StartStandIn(XrayOtherUser, "ignore-term");
    const struct {
        const char* Mode;
        int Signal;
    } cases[] = {
        {"obey", SIGTERM},
        // One that ignores the request is killed after the wait.
        {"ignore-term", SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        std::unique_ptr<TChildProcess> own = StartStandIn(XrayTestUser, c.Mode);
        run = RunTool({"StopXrayServer"});
        EXPECT_EQ(0, run.ExitCode) << run.Output;
        EXPECT_EQ("", run.Output);
        // The child is collected only now, so the tool had to finish while the ended server was
        // still listed as a zombie.
        EXPECT_EQ(c.Signal, EndingSignal(*own));
        if (others) {
            EXPECT_TRUE(StillRuns(*others)) << "another user's server is not ours to stop";
        }
    }
}

TEST_F(XrayServerToolProgramTest, UpdateSettingsWritesTheDatabaseAsTheUser)
{
    const std::string server = temp.PathOf("server");
    fs::create_directories(server + "/Database");
    // The tool creates the database as the test user and so needs the right to write in this
    // folder.
    GiveToTestUser(server);
    const TXrayProgramRun run = RunTool({"UpdateSettings", server + "/ObXrayServer.exe", "4321", "", "true"});
    EXPECT_EQ(0, run.ExitCode) << run.Output;
    const std::string db = server + "/Database/ObXRayServer.db3";
    EXPECT_EQ("4|1\n5|4321", SqliteShell(db, "SELECT settingsid, intvalue FROM settings WHERE settingsid IN (4, 5) "
                                             "ORDER BY 1;"));
    struct stat st {};
    ASSERT_EQ(0, ::stat(db.c_str(), &st));
    // The owner shows that the file was created by the user the tool ran as.
    EXPECT_EQ(RunningAsRoot() ? XrayTestUser : ::getuid(), st.st_uid);
}

TEST_F(XrayServerToolProgramTest, FailuresAreReportedWithTheirText)
{
    // The folder is not given to the test user, and its mode forbids writing to its owner too.
    // Root would pass over the mode, so the case depends on the tool running as somebody else.
    const std::string server = temp.PathOf("server");
    fs::create_directories(server + "/Database");
    ::chmod((server + "/Database").c_str(), 0555);
    // The last two arguments may be left out: the call gets as far as the database.
    TXrayProgramRun run = RunTool({"UpdateSettings", server + "/ObXrayServer.exe", "4321"});
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_EQ("Database folder is not writable: " + server + "/Database\r\n\r\nPermission denied", run.Output);
    EXPECT_TRUE(fs::is_empty(server + "/Database"));

    // The folder is still not writable, yet the text is about the number: the port is checked
    // before the database is touched.
    run = RunTool({"UpdateSettings", server + "/ObXrayServer.exe", "12ab"});
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_EQ("'12ab' is not a valid integer value", run.Output);

    // Wrong usage ends with 2, apart from the 1 of a command that failed. A known command with too
    // few or too many arguments counts as wrong usage too.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {}, {"Stop"}, {"StopXrayServer", "extra"}, {"UpdateSettings"}, {"InstallAutoStartLink"}}) {
        run = RunTool(wrong);
        EXPECT_EQ(2, run.ExitCode);
        EXPECT_TRUE(run.Output.starts_with("Usage: ObXrayServerTool UpdateSettings")) << run.Output;
    }
}

}  // namespace
}  // namespace orbenta
