// The entry's switches, the single-instance rule between real processes, and the main program
// started on an empty home.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/ProgramEntry.h"
#include "app/core/SingleInstance.h"
#include "app/core/StorageServices.h"
#include "foundation/tests/ChildProcess.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::TChildProcess;

TEST(ProgramEntryTest, SwitchesSelectTheInstanceAndTheImportCommand)
{
    struct Case {
        std::vector<std::string> args;
        int64_t instance;
        bool import;
    };
    const std::string longDigits(300, '1');
    const Case cases[] = {
        {{"-PID:5"}, 5, false},
        {{"/pid:5"}, 5, false},
        {{"-pid:-7"}, -7, false},
        {{"-pid:"}, 0, false},                    // invalid: the number stays
        {{"-pid:4", "-pid:x", "/Pid:9"}, 9, false},  // a later valid one overwrites
        {{"-pid:4", "-pid:12abc"}, 4, false},
        {{"pid:5", "-other", "file.tif"}, 0, false},  // not switches for the entry
        {{"-pid:" + longDigits}, 0, false},           // beyond 64 bits
        {{std::string("-") + HiddenImportToken}, 0, true},
        {{std::string("/") + HiddenImportToken + "tail"}, 0, true},
        {{std::string("-") + LowerCase(HiddenImportToken)}, 0, false},  // compared case-sensitively
    };
    for (const Case& c : cases) {
        TEntrySwitches switches;
        ParseEntrySwitches(c.args, switches);
        EXPECT_EQ(c.instance, switches.InstanceNumber) << c.args[0];
        EXPECT_EQ(c.import, switches.ImportCommand) << c.args[0];
    }
}

TEST(ProgramEntryTest, NamesCarryTheInstanceNumberWhenNotZero)
{
    EXPECT_EQ("TObWindow", MainWindowClassName(0));
    EXPECT_EQ("TObWindow3", MainWindowClassName(3));
    EXPECT_EQ("OBReadyForLink", LinkAtomName(0));
    EXPECT_EQ("OBReadyForLink7", LinkAtomName(7));
    EXPECT_EQ("\"x\" \"y z\"", HandOverCommandLine({"x", "y z"}));
    EXPECT_EQ("", HandOverCommandLine({}));
    EXPECT_NE(InstanceObjectName(0, "/opt/a/Orbenta"), InstanceObjectName(0, "/opt/b/Orbenta"));
}

// What a peer's bytes give the listener: each message in turn, then false at the end, at a short
// message, or at a length over the limit, whose body is not read at all.
TEST(ProgramEntryTest, TheListenerReadsMessagesUntilThePeerEndsOrOverstepsTheLimit)
{
    const auto message = [](uint8_t Kind, uint32_t Size, const std::string& Body) {
        std::string bytes{static_cast<char>(Kind), static_cast<char>(Size), static_cast<char>(Size >> 8),
                          static_cast<char>(Size >> 16), static_cast<char>(Size >> 24)};
        return bytes + Body;
    };
    struct Case {
        std::string bytes;
        std::vector<std::pair<uint8_t, std::string>> read;
        size_t consumed;
    };
    const std::string line = "\"-pid:3\" \"x y\"";
    const std::string twoMessages = message(1, 0, "") + message(2, uint32_t(line.size()), line);
    const Case cases[] = {
        {twoMessages, {{1, ""}, {2, line}}, twoMessages.size()},
        {message(9, 3, "abc"), {{9, "abc"}}, 8},  // an unknown kind is the listener's to refuse
        {message(2, 5, "abc"), {}, 5},            // the peer ended inside the body
        {"\x01\x00\x00", {}, 0},                  // ... inside the header
        {message(2, MaxHandOverBytes + 1, "abc") + message(1, 0, ""), {}, 5},
        {message(2, MaxHandOverBytes, std::string(MaxHandOverBytes, 'a')), {{2, std::string(MaxHandOverBytes, 'a')}},
         MaxHandOverBytes + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 16));
        size_t pos = 0;
        const auto read = [&](void* Data, size_t Size) {
            if (Size > c.bytes.size() - pos) return false;
            std::memcpy(Data, c.bytes.data() + pos, Size);
            pos += Size;
            return true;
        };
        std::vector<std::pair<uint8_t, std::string>> got;
        for (THandOverMessage m; ReadHandOverMessage(read, m);) got.emplace_back(m.Kind, m.Body);
        EXPECT_EQ(c.read, got);
        EXPECT_EQ(c.consumed, pos);
    }
}
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(temp.PathOf("run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", temp.PathOf("run").c_str(), 1);
    }
    static std::string ReadAll(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The real program on an empty home of its own, without a display.
    void UseEmptyHome()
    {
        setenv("HOME", temp.PathOf("home").c_str(), 1);
        setenv("XDG_DATA_HOME", temp.PathOf("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", temp.PathOf("config").c_str(), 1);
        setenv("ORBENTA_COMMON_DATA", temp.PathOf("common").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    testing_support::TTempFolder temp{"single-instance"};
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverItsWholeCommandLineAndEnds)
{
    const std::string received = temp.PathOf("received");
    TChildProcess first(OB_ENTRY_TEST_CHILD, {"first", "0", received});
    ASSERT_EQ(std::optional<std::string>("ready"), first.ReadLine());

    // Another instance number starts on its own.
    TChildProcess other(OB_ENTRY_TEST_CHILD, {"second", "-pid:3"});
    EXPECT_EQ(3, other.Wait());

    const std::string longArg(400, 'L');
    TChildProcess second(OB_ENTRY_TEST_CHILD, {"second", "x", "y z", longArg});
    EXPECT_EQ(0, second.Wait());
    EXPECT_EQ(0, first.Wait());
    EXPECT_EQ("1\n\"x\" \"y z\" \"" + longArg + "\"", ReadAll(received));
}

TEST_F(SingleInstanceTest, ASecondStartWithoutArgumentsOnlyWakesTheInstance)
{
    const std::string received = temp.PathOf("received");
    TChildProcess first(OB_ENTRY_TEST_CHILD, {"first", "0", received});
    ASSERT_EQ(std::optional<std::string>("ready"), first.ReadLine());
    const std::string socket = TSingleInstance(0, OB_ENTRY_TEST_CHILD).SocketPath();
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(temp.PathOf("run/Orbenta")).permissions() & std::filesystem::perms::all);
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(socket).permissions() & std::filesystem::perms::all);

    TChildProcess second(OB_ENTRY_TEST_CHILD, {"second"});
    EXPECT_EQ(0, second.Wait());
    EXPECT_EQ(0, first.Wait());
    EXPECT_EQ("1\n", ReadAll(received));
}

TEST_F(SingleInstanceTest, AListenerOfAnotherExecutableIsNotHandedAnything)
{
    TSingleInstance instance(0, OB_ENTRY_TEST_CHILD);  // this test program, posing as the child
    ASSERT_TRUE(instance.BecomeFirst());
    EXPECT_FALSE(TSingleInstance(0, OB_ENTRY_TEST_CHILD).BecomeFirst());
    TChildProcess second(OB_ENTRY_TEST_CHILD, {"second", "x"});
    EXPECT_EQ(1, second.Wait());
}

TEST_F(SingleInstanceTest, AFolderOpenToOthersIsRefused)
{
    ::chmod(temp.PathOf("run").c_str(), 0700);
    ::mkdir(temp.PathOf("run/Orbenta").c_str(), 0777);
    ::chmod(temp.PathOf("run/Orbenta").c_str(), 0777);
    EXPECT_THROW(InstanceRuntimeFolder(), Exception);
}

TEST_F(SingleInstanceTest, AClientOfAnotherUserIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "changing the user of a client needs root";
    TSingleInstance instance(0);
    ASSERT_TRUE(instance.BecomeFirst());
    ::chmod(temp.Path().c_str(), 0755);
    ::chmod(temp.PathOf("run").c_str(), 0755);
    ::chmod(temp.PathOf("run/Orbenta").c_str(), 0755);
    ::chmod(instance.SocketPath().c_str(), 0666);
    bool woken = false;
    instance.OnWake = [&] { woken = true; };
    // Everything the child needs is made before the fork: it only makes system calls.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, instance.SocketPath().c_str(), sizeof address.sun_path - 1);
    const pid_t child = ::fork();  // the child only changes its user, talks and exits
    if (child == 0) {
        if (::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        const unsigned char wake[5] = {1, 0, 0, 0, 0};
        ::send(fd, wake, sizeof wake, MSG_NOSIGNAL);
        unsigned char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 1 : 0);  // no answer: refused
    }
    for (int i = 0; i < 20; ++i) {
        ::usleep(50000);
        instance.ProcessClients();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_FALSE(woken);
}

TEST_F(SingleInstanceTest, TheProgramStartsOnAnEmptyHomeWithItsZeroSetUpAndEndsOnSigterm)
{
    UseEmptyHome();
    TChildProcess program(OB_ORBENTA_EXE, {});
    ASSERT_TRUE(program.Started());
    bool ready = false;
    while (!ready) {
        const std::optional<std::string> line = program.ReadLine(std::chrono::seconds(60));
        ASSERT_TRUE(line) << "the program ended or stalled before its main window was ready";
        ready = *line == "Main window ready";
    }
    // Ending the program as a service manager would closes the window and the database.
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.Wait());
    const std::string server = temp.PathOf("data") + "/Orbenta/Server";
    EXPECT_TRUE(FileExists(DefaultDatabaseFile(server)));
    EXPECT_EQ("Ob3Firebird",
              TMemIniFile(server + "/Config/StorageEngine.ini").ReadString("Dbase", "DentistDbType", ""));
}

TEST_F(SingleInstanceTest, AStartThatCannotMakeItsRuntimeFolderEndsWithAnErrorNotAnAbort)
{
    setenv("XDG_RUNTIME_DIR", temp.PathOf("missing").c_str(), 1);
    UseEmptyHome();
    TChildProcess program(OB_ORBENTA_EXE, {});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(1, program.Wait());
}

}  // namespace
}  // namespace orbenta
