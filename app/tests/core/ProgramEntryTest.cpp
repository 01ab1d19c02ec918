// The entry's switches, the single-instance rule between real processes, and the main program
// started on an empty home.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/ProgramEntry.h"
#include "app/core/SingleInstance.h"
#include "app/core/StorageServices.h"
#include "app/images/NewImageStore.h"
#include "app/roles/PasswordDigest.h"
#include "app/roles/UserRoleConfig.h"
#include "app/roles/UserRoleFunctionList.h"
#include "app/tests/core/ProgramLogFollower.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "app/tests/mainwindow/XServerSupport.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObDbIniFile.h"
#include "foundation/settings/StrSerializer.h"
#include "model/fields/PocketIndex.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/fields/ToothUtils.h"
#include "model/storage_api/DbImageRecordHooks.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbTestServer.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/Base64.h"
#include "foundation/util/PatientFolders.h"
#include "installers/db_setup/DbFirebirdParams.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::TChildProcess;
using testing_support::TProgramLogFollower;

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
        if (const char* lock = std::getenv("FIREBIRD_LOCK")) previousLock = lock;
    }
    // The engine's lock folder of this test goes with its temporary folder: later tests of the
    // same process must not be sent there.
    void TearDown() override
    {
        if (previousLock)
            setenv("FIREBIRD_LOCK", previousLock->c_str(), 1);
        else
            unsetenv("FIREBIRD_LOCK");
    }
    std::optional<std::string> previousLock;
    // A picture dropped into the program's direct import folder while the program (started as a
    // user who is not root) shows a patient becomes that patient's image; with ExternalImages the
    // storage configuration names the Firebird backend with external images, and the image lies
    // as a file in the images folder.
    void DropIntoDirectImport(bool ExternalImages);
    static std::string ReadAll(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The real program on an empty home of its own, without a display. Station names the folders
    // of a second workstation ("<station>home", ...; its run-time folder too, which stays set);
    // the first one's have no prefix.
    void UseEmptyHome(const std::string& Station = "")
    {
        setenv("HOME", temp.PathOf(Station + "home").c_str(), 1);
        setenv("XDG_DATA_HOME", temp.PathOf(Station + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", temp.PathOf(Station + "config").c_str(), 1);
        // A cache folder of another test's (or another user's) would refuse the program's caches.
        setenv("XDG_CACHE_HOME", temp.PathOf(Station + "cache").c_str(), 1);
        setenv("ORBENTA_COMMON_DATA", temp.PathOf(Station + "common").c_str(), 1);
        setenv("QT_QPA_PLATFORM", qtPlatform.c_str(), 1);
        if (Station.empty()) return;
        ::mkdir(temp.PathOf(Station + "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", temp.PathOf(Station + "run").c_str(), 1);
    }
    // Where the program shows its windows: no display, or the X server named by DISPLAY ("xcb").
    std::string qtPlatform = "offscreen";
    // The real program on an empty home (UseEmptyHome) as a user who is not root: as SpareUid
    // when the tests run as root, which then owns the home's folders. It starts in a work folder
    // that holds a copy of the default program ini; its error output comes with its output.
    // Wrapper (a program and its arguments) runs the program, as the same user. Station: the
    // folders of another workstation (UseEmptyHome).
    std::unique_ptr<TChildProcess> StartProgram(const std::vector<std::string>& Args, uid_t SpareUid = 65534,
                                                const std::vector<std::string>& Wrapper = {},
                                                const std::string& Station = "")
    {
        UseEmptyHome(Station);
        const std::string work = temp.PathOf(Station + "work");
        std::filesystem::create_directories(work);
        const std::filesystem::path defaults = std::filesystem::path(OB_ORBENTA_EXE).parent_path() / "Orbenta.ini";
        std::error_code ec;
        if (std::filesystem::exists(defaults))
            std::filesystem::copy_file(defaults, work + "/Orbenta.ini", std::filesystem::copy_options::skip_existing,
                                       ec);
        // The embedded engine's lock files in a folder of this run, not in one another user made.
        setenv("FIREBIRD_LOCK", temp.PathOf(Station + "fblock").c_str(), 1);
        const char* const folders[] = {"home", "data", "config", "cache", "common", "work", "run", "fblock"};
        for (const char* folder : folders) std::filesystem::create_directories(temp.PathOf(Station + folder));
        std::vector<std::string> command = Wrapper;
        command.push_back(OB_ORBENTA_EXE);
        if (::geteuid() == 0) {
            ::chmod(temp.Path().c_str(), 0755);
            for (const char* folder : folders) {
                const std::string path = temp.PathOf(Station + folder);
                for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                    ::lchown(entry.path().c_str(), SpareUid, SpareUid);
                ::lchown(path.c_str(), SpareUid, SpareUid);
            }
            const std::vector<std::string> user = AsUser(SpareUid);
            command.insert(command.begin(), user.begin(), user.end());
        }
        command.insert(command.end(), Args.begin(), Args.end());
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(work);
        auto follower =
            std::make_unique<TProgramLogFollower>(TProgramLogFollower::LogFileIn(temp.PathOf(Station + "data")));
        auto program = std::make_unique<TChildProcess>(command.front(),
                                                       std::vector<std::string>(command.begin() + 1, command.end()),
                                                       true);
        std::filesystem::current_path(before);
        logs_[program.get()] = std::move(follower);
        return program;
    }
    // The program's next line of its log file (its trace goes there, not to the terminal).
    std::optional<std::string> NextLine(TChildProcess& Program, std::chrono::milliseconds Timeout)
    {
        return logs_.at(&Program)->ReadLine(Timeout, Program.Pid());
    }
    // Reads log lines into Lines until one holds Text; false when the program ends or stalls first.
    bool ReadUntil(TChildProcess& Program, const std::string& Text, std::vector<std::string>& Lines,
                   std::chrono::seconds Timeout = std::chrono::seconds(60))
    {
        for (;;) {
            const std::optional<std::string> line = NextLine(Program, Timeout);
            if (!line) return false;
            Lines.push_back(*line);
            if (line->find(Text) != std::string::npos) return true;
        }
    }
    // The program's next line on the terminal (its warnings and errors), leaving out the toolkit's
    // notes about its display.
    static std::optional<std::string> NextOutputLine(TChildProcess& Program, std::chrono::milliseconds Timeout)
    {
        for (;;) {
            std::optional<std::string> line = Program.ReadLine(Timeout);
            if (!line || line->find("propagateSizeHints") == std::string::npos) return line;
        }
    }
    // Reads terminal lines into Lines until one holds Text; false when the program ends or stalls.
    static bool ReadOutputUntil(TChildProcess& Program, const std::string& Text, std::vector<std::string>& Lines,
                                std::chrono::seconds Timeout = std::chrono::seconds(60))
    {
        for (;;) {
            const std::optional<std::string> line = NextOutputLine(Program, Timeout);
            if (!line) return false;
            Lines.push_back(*line);
            if (line->find(Text) != std::string::npos) return true;
        }
    }
    static bool Has(const std::vector<std::string>& Lines, const std::string& Line)
    {
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    }
    // The login name the program sees for a user.
    static std::string LoginNameOf(uid_t Uid)
    {
        const passwd* entry = ::getpwuid(Uid);
        return entry != nullptr ? std::string(entry->pw_name) : std::to_string(Uid);
    }
    static uid_t ProgramUid(uid_t SpareUid = 65534) { return ::geteuid() == 0 ? SpareUid : ::geteuid(); }
    // The command's start that runs a program as the user, when the tests run as root.
    static std::vector<std::string> AsUser(uid_t Uid)
    {
        const std::string id = std::to_string(Uid);
        return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    // Whether the program has ended (it is left for Wait) within Timeout.
    static bool EndsWithin(const TChildProcess& Program, std::chrono::seconds Timeout)
    {
        const auto end = std::chrono::steady_clock::now() + Timeout;
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream stat("/proc/" + std::to_string(Program.Pid()) + "/stat");
            std::string pid, name, state;
            if (!(stat >> pid >> name >> state) || state == "Z") return true;
            ::usleep(20000);
        }
        return false;
    }

    testing_support::TTempFolder temp{"single-instance"};
    // The log file of each program StartProgram started, followed from before its start.
    std::map<const TChildProcess*, std::unique_ptr<TProgramLogFollower>> logs_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverItsWholeCommandLineAndEnds)
{
    const std::string received = temp.PathOf("received");
    TChildProcess first(OB_ENTRY_TEST_CHILD, {"first", "0", received});
    ASSERT_EQ(std::optional<std::string>("ready"), first.ReadLine());

    // Another instance number starts on its own.
    TChildProcess other(OB_ENTRY_TEST_CHILD, {"second", "-pid:3"});
    EXPECT_EQ(3, other.Wait());

    // Beyond what a quoted one-line hand-over could carry: quotes and blanks inside one argument
    // (which would split into further switches there) and a command line far over 255 characters.
    const std::string longArg(400, 'L');
    const std::vector<std::string> args{"x", "y z", "say \"hi\" -link:evil /nntimport", "\"\"", longArg};
    std::vector<std::string> secondArgs{"second"};
    secondArgs.insert(secondArgs.end(), args.begin(), args.end());
    TChildProcess second(OB_ENTRY_TEST_CHILD, secondArgs);
    EXPECT_EQ(0, second.Wait());
    EXPECT_EQ(0, first.Wait());
    std::string expected = "1\n";
    for (const std::string& arg : args) expected += std::to_string(arg.size()) + ":" + arg + "\n";
    EXPECT_EQ(expected, ReadAll(received));
}

// The argument vector as it travels: what is encoded decodes to the same arguments; a body whose
// count or lengths claim more than it holds, or that holds more, is refused whole.
TEST(ProgramEntryTest, HandedOverArgumentsDecodeExactlyOrNotAtAll)
{
    const std::vector<std::vector<std::string>> vectors = {
        {}, {""}, {"a", "", "b c"}, {std::string("zero\0inside", 11), "\"quoted\""}, {std::string(70000, 'q')}};
    for (const auto& arguments : vectors) {
        std::vector<std::string> decoded{"stale"};
        EXPECT_TRUE(DecodeHandOverArguments(EncodeHandOverArguments(arguments), decoded));
        EXPECT_EQ(arguments, decoded);
    }
    const std::string one = EncodeHandOverArguments({"abc"});
    struct Case {
        std::string body;
        const char* why;
    };
    const Case bad[] = {
        {"", "no count"},
        {one.substr(0, 3), "short count"},
        {one.substr(0, one.size() - 1), "argument cut short"},
        {one + "x", "bytes left over"},
        {std::string("\xff\xff\xff\x7f", 4), "count beyond the body"},
        {std::string("\x01\0\0\0\xff\xff\xff\xff", 8), "length beyond the body"},
    };
    for (const Case& c : bad) {
        std::vector<std::string> decoded{"stale"};
        EXPECT_FALSE(DecodeHandOverArguments(c.body, decoded)) << c.why;
        EXPECT_TRUE(decoded.empty()) << c.why;
    }
}

// A link command's reply as its sender reads it: what was encoded, image bytes included, or
// nothing of a body whose lengths do not fit it exactly.
TEST(ProgramEntryTest, LinkRepliesDecodeExactlyOrNotAtAll)
{
    const TLinkReply sent{true, -7, "Getimage: no", 90001, std::string("\xff\xd8\0\xff", 4)};
    const std::string body = EncodeLinkReply(sent);
    TLinkReply read;
    ASSERT_TRUE(DecodeLinkReply(body, read));
    EXPECT_TRUE(read.Handled);
    EXPECT_EQ(-7, read.Result);
    EXPECT_EQ("Getimage: no", read.Answer);
    EXPECT_EQ(90001u, read.ImageTag);
    EXPECT_EQ(sent.Image, read.Image);
    ASSERT_TRUE(DecodeLinkReply(EncodeLinkReply(TLinkReply{}), read));
    EXPECT_FALSE(read.Handled);
    EXPECT_TRUE(read.Image.empty());
    const std::string bad[] = {"", body.substr(0, body.size() - 1), body + "x", "\x02" + body.substr(1),
                               body.substr(0, 5) + std::string("\xff\xff\xff\x7f", 4) + body.substr(9)};
    for (const std::string& b : bad) {
        TLinkReply kept{true, 5, "kept", 1, "x"};
        EXPECT_FALSE(DecodeLinkReply(b, kept)) << b.size();
        EXPECT_EQ("kept", kept.Answer);
    }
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

// Other programs' copied data and remote-control commands reach the instance as they were sent
// (a kind beyond 32 bits, data after a zero byte, the item ID and control value apart); a body
// of the wrong size is refused without reaching the instance.
TEST_F(SingleInstanceTest, CopiedDataAndRemoteCommandsReachTheInstanceAsSent)
{
    TSingleInstance instance(4);
    ASSERT_TRUE(instance.BecomeFirst());
    std::vector<std::string> received;
    instance.OnCopyData = [&](uint64_t Kind, std::string Data) {
        received.push_back("data " + std::to_string(Kind) + " " + Data);
    };
    instance.OnRemoteCommand = [&](uint16_t ItemId, uint16_t ControlValue) {
        received.push_back("command " + std::to_string(ItemId) + " " + std::to_string(ControlValue));
    };
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) {
            pollfd fd{instance.Handle(), POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0) instance.ProcessClients();
        }
    });
    // One message on a connection of its own; the answer byte, or -1 without one.
    const auto exchange = [&](const std::string& Bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, instance.SocketPath().c_str(), sizeof address.sun_path - 1);
        unsigned char answer = 0;
        const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                              ::send(fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL) == ssize_t(Bytes.size()) &&
                              ::recv(fd, &answer, 1, 0) == 1;
        ::close(fd);
        return answered ? int(answer) : -1;
    };
    EXPECT_TRUE(SendRemoteCommand(4, 9006, 2));
    EXPECT_TRUE(SendCopyData(4, 0x1234567890abULL, std::string("openpat|K12\0rest", 16)));
    EXPECT_EQ(0, exchange(std::string("\x05\x03\x00\x00\x00" "abc", 8)));
    EXPECT_EQ(0, exchange(std::string("\x05\x05\x00\x00\x00" "abcde", 10)));
    EXPECT_EQ(0, exchange(std::string("\x04\x07\x00\x00\x00" "1234567", 12)));
    EXPECT_EQ(1, exchange(std::string("\x04\x08\x00\x00\x00" "\x90\x5f\x01\x00\x00\x00\x00\x00", 13)));
    EXPECT_FALSE(SendRemoteCommand(5, 9006, 0)) << "no instance of that number runs";
    stop = true;
    server.join();
    const std::vector<std::string> expected = {"command 9006 2", "data 20015998341291 " + std::string("openpat|K12\0rest", 16),
                                               "data 90000 "};
    EXPECT_EQ(expected, received);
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
    TProgramLogFollower log(TProgramLogFollower::LogFileIn(temp.PathOf("data")));
    TChildProcess program(OB_ORBENTA_EXE, {});
    ASSERT_TRUE(program.Started());
    bool ready = false;
    while (!ready) {
        const std::optional<std::string> line = log.ReadLine(std::chrono::seconds(60), program.Pid());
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

// A first start asks for the practice's clinic; a program ended while that dialog is open ends as
// asked, without calling the dialog's closing a fatal error of the database.
TEST_F(SingleInstanceTest, AProgramEndedWhileItAsksForTheFirstClinicReportsNoFatalError)
{
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "The database has no clinic: asking for the first one", lines))
        << (lines.empty() ? "" : lines.back());
    ::kill(program->Pid(), SIGTERM);
    ASSERT_TRUE(EndsWithin(*program, std::chrono::seconds(20))) << "the process stayed";
    EXPECT_EQ(0, program->Wait());
    std::vector<std::string> output;
    while (const std::optional<std::string> line = NextOutputLine(*program, std::chrono::seconds(1)))
        output.push_back(*line);
    for (const std::string& line : output) EXPECT_EQ(std::string::npos, line.find("Fatal error")) << line;
}

// The box with the reason stays until it is answered, or until the program is asked to end.
TEST_F(SingleInstanceTest, AStartThatCannotMakeItsRuntimeFolderEndsWithAnErrorNotAnAbort)
{
    setenv("XDG_RUNTIME_DIR", temp.PathOf("missing").c_str(), 1);
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadOutputUntil(*program, "Cannot create the folder", lines));
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(1, program->Wait());
}

// The user's settings that an older version kept under "Halvernix" are where the program's other
// folders are after its first start, and nothing stays at the old place.
TEST_F(SingleInstanceTest, AStartMovesTheSettingsFolderOfAnOlderVersionUnderOrbenta)
{
    const std::string old = temp.PathOf("data") + "/Halvernix/Orbenta/O3";
    std::filesystem::create_directories(old);
    testing_support::WriteWholeFile(old + "/kept.ini", "[Options]\r\nKept=1\r\n");
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << (lines.empty() ? "" : lines.back());
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
    EXPECT_EQ("[Options]\r\nKept=1\r\n", ReadAll(temp.PathOf("data") + "/Orbenta/O3/kept.ini"));
    EXPECT_FALSE(std::filesystem::exists(temp.PathOf("data") + "/Halvernix"));
}

// Mail, the web services, the directory, sound, the network cameras' event channel and picture
// adjustments, scanners, cameras, video devices, joysticks, device folders, letters, SQL Server,
// TIFF files, the settings' XML form and the image codecs (JPEG 2000, HD Photo, lossless JPEG
// transforms, Exif) load their libraries where they are first used: a start to the ready main
// window maps none of them (each brings libraries of its own).
TEST_F(SingleInstanceTest, TheMainWindowIsReadyWithoutTheLibrariesOfFeaturesUsedLater)
{
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << (lines.empty() ? "" : lines.back());
    const std::string maps = ReadAll("/proc/" + std::to_string(program->Pid()) + "/maps");
    EXPECT_NE(std::string::npos, maps.find("/libQt6Widgets.so")) << "the process's mappings were not read";
    for (const char* library : {"/libcurl.so", "/libldap", "/libgmime", "/libgnutls.so", "/libQt6Multimedia.so",
                                "/libsane.so", "/libusb-1.0.so", "/libgphoto2.so", "/libgphoto2_port.so", "/libv4l2.so",
                                "/libv4lconvert.so", "/libevdev.so", "/libgio-2.0.so", "/libzip.so", "/libodbc.so",
                                "/libexif.so", "/libQt6Network.so", "/libQt6WebSockets.so", "/libopenjp2.so",
                                "/libjxrglue.so", "/libjpegxr.so", "/libturbojpeg.so", "/libtiff.so", "/libLerc.so",
                                "/libjbig.so", "/libgobject-2.0.so", "/libopencv_core.so",
                                "/libopencv_imgproc.so", "/libtbb.so", "/liblapack.so", "/libxml2.so"})
        EXPECT_EQ(std::string::npos, maps.find(library)) << library;
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// The first instance serves its channel from its event loop: the second start wakes it, hands
// over its command line and ends at once with 0.
TEST_F(SingleInstanceTest, ASecondStartOfTheProgramWakesTheFirstAndHandsItsCommandLineOver)
{
    const std::unique_ptr<TChildProcess> first = StartProgram({});
    ASSERT_TRUE(first->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*first, "Main window ready", lines)) << (lines.empty() ? "" : lines.back());
    // The default workplace name "%USERNAME%@%COMPUTERNAME%" names the login and the host.
    EXPECT_TRUE(Has(lines, "Workplace name: " + LoginNameOf(ProgramUid()) + "@" + SystemComputerName()));

    // Far beyond 255 characters, with quotes and blanks inside one argument: it arrives whole.
    const std::string quoted = "say \"hi\" -link:a " + std::string(300, 'q');
    const std::unique_ptr<TChildProcess> second = StartProgram({"x", "y z", quoted});
    EXPECT_EQ(0, second->Wait());
    ASSERT_TRUE(ReadUntil(*first, "wm_checksetimport received: ", lines, std::chrono::seconds(10)));
    EXPECT_EQ("wm_checksetimport received: \"\"x\" \"y z\" \"" + quoted + "\"\"", lines.back());
    EXPECT_TRUE(Has(lines, "wm_wakeup received"));

    ::kill(first->Pid(), SIGTERM);
    EXPECT_EQ(0, first->Wait());
    // The terminal got no trace, only errors and warnings (and the toolkit's notes): the trace
    // went to the user's own log file, with time, area and level.
    std::vector<std::string> output;
    while (const std::optional<std::string> line = NextOutputLine(*first, std::chrono::seconds(1)))
        output.push_back(*line);
    EXPECT_FALSE(Has(output, "Main window ready"));
    for (const std::string& line : output)
        EXPECT_TRUE(line.starts_with("Error: ") || line.starts_with("Warning: ") ||
                    line.starts_with("This plugin does not support"))
            << line;
    const std::string log = TProgramLogFollower::LogFileIn(temp.PathOf("data"));
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(log).permissions() & std::filesystem::perms::all);
    const std::regex ready(R"(\d\d:\d\d:\d\d\.\d{3} \[\d+\] Util info: Main window ready\n)");
    EXPECT_TRUE(std::regex_search(ReadAll(log), ready));
}

// An error box of the start-up holds the start until it is answered; SIGTERM closes it and ends
// the program, which then never shows its main window.
TEST_F(SingleInstanceTest, AStartUpErrorShowsInABoxThatSigtermEnds)
{
    const std::unique_ptr<TChildProcess> program = StartProgram({"-pid:x"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadOutputUntil(*program, "Invalid command line option: -pid:x", lines));
    // The box waits: nothing more happens, the program runs on.
    EXPECT_EQ(std::nullopt, NextOutputLine(*program, std::chrono::milliseconds(1500)));
    EXPECT_EQ(0, ::kill(program->Pid(), 0));
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
    while (const std::optional<std::string> line = NextLine(*program, std::chrono::seconds(1))) lines.push_back(*line);
    EXPECT_FALSE(Has(lines, "Main window ready"));
}

// A box of the main window's start-up (here: the database cannot be opened) holds the window's
// start; SIGTERM closes the box, then the window, and the program ends.
TEST_F(SingleInstanceTest, SigtermEndsTheProgramWhileAnErrorBoxOfTheWindowsStartUpIsOpen)
{
    const std::string config = temp.PathOf("data") + "/Orbenta/Server/Config";
    std::filesystem::create_directories(config);
    testing_support::WriteWholeFile(config + "/StorageEngine.ini", "[Dbase]\r\nDentistDbType=Paradox\r\n");
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadOutputUntil(*program, "Unknown database type 'Paradox'", lines));
    EXPECT_EQ(std::nullopt, NextOutputLine(*program, std::chrono::milliseconds(1000)));  // the box waits
    ::kill(program->Pid(), SIGTERM);
    ASSERT_TRUE(EndsWithin(*program, std::chrono::seconds(20))) << "the process stayed";
    EXPECT_EQ(0, program->Wait());
    while (const std::optional<std::string> line = NextLine(*program, std::chrono::seconds(1))) lines.push_back(*line);
    EXPECT_TRUE(Has(lines, "MainFormClose"));
}

// A SQL Server that accepts the connection and never answers: the program does not wait on it
// for the system's TCP time-outs; within the configured connection time-out it shows why the
// database cannot be opened.
TEST_F(SingleInstanceTest, ASilentSqlServerGivesTheStartAnErrorWithinTheConnectionTimeOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_LE(0, listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(listener, 8));
    socklen_t length = sizeof address;
    ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
    const std::string config = temp.PathOf("data") + "/Orbenta/Server/Config";
    std::filesystem::create_directories(config);
    testing_support::WriteWholeFile(config + "/StorageEngine.ini",
                                    "[Dbase]\r\nDentistDbType=Ob3DbSqlServer\r\n[SqlServerDac]\r\nDataSource=127.0.0.1\r\n"
                                    "Port=" + std::to_string(ntohs(address.sin_port)) +
                                        "\r\nInitialCatalog=Orbenta\r\nAuthentication=0\r\nUserName=clinic\r\n"
                                        "Encrypt=0\r\nConnectionTimeout=3\r\n");
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadOutputUntil(*program, "Error connectting to SQL server DB", lines, std::chrono::seconds(30)))
        << (lines.empty() ? "" : lines.back());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ::kill(program->Pid(), SIGTERM);
    ASSERT_TRUE(EndsWithin(*program, std::chrono::seconds(20))) << "the process stayed";
    program->Wait();
    ::close(listener);
}

// An instance that still starts already counts as live: a starting program that ends hanging
// instances (TerminateHangingOrbenta) leaves it alone.
TEST_F(SingleInstanceTest, AnInstanceThatStillStartsIsNotTakenForHanging)
{
    // A user of its own, so that no other test's instance counts as a sibling here.
    constexpr uid_t spareUid = 65533;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, spareUid);
    ASSERT_TRUE(program->Started());
    // Its first log line: the start-up has only just begun. It is held there while it is looked at.
    ASSERT_TRUE(NextLine(*program, std::chrono::seconds(30)));
    ASSERT_EQ(0, ::kill(program->Pid(), SIGSTOP));
    std::vector<std::string> command{OB_ENTRY_TEST_CHILD, "endhanging", OB_ORBENTA_EXE};
    if (::geteuid() == 0) {
        const std::string id = std::to_string(spareUid);
        command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    TChildProcess ender(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    EXPECT_EQ(std::optional<std::string>("0"), ender.ReadLine(std::chrono::seconds(30)));
    EXPECT_EQ(0, ender.Wait());
    int status = 0;
    EXPECT_EQ(0, ::waitpid(program->Pid(), &status, WNOHANG)) << "the starting instance was ended";
    ::kill(program->Pid(), SIGCONT);
}


// A practice's data for the program's own user: a first start on an empty home makes the
// database (and waits in its clinic dialog, where it is ended); then a clinic and patients K12
// with two images and K13 with one are stored as the program stores them.
// The address sanitizer's options of this process without its leak pass at exit, which can fault
// on modules a started program loaded at run time and turn its exit code to 1.
std::string AsanOptionsWithoutLeakPass()
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return (sanitizer != nullptr ? std::string(sanitizer) + ":" : std::string()) + "detect_leaks=0";
}

class StartedProgramTest : public SingleInstanceTest {
protected:
    // Clinic 1 with Anna Berg (K12, patient 5, AnnasImages images) and Bo Dahl (K13, patient 6,
    // one image).
    void SeedPractice(int AnnasImages = 2)
    {
        {
            const std::unique_ptr<TChildProcess> first = StartProgram({});
            ASSERT_TRUE(first->Started());
            std::vector<std::string> lines;
            ASSERT_TRUE(ReadUntil(*first, "Main window ready", lines)) << (lines.empty() ? "" : lines.back());
            // The clinic dialog waits for the user: no clinic is gone to.
            while (const std::optional<std::string> line = NextLine(*first, std::chrono::milliseconds(1500)))
                lines.push_back(*line);
            for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("GotoDentist")) << line;
            ::kill(first->Pid(), SIGTERM);
            EXPECT_EQ(0, first->Wait());
        }
        const std::string database = DefaultDatabaseFile(temp.PathOf("data") + "/Orbenta/Server");
        ASSERT_TRUE(FileExists(database));

        // This process's engine keeps its lock files apart from the program's, in a folder for
        // the whole run: the engine reads it once.
        static const testing_support::TTempFolder seedLocks{"fblock-seed"};
        setenv("FIREBIRD_LOCK", seedLocks.Path().c_str(), 1);
        EXPECT_EQ("", fbtest::IsqlExecute(database, "insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main');"
                                                    "insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, FIRST_NAME, "
                                                    "LAST_NAME) values (5, 1, 'K12', 'Anna', 'Berg');"
                                                    "insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, FIRST_NAME, "
                                                    "LAST_NAME) values (6, 1, 'K13', 'Bo', 'Dahl');"));
        {
            testing_support::ActivateEnglishGlobTexts();
            CreateToothUtilsGlb(*GlobalLangManager);
            InstallStorageServices();
            TObDbConnectionFactoryList factories("Ob3DB factory list", GlobalLangManager.get());
            RegisterDbConnectionFactories(factories, dbbFirebird);
            TMemStorage configuration;
            configuration.WriteString("FirebirdDb", "DbFilename", database);
            configuration.WriteString("FirebirdDb", "User", "SYSDBA");
            TObDbController controller(&factories.Dependencies());
            controller.Wait = [](std::chrono::milliseconds) {};
            controller.CheckDbProperties(CreateDbConnection(factories, "Ob3Firebird", configuration));
            controller.SetFilesRoot(temp.PathOf("data"));
            controller.SetActive(true);
            const std::pair<const char*, int> images[] = {{"5", AnnasImages}, {"6", 1}};
            for (const auto& [id, count] : images) {
                TPatientData patient;
                patient.DentistID = 1;
                patient.PatientID = id;
                patient.PatientSrcID = std::string(id) == "5" ? "K12" : "K13";
                imagetest::TRecordingHost host(controller, patient);
                for (int i = 0; i < count; ++i) {
                    HGLOBAL dib = imagetest::GrayDib(40 + i * 8, 30);
                    ASSERT_TRUE(InsertPhotoFromDib(host, dib, StoredFormatDib2, PocketIndexNotComputed, 0, "", ""));
                }
                patient.Photos.Clear();
            }
            controller.SetActive(false);
            FreeToothUtilsGlb();
            SetDbBackendClasses(dbbFirebird, {});
            GlobalLangManager->SetActive(false);
        }
        if (::geteuid() == 0) ::chown(database.c_str(), 65534, 65534);
        setenv("FIREBIRD_LOCK", temp.PathOf("fblock").c_str(), 1);
    }
    // A practice program's link file for the patient, readable by the program's user.
    std::string LinkFile(const std::string& Name, const std::string& PatientLink, const std::string& Image)
    {
        const std::string file = temp.WriteFile("work/" + Name, "XX=openpat\r\nPN=" + PatientLink + "\r\nPI=" + Image + "\r\n");
        if (::geteuid() == 0) ::chown(file.c_str(), 65534, 65534);
        return file;
    }
    static std::string Joined(const std::vector<std::string>& Lines)
    {
        std::string all;
        for (const std::string& line : Lines) all += line + "\n";
        return all;
    }
    struct TSetting {
        std::string Section;
        std::string Key;
        std::string Value;
    };
    // The program ini of a workstation (UseEmptyHome's Station) as its administrator leaves it: the
    // installation's default with these settings.
    void WriteProgramIni(const std::string& Station, const std::vector<TSetting>& Settings)
    {
        const std::string folder = temp.PathOf(Station + "config/Orbenta");
        std::filesystem::create_directories(folder);
        const std::filesystem::path defaults = std::filesystem::path(OB_ORBENTA_EXE).parent_path() / "Orbenta.ini";
        std::filesystem::copy_file(defaults, folder + "/Orbenta.ini", std::filesystem::copy_options::overwrite_existing);
        TMemIniFile ini(folder + "/Orbenta.ini");
        for (const TSetting& setting : Settings) ini.WriteString(setting.Section, setting.Key, setting.Value);
        ini.UpdateFile();
    }
    // Stores the practice's user roles (the defaults as Adjust changes them) and, when given, the
    // digest of the unlock password, as the role dialogs store them.
    void StoreRoleConfiguration(const std::function<void(TRoleConfiguration&)>& Adjust,
                                const std::string& PasswordDigest = {})
    {
        WithPracticeDatabase([&](TObDbController& Controller) {
            TRoleFunctionList functions;
            TRoleConfiguration roles;
            roles.ResetDefaults(functions);
            Adjust(roles);
            TStrSerializerTo serializer;
            roles.Save(serializer);
            const IntfPtr<IO3DbSettingsConnection> source = Controller.GetInterface<IO3DbSettingsConnection>();
            ASSERT_TRUE(source);
            TObDbIniFile ini(source, "UserRolesConfig", GROUP_AD, SettingsGroupScope(GROUP_AD), false);
            ini.WriteString("UserRolesConfig", "RoleSettings", EncodeBase64(serializer.Text));
            if (!PasswordDigest.empty()) ini.WriteString("UserRolesConfig", "PasswordMD5", PasswordDigest);
            ini.UpdateFile();
        });
    }
    // Work on the practice's database with this process's engine, before the program starts.
    void WithPracticeDatabase(const std::function<void(TObDbController&)>& Work)
    {
        const std::string database = DefaultDatabaseFile(temp.PathOf("data") + "/Orbenta/Server");
        static const testing_support::TTempFolder seedLocks{"fblock-settings"};
        setenv("FIREBIRD_LOCK", seedLocks.Path().c_str(), 1);
        testing_support::ActivateEnglishGlobTexts();
        InstallStorageServices();
        TObDbConnectionFactoryList factories("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(factories, dbbFirebird);
        TMemStorage configuration;
        configuration.WriteString("FirebirdDb", "DbFilename", database);
        configuration.WriteString("FirebirdDb", "User", "SYSDBA");
        {
            std::unique_ptr<TDbConnection> connection = CreateDbConnection(factories, "Ob3Firebird", configuration);
            // Settings kept per user are those of the user the program runs as.
            auto* firebird = dynamic_cast<TOb3FirebirdBaseConnection*>(connection.get());
            ASSERT_NE(nullptr, firebird);
            TSettingsScope scope = firebird->SettingsScope();
            scope.UserName = LoginNameOf(ProgramUid());
            firebird->SetSettingsScope(scope);
            TObDbController controller(&factories.Dependencies());
            controller.Wait = [](std::chrono::milliseconds) {};
            controller.CheckDbProperties(std::move(connection));
            controller.SetActive(true);
            Work(controller);
            controller.SetActive(false);
        }
        SetDbBackendClasses(dbbFirebird, {});
        GlobalLangManager->SetActive(false);
        if (::geteuid() == 0) ::chown(database.c_str(), 65534, 65534);
        setenv("FIREBIRD_LOCK", temp.PathOf("fblock").c_str(), 1);
    }
    // Settings of this computer as the database keeps them (settings group 15).
    void StoreComputerSettings(const std::vector<TSetting>& Settings)
    {
        WithPracticeDatabase([&](TObDbController& Controller) {
            const IntfPtr<IO3DbSettingsConnection> source = Controller.GetInterface<IO3DbSettingsConnection>();
            ASSERT_TRUE(source);
            TObDbIniFile computer(source, "obini", GROUP_OBINI_DEFCOMPUTER, SettingsGroupScope(GROUP_OBINI_DEFCOMPUTER),
                                  false);
            for (const TSetting& setting : Settings) computer.WriteString(setting.Section, setting.Key, setting.Value);
            computer.UpdateFile();
        });
    }
    // The practice with five gray images of Anna (v1 to v5, 40 to 72 pixels wide and 30 high), each
    // with its tooth codes and a created time a year after the one before: "36" (2021), "136",
    // "35 36", "36 46" and "36" (2025-05-05 12:30).
    void SeedToothImages()
    {
        SeedPractice(5);
        if (HasFatalFailure()) return;
        const char* codes[] = {"36", "136", "35 36", "36 46", "36"};
        const char* created[] = {"2021-01-01 08:00:00", "2022-02-02 09:00:00", "2023-03-03 10:00:00",
                                 "2024-04-04 11:00:00", "2025-05-05 12:30:00"};
        std::string sql;
        for (int i = 0; i < 5; ++i)
            sql += std::string("update IMAGE set TOOTHCODES = '") + codes[i] + "', CREATEDTIME = '" + created[i] +
                   "' where PATIENTID = 5 and VNUMBER = " + std::to_string(i + 1) + ";";
        ASSERT_EQ("", PracticeSql(sql));
        ASSERT_EQ(5u, PracticeRows("select VNUMBER from IMAGE where PATIENTID = 5 and TOOTHCODES <> '';").size());
    }
    // Statements and queries on the practice's database with isql-fb, while the program is not
    // running (its engine keeps its lock files apart).
    std::string PracticeSql(const std::string& Statements)
    {
        const TIsqlLocks locks(*this);
        return fbtest::IsqlExecute(PracticeDatabase(), Statements);
    }
    std::vector<std::string> PracticeRows(const std::string& Select)
    {
        const TIsqlLocks locks(*this);
        return fbtest::IsqlRows(PracticeDatabase(), Select);
    }
    std::string PracticeDatabase() { return DefaultDatabaseFile(temp.PathOf("data") + "/Orbenta/Server"); }
    struct TIsqlLocks {
        explicit TIsqlLocks(StartedProgramTest& Test) : test(Test)
        {
            static const testing_support::TTempFolder isqlLocks{"fblock-isql"};
            setenv("FIREBIRD_LOCK", isqlLocks.Path().c_str(), 1);
        }
        ~TIsqlLocks() { setenv("FIREBIRD_LOCK", test.temp.PathOf("fblock").c_str(), 1); }
        StartedProgramTest& test;
    };
    // A folder the program's user may write, as one the practice's workstations share.
    std::string SharedFolder(const std::string& Name)
    {
        const std::string folder = temp.PathOf(Name);
        std::filesystem::create_directories(folder);
        if (::geteuid() == 0) ::chown(folder.c_str(), 65534, 65534);
        return folder;
    }
};

// A practice program's link file on the command line opens the patient, whose thumbnails the
// window loads; a second start with another link file hands it to the running program, which
// opens that patient, and ends.
TEST_F(StartedProgramTest, LinkFilesOfTheCommandLineAndOfASecondStartOpenTheirPatients)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({"-link:" + LinkFile("patinfo.txt", "K12", "v1")});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    // The general log shows the patient's images as the window lists them.
    ASSERT_TRUE(ReadUntil(*program, "PhotolistLB Clear Done.", lines, std::chrono::seconds(30))) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Main window ready"));
    EXPECT_TRUE(Has(lines, "Adding PhotoData to DbPhotoItems v1."));
    EXPECT_TRUE(Has(lines, "Adding PhotoData to DbPhotoItems v2."));

    lines.clear();
    const std::string second = LinkFile("patient K13.txt", "K13", "v1");
    const std::unique_ptr<TChildProcess> other = StartProgram({"-LINK:" + second});
    EXPECT_EQ(0, other->Wait());
    ASSERT_TRUE(ReadUntil(*program, "PhotolistLB Clear Done.", lines, std::chrono::seconds(30))) << Joined(lines);
    EXPECT_TRUE(Has(lines, "wm_checksetimport received: \"\"-LINK:" + second + "\"\"")) << Joined(lines);
    // K12's two images leave the list; K13's one comes.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "Deleting PhotoLB-item")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Adding PhotoData to DbPhotoItems v1.")) << Joined(lines);
    EXPECT_FALSE(Has(lines, "Adding PhotoData to DbPhotoItems v2.")) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// A practice program's parameter file that names no command opens (or stores) the patient it
// describes, as a newpat command; one that another user put in place is not obeyed.
TEST_F(StartedProgramTest, AParameterFileWithoutACommandOpensItsPatientAndOneOfAnotherUserIsRefused)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::string file = temp.WriteFile("work/patinfo.txt", "PN=K12\r\nFN=Anna\r\nLN=Berg\r\n");
    if (::geteuid() == 0) ::chown(file.c_str(), 65534, 65534);
    const std::unique_ptr<TChildProcess> program = StartProgram({"-link:" + file});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "PhotolistLB Clear Done.", lines, std::chrono::seconds(30))) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Adding PhotoData to DbPhotoItems v1.")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Adding PhotoData to DbPhotoItems v2.")) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());

    if (::geteuid() != 0) return;
    // Another user's file for K13, in a folder the program's user may read: the program starts
    // and opens nobody.
    std::filesystem::create_directories(temp.PathOf("other"));
    ::chmod(temp.PathOf("other").c_str(), 0755);
    const std::string foreign = temp.WriteFile("other/patinfo.txt", "PN=K13\r\n");
    ASSERT_EQ(0, ::chown(foreign.c_str(), 65533, 65533));
    ASSERT_EQ(0, ::chmod(foreign.c_str(), 0644));
    const std::unique_ptr<TChildProcess> refused = StartProgram({"-link:" + foreign});
    lines.clear();
    ASSERT_TRUE(ReadUntil(*refused, "Main window ready", lines)) << Joined(lines);
    while (const std::optional<std::string> line = NextLine(*refused, std::chrono::milliseconds(3000))) lines.push_back(*line);
    EXPECT_FALSE(Has(lines, "Adding PhotoData to DbPhotoItems v1.")) << Joined(lines);
    ::kill(refused->Pid(), SIGTERM);
    EXPECT_EQ(0, refused->Wait());
}

// The synchronisation file where the practice's workstations share it: the program writes it at
// the name its own program ini gives, never at one the database's rows give (any user of the
// database may write those), and a link that another user planted at that name, to this user's
// shell start-up file, is replaced and not followed.
TEST_F(StartedProgramTest, TheSynchronizationFileGoesWhereTheProgramIniSaysAndALinkThereIsNotFollowed)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::string profile = temp.WriteFile("home/.bashrc", "echo hello\n");
    const std::string byDatabase = temp.PathOf("home/.profile");
    StoreComputerSettings({{"Settings", "EnableSynchWrite", "1"},
                           {"Settings", "SynchAutomaticWrite", "1"},
                           {"Settings", "SynchFilepathWrite", byDatabase}});
    if (HasFatalFailure()) return;
    const std::string shared = SharedFolder("shared");
    const std::string syncFile = shared + "/syncfile.txt";
    std::filesystem::create_symlink(profile, syncFile);
    // Planted by another user of the machine.
    if (::geteuid() == 0) ::lchown(syncFile.c_str(), 65533, 65533);
    WriteProgramIni("", {{"Settings", "EnableSynchWrite", "1"},
                         {"Settings", "SynchAutomaticWrite", "1"},
                         {"Settings", "SynchFilepathWrite", syncFile}});
    const std::unique_ptr<TChildProcess> program = StartProgram({"-link:" + LinkFile("patinfo.txt", "K12", "v1")});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "PhotolistLB Clear Done.", lines, std::chrono::seconds(30))) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());

    EXPECT_EQ("echo hello\n", ReadAll(profile));
    EXPECT_FALSE(std::filesystem::exists(byDatabase));
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(syncFile))) << Joined(lines);
    EXPECT_EQ("%OBCMD%=newpat|50~1|100~K12|101~Anna|102~Berg\r\n", ReadAll(syncFile));
    struct stat info {};
    ASSERT_EQ(0, ::lstat(syncFile.c_str(), &info));
    EXPECT_EQ(ProgramUid(), info.st_uid);
}

// Two workstations on one database server: the master opens the patient that a practice
// program's parameter file names and writes the synchronisation file; the slave, polling that
// file, shows the same patient with its images.
TEST_F(StartedProgramTest, TheSlaveWorkstationShowsThePatientTheMasterOpened)
{
    if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
    SeedPractice();
    if (HasFatalFailure()) return;
    // From here on only the server opens the database; both workstations reach it through the
    // storage configuration of the shared server folder.
    fbtest::TFbTestServer server;
    server.Start();
    const std::string serverFolder = temp.PathOf("data") + "/Orbenta/Server";
    {
        TMemIniFile engine(serverFolder + "/Config/StorageEngine.ini");
        engine.WriteString("FirebirdDb", "Server", server.Server());
        engine.WriteString("FirebirdDb", "PasswordEnc", EncryptStoredDbPassword(server.Password()));
        engine.UpdateFile();
    }
    // The workstations' user keeps the storage settings as the program made them: a file written
    // as root is root's, whoever had the one it replaced.
    if (::geteuid() == 0) {
        ASSERT_EQ(0, ::chown((serverFolder + "/Config/StorageEngine.ini").c_str(), ProgramUid(), ProgramUid()));
    }
    const std::string syncFile = SharedFolder("shared") + "/syncfile.txt";
    WriteProgramIni("slave-", {{"Dbase", "DbServerFolder", serverFolder},
                               {"Settings", "EnableSynchRead", "1"},
                               {"Settings", "SynchFilepathRead", syncFile}});
    WriteProgramIni("", {{"Settings", "EnableSynchWrite", "1"},
                         {"Settings", "SynchAutomaticWrite", "1"},
                         {"Settings", "SynchFilepathWrite", syncFile}});

    const std::unique_ptr<TChildProcess> slave = StartProgram({}, 65534, {}, "slave-");
    ASSERT_TRUE(slave->Started());
    std::vector<std::string> slaveLines;
    ASSERT_TRUE(ReadUntil(*slave, "Main window ready", slaveLines)) << Joined(slaveLines);
    setenv("XDG_RUNTIME_DIR", temp.PathOf("run").c_str(), 1);
    const std::string file = temp.WriteFile("work/patinfo.txt", "PN=K12\r\n");
    if (::geteuid() == 0) ::chown(file.c_str(), 65534, 65534);
    const std::unique_ptr<TChildProcess> master = StartProgram({"-link:" + file});
    ASSERT_TRUE(master->Started());
    std::vector<std::string> masterLines;
    ASSERT_TRUE(ReadUntil(*master, "PhotolistLB Clear Done.", masterLines, std::chrono::seconds(30)))
        << Joined(masterLines);
    EXPECT_TRUE(Has(masterLines, "Adding PhotoData to DbPhotoItems v2.")) << Joined(masterLines);

    slaveLines.clear();
    ASSERT_TRUE(ReadUntil(*slave, "PhotolistLB Clear Done.", slaveLines, std::chrono::seconds(30)))
        << Joined(slaveLines);
    EXPECT_TRUE(Has(slaveLines, "Adding PhotoData to DbPhotoItems v1.")) << Joined(slaveLines);
    EXPECT_TRUE(Has(slaveLines, "Adding PhotoData to DbPhotoItems v2.")) << Joined(slaveLines);
    for (TChildProcess* program : {master.get(), slave.get()}) {
        ::kill(program->Pid(), SIGTERM);
        EXPECT_EQ(0, program->Wait());
    }
}

// A practice database the installer made on a server: the program's own start opens it as the
// application user with the password the installer kept for it, and works in it.
TEST_F(StartedProgramTest, TheProgramOpensTheDatabaseTheInstallerCreated)
{
    if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
    fbtest::TFbTestServer server;
    server.Start();
    UseEmptyHome();
    testing_support::ActivateEnglishGlobTexts();
    TDbFirebirdParams installer(*GlobalLangManager);
    installer.ToolProgram = OB_ISQL_FB;
    installer.Server = server.Server();
    installer.AdminPassword = server.Password();
    installer.DatabaseFile = server.DataFolder() + "/practice.fdb";
    installer.ServerFolder = temp.PathOf("data") + "/Orbenta/Server";
    installer.CreateDatabase();
    installer.SaveStorageConfiguration();
    GlobalLangManager->SetActive(false);

    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("failure")) << line;

    // The program wrote its data version there, as the application user.
    const std::string asApplication = "CONNECT '" + server.Server() + ":" + installer.DatabaseFile + "' USER 'Orbenta' "
                                      "PASSWORD '" + installer.ApplicationPassword() + "';\nSET LIST ON;\n"
                                      "SELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'ObDataVersion';\n";
    const testing_support::TToolResult stored = testing_support::RunToolCapture({OB_ISQL_FB, "-q", "-bail"}, asApplication);
    EXPECT_EQ(0, stored.ExitCode) << stored.Output;
    EXPECT_TRUE(std::regex_search(stored.Output, std::regex(R"(SETTINGSVALUE +2\s)"))) << stored.Output;
}

// An X server of the test's own, which the program started meanwhile finds through DISPLAY. Under
// the address sanitizer the program's leak pass at exit can fault on modules loaded at run time
// and turn the exit code to 1; these starts check the exit code, so they run without that pass.
class TProgramXServer : public orbenta::testing::XServer {
public:
    TProgramXServer() : display_("DISPLAY", Display()), noLeakPass_("ASAN_OPTIONS", AsanOptionsWithoutLeakPass()) {}

private:
    testing_support::TScopedEnv display_;
    testing_support::TScopedEnv noLeakPass_;
};

// The top-level windows of the X server Display that xprop sees in full-screen state and
// xwininfo as viewable, each with its geometry ("320x240+0+0").
// The viewable windows in full-screen state on the X server Display, by id: their geometry.
std::map<uint32_t, std::string> FullScreenWindowsById(const std::string& Display)
{
    std::map<uint32_t, std::string> found;
    const auto tree = testing_support::RunToolCapture({"xwininfo", "-display", Display, "-root", "-children"});
    const std::regex child(R"(^\s+(0x[0-9a-f]+) .*\s(\d+x\d+\+-?\d+\+-?\d+)\s)");
    std::istringstream lines(tree.Output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, child)) continue;
        const std::string id = match[1];
        const auto state = testing_support::RunToolCapture({"xprop", "-display", Display, "-id", id, "_NET_WM_STATE"});
        const auto info = testing_support::RunToolCapture({"xwininfo", "-display", Display, "-id", id});
        if (state.Output.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos &&
            info.Output.find("IsViewable") != std::string::npos)
            found[static_cast<uint32_t>(std::stoul(id, nullptr, 16))] = match[2];
    }
    return found;
}

std::vector<std::string> FullScreenWindows(const std::string& Display)
{
    std::vector<std::string> geometries;
    for (const auto& [id, geometry] : FullScreenWindowsById(Display)) geometries.push_back(geometry);
    return geometries;
}

// The main window on the X server Display (its caption begins with "Orbenta - "); 0 when none.
uint32_t MainWindowOf(const std::string& Display)
{
    const auto tree = testing_support::RunToolCapture({"xwininfo", "-display", Display, "-root", "-children"});
    const std::regex main(R"(^\s+(0x[0-9a-f]+) "Orbenta - )");
    std::istringstream lines(tree.Output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, main)) return static_cast<uint32_t>(std::stoul(match[1], nullptr, 16));
    }
    return 0;
}

// The first shown top-level window whose title holds Text; 0 when none.
uint32_t WindowTitled(const std::string& Display, const std::string& Text)
{
    const auto tree = testing_support::RunToolCapture({"xwininfo", "-display", Display, "-root", "-children"});
    const std::regex window(R"re(^\s+(0x[0-9a-f]+) "(.*)")re");
    std::istringstream lines(tree.Output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, window) || match[2].str().find(Text) == std::string::npos) continue;
        // A window takes the keyboard only once it is mapped.
        const auto info = testing_support::RunToolCapture({"xwininfo", "-display", Display, "-id", match[1]});
        if (info.Output.find("IsViewable") != std::string::npos)
            return static_cast<uint32_t>(std::stoul(match[1], nullptr, 16));
    }
    return 0;
}

// The mean grey level (0 to 1) of a part of a screenshot, as ImageMagick measures it.
double MeanOf(const std::string& Shot, const std::string& Crop)
{
    const auto result =
        testing_support::RunToolCapture({"convert", Shot, "-crop", Crop, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"});
    return result.ExitCode == 0 ? std::stod(result.Output) : -1;
}

// "Full screen" (the key F) over the open image on an X server of the test's own: the image alone
// covers the screen in full-screen state (judged by xprop and xwininfo) the right way round (a
// screenshot by ImageMagick's import: the stored gradient is darkest at the image's bottom left
// and brightest at its top right). Escape closes it; closing the main window then, as a window
// manager's close button does, ends the program cleanly.
TEST_F(StartedProgramTest, FullScreenShowsTheOpenImageOverTheWholeScreenAndTheProgramEndsCleanlyAfterwards)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const TProgramXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    qtPlatform = "xcb";
    const std::unique_ptr<TChildProcess> program = StartProgram({"-link:" + LinkFile("patinfo.txt", "K12", "v1")});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "PhotolistLB Clear Done.", lines, std::chrono::seconds(30))) << Joined(lines);

    // The main window has the keyboard, as a window manager gives it; the window takes the key
    // once it shows the image.
    orbenta::testing::Keyboard keyboard(server.Display());
    std::vector<std::string> fullScreen;
    for (int attempt = 0; attempt < 60 && fullScreen.empty(); ++attempt) {
        if (const uint32_t main = MainWindowOf(server.Display())) keyboard.Focus(main);
        keyboard.Press({'f'});
        ::usleep(250000);
        fullScreen = FullScreenWindows(server.Display());
    }
    ASSERT_EQ(std::vector<std::string>{"320x240+0+0"}, fullScreen);
    const std::string shot = temp.PathOf("screen.png");
    const auto taken = testing_support::RunToolCapture({"import", "-display", server.Display(), "-window", "root", shot});
    ASSERT_EQ(0, taken.ExitCode) << taken.Output;
    const double bottomLeft = MeanOf(shot, "40x40+0+200");
    const double topLeft = MeanOf(shot, "40x40+0+0");
    const double topRight = MeanOf(shot, "40x40+280+0");
    EXPECT_LT(bottomLeft + 0.1, topLeft);
    EXPECT_LT(topLeft + 0.1, topRight);

    // Escape goes to the full-screen window, which has the keyboard as a window manager would give
    // it; a busy machine may take a while to act on the key.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (auto shown = FullScreenWindowsById(server.Display());
         !shown.empty() && std::chrono::steady_clock::now() < until; shown = FullScreenWindowsById(server.Display())) {
        keyboard.Focus(shown.begin()->first);
        keyboard.Press({0xff1b});  // Escape
        ::usleep(1000000);
    }
    EXPECT_TRUE(FullScreenWindows(server.Display()).empty());

    keyboard.Close(MainWindowOf(server.Display()));
    ASSERT_TRUE(EndsWithin(*program, std::chrono::seconds(30))) << "the program stayed";
    EXPECT_EQ(0, program->Wait());
    while (const std::optional<std::string> line = NextLine(*program, std::chrono::seconds(1))) lines.push_back(*line);
    EXPECT_TRUE(Has(lines, "MainFormDestroy")) << Joined(lines);
}

// Another program of the program's user, as a practice program sends its messages: copied
// data or a remote-control command to the running instance; true when the instance took it.
// Program: the executable whose instance is sent to (the test child when it runs the program).
bool SendAsProgramUser(const std::vector<std::string>& Message, const std::string& Program = OB_ORBENTA_EXE)
{
    std::vector<std::string> command;
    if (::geteuid() == 0) command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    command.push_back(OB_ENTRY_TEST_CHILD);
    command.insert(command.end(), {"send", Program, "0"});
    command.insert(command.end(), Message.begin(), Message.end());
    TChildProcess sender(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    return sender.Wait() == 0;
}

// A link text that another program hands over as copied data opens its patient; copied data of
// another kind is taken and does nothing.
TEST_F(StartedProgramTest, ALinkTextCopiedFromAnotherProgramOpensItsPatient)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({"-link:" + LinkFile("patinfo.txt", "K12", "v1")});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "PhotolistLB Clear Done.", lines, std::chrono::seconds(30))) << Joined(lines);
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90001", "%OBCMD%=openpat|100~K12"}));
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=openpat|100~K13"}));
    ASSERT_TRUE(ReadUntil(*program, "Link command: %OBCMD%=openpat|100~K13", lines, std::chrono::seconds(30)))
        << Joined(lines);
    ASSERT_TRUE(ReadUntil(*program, "Done opening patient", lines, std::chrono::seconds(30))) << Joined(lines);
    EXPECT_FALSE(Has(lines, "Link command: %OBCMD%=openpat|100~K12")) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// The X-ray acquisition command of a practice program opens the input form of the workstation's
// first X-ray button (the binding stored in the database, the test module in the folder the
// computer's settings name); the sensor's image, taken with the form's keys as a user takes it,
// ends stored for the open patient (judged by isql-fb).
TEST_F(StartedProgramTest, ARemoteXrayCommandOpensTheInputFormAndItsImageIsStoredForThePatient)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    // The module as an administrator installs it: a folder the program's user only reads.
    const std::string plugins = temp.PathOf("xray-modules");
    std::filesystem::create_directories(plugins);
    std::filesystem::copy_file(OB_MX_MODULE_FILE, plugins + "/MxProbe.so");
    WithPracticeDatabase([&](TObDbController& Controller) {
        const IntfPtr<IO3DbSettingsConnection> settings = Controller.GetInterface<IO3DbSettingsConnection>();
        ASSERT_TRUE(settings);
        TObDbIniFile computer(settings, "obini", GROUP_OBINI_DEFCOMPUTER, SettingsGroupScope(GROUP_OBINI_DEFCOMPUTER),
                              false);
        computer.WriteString("Xray", "MxDriverPath", plugins);
        computer.UpdateFile();
        // No sensor is attached here: the user works with simulated exposures.
        TObDbIniFile user(settings, "obini", GROUP_OBINI_DEFUSER, SettingsGroupScope(GROUP_OBINI_DEFUSER), false);
        user.WriteBool("Xray", "Simulate", true);
        user.UpdateFile();
        const IntfPtr<IO3DbMxSettingsConnection> store = Controller.GetInterface<IO3DbMxSettingsConnection>();
        ASSERT_TRUE(store);
        TDbDeviceConnection sensor;
        sensor.ModuleName = "MxProbe";
        sensor.DeviceID = "PROBE";
        sensor.Description = "Probe sensor";
        sensor.SetSettings("[Settings]\r\nDescription=Probe sensor\r\nScript=state:3;dib:64x32;state:0\r\n"
                           "[MxProbe]\r\nXrayTriggerMode=2\r\nDeviceStartMode=0\r\n");
        orbenta::testing::StoreOneDeviceBinding(*store, sensor, {"dtIntraOral", "dtIntraOral0"});
    });
    if (HasFatalFailure()) return;

    const TProgramXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    qtPlatform = "xcb";
    const std::unique_ptr<TChildProcess> program = StartProgram({"-link:" + LinkFile("patinfo.txt", "K12", "v1")});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "PhotolistLB Clear Done.", lines, std::chrono::seconds(30))) << Joined(lines);

    EXPECT_TRUE(SendAsProgramUser({"command", "9006", "0"}));
    ASSERT_TRUE(ReadUntil(*program, "WM_COMMAND, ItemID=9006 received (X-ray acquisition)", lines)) << Joined(lines);
    uint32_t form = 0;
    for (int attempt = 0; attempt < 240 && form == 0; ++attempt) {
        form = WindowTitled(server.Display(), "Probe sensor");
        if (form == 0) ::usleep(250000);
    }
    ASSERT_NE(0u, form) << Joined(lines);
    orbenta::testing::Keyboard keyboard(server.Display());
    keyboard.Focus(form);
    keyboard.Press({0xffc9});  // F12: the sensor gets ready
    ASSERT_TRUE(ReadUntil(*program, "Executing command ctStartXray", lines)) << Joined(lines);
    keyboard.Focus(form);
    keyboard.Press({0xffe3, 0xffe1, 0xffc5});  // Ctrl+Shift+F8: the simulated exposure
    ASSERT_TRUE(ReadUntil(*program, "InputForm: AcceptXrayImage", lines)) << Joined(lines);
    keyboard.Focus(form);
    keyboard.Press({0xffc4});  // F7: save and close
    ASSERT_TRUE(ReadUntil(*program, "InsertNewPhoto", lines)) << Joined(lines);

    keyboard.Close(MainWindowOf(server.Display()));
    ASSERT_TRUE(EndsWithin(*program, std::chrono::seconds(30))) << "the program stayed";
    EXPECT_EQ(0, program->Wait());
    const std::string database = DefaultDatabaseFile(temp.PathOf("data") + "/Orbenta/Server");
    // Beside the two it had, the patient holds the acquired image: a JPEG with the upright-rows and
    // acquired bits and the sensor's pixel size.
    const std::vector<std::string> images =
        fbtest::IsqlRows(database, "select IMAGEFMT, bin_and(FLAGS, 8200), XMUPERD from IMAGE where PATIENTID = 5;");
    ASSERT_EQ(3u, images.size());
    EXPECT_EQ(1, std::count_if(images.begin(), images.end(), [](const std::string& Row) { return Row.starts_with("1|8200|20"); }))
        << Joined(images);
}

// The process running the program under a wrapper started as Wrapper (its child); 0 when none.
pid_t ProgramUnder(pid_t Wrapper)
{
    const std::filesystem::path exe = std::filesystem::canonical(OB_ORBENTA_EXE);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        if (!(stat >> pid >> comm >> state >> parent) || parent != Wrapper) continue;
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path() / "exe", ec) == exe) return std::stoi(name);
    }
    return 0;
}

// The session bus address a process was given.
std::string BusAddressOf(pid_t Pid)
{
    std::ifstream environ("/proc/" + std::to_string(Pid) + "/environ", std::ios::binary);
    const std::string key = "DBUS_SESSION_BUS_ADDRESS=";
    for (std::string entry; std::getline(environ, entry, '\0');)
        if (entry.starts_with(key)) return entry.substr(key.size());
    return {};
}

// The interface element of an introspection text, without comments and with blanks between
// elements left out, for comparing what the bus shows with the checked-in file.
std::string InterfaceElement(const std::string& Xml)
{
    const std::string text = std::regex_replace(Xml, std::regex("<!--[\\s\\S]*?-->"), "");
    const size_t begin = text.find("<interface name=\"org.orbenta.Iob3server\"");
    const size_t end = text.find("</interface>", begin);
    if (begin == std::string::npos || end == std::string::npos) return {};
    std::string element = text.substr(begin, end + 12 - begin);
    element = std::regex_replace(element, std::regex(">\\s+<"), "><");
    return std::regex_replace(element, std::regex("\\s+"), " ");
}

// The program on the session bus that dbus-run-session starts for it, judged by the bus's own
// tool: gdbus, a client as a practice program is one, sees the checked-in interface, its
// AdminCommand opens the patient it names, and when it leaves the bus the program ends.
TEST_F(StartedProgramTest, AnAutomationClientOnTheSessionBusDrivesTheProgramThatEndsWhenItLeaves)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, 65534, {"/usr/bin/dbus-run-session", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string address = BusAddressOf(ProgramUnder(program->Pid()));
    ASSERT_FALSE(address.empty());

    // gdbus as the program's user on its bus: its output and exit code.
    const auto gdbus = [&](const std::vector<std::string>& Args) {
        std::vector<std::string> command = ::geteuid() == 0 ? AsUser(ProgramUid()) : std::vector<std::string>{};
        command.push_back("/usr/bin/gdbus");
        command.insert(command.end(), Args.begin(), Args.end());
        command.insert(command.end(), {"--session", "--dest", "org.orbenta.Orbenta", "--object-path", "/ob3server"});
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        TChildProcess client(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::string output;
        while (const std::optional<std::string> line = client.ReadLine(std::chrono::seconds(20))) output += *line + "\n";
        return std::make_pair(output, client.Wait());
    };
    const auto [xml, introspected] = gdbus({"introspect", "--xml"});
    ASSERT_EQ(0, introspected) << xml;
    const std::string checkedIn = ReadAll(OB_OB3SERVER_XML);
    ASSERT_FALSE(InterfaceElement(checkedIn).empty());
    EXPECT_EQ(InterfaceElement(checkedIn), InterfaceElement(xml));
    // Introspecting attaches no client: the program runs on.
    EXPECT_EQ(0, ::kill(program->Pid(), 0));
    // Neither does reading the version or closing the patient: their callers' leaving ends nothing
    // (the call below would find no program otherwise).
    const auto [version, read] = gdbus({"call", "--method", "org.freedesktop.DBus.Properties.Get",
                                        "org.orbenta.Iob3server", "Version"});
    EXPECT_EQ(0, read) << version;
    EXPECT_EQ("(<100>,)\n", version);
    const auto [closed, closeCalled] = gdbus({"call", "--method", "org.orbenta.Iob3server.ClosePatient"});
    EXPECT_EQ(0, closeCalled) << closed;

    const auto [reply, called] =
        gdbus({"call", "--method", "org.orbenta.Iob3server.AdminCommand", "%OBCMD%=openpat|100~K12|200~v2"});
    EXPECT_EQ(0, called) << reply;
    EXPECT_EQ("('', 0)\n", reply);
    ASSERT_TRUE(ReadUntil(*program, "MainFormClose", lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Adding PhotoData to DbPhotoItems v1."));
    EXPECT_TRUE(Has(lines, "Adding PhotoData to DbPhotoItems v2."));
    EXPECT_EQ(0, program->Wait());
}

// A practice program's link texts through the two channels of the user's session: the instance
// socket's copied data and AdminCommand on the session bus, whose client sees each command's
// result and answer. A text that is not valid in the configured code page is refused. When the
// client leaves, the program ends.
TEST_F(StartedProgramTest, LinkTextsThroughTheSocketAndTheSessionBusAnswerAsTheirCommandsDo)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, 65534, {"/usr/bin/dbus-run-session", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string address = BusAddressOf(ProgramUnder(program->Pid()));
    ASSERT_FALSE(address.empty());

    // The socket: openpat opens the patient and the image it names, with the stamp suffix.
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=openpat|100~K12|200~v2\\b"}));
    ASSERT_TRUE(ReadUntil(*program, "Open Photo ", lines, std::chrono::seconds(30))) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Done opening patient")) << Joined(lines);
    // A byte that UTF-8 does not define is never stored: the command does not run.
    lines.clear();
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=newpat|100~K77|101~M\xFCller|102~X"}));
    ASSERT_TRUE(ReadUntil(*program, "Link command refused: Field 101 is not valid in code page 65001", lines,
                          std::chrono::seconds(30)))
        << Joined(lines);

    // The bus, one client for the whole table.
    std::vector<std::string> command = ::geteuid() == 0 ? AsUser(ProgramUid()) : std::vector<std::string>{};
    command.insert(command.end(), {OB_ENTRY_TEST_CHILD, "dbus", "%OBCMD%=getxrayinfo", "%OBCMD%=closepat",
                                   "%OBCMD%=OpenPat|100~K13|200~v1", "%OBCMD%=openpat|100~K13|200~v7",
                                   "%OBCMD%=mergepat|100~K12|301~K13", "%OBCMD%=frobnicate", "openpat|100~K12"});
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    TChildProcess client(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::vector<std::string> answers;
    while (const std::optional<std::string> line = client.ReadLine(std::chrono::seconds(60))) answers.push_back(*line);
    EXPECT_EQ(0, client.Wait()) << Joined(answers);
    ASSERT_EQ(7u, answers.size()) << Joined(answers);
    // Without configured informs the answer is three separators; with them their names.
    EXPECT_TRUE(answers[0].starts_with("0|")) << answers[0];
    EXPECT_EQ(3, std::count(answers[0].begin(), answers[0].end(), ';')) << answers[0];
    EXPECT_EQ("1|", answers[1]);
    EXPECT_EQ("0|", answers[2]);
    EXPECT_EQ("1|", answers[3]);  // the patient opened, but it has no image 7
    EXPECT_EQ("-1|The link command mergepat is not enabled on this workstation", answers[4]);
    EXPECT_EQ("0|", answers[5]);
    EXPECT_EQ("-1|", answers[6]);  // no link text: nothing ran
    ASSERT_TRUE(ReadUntil(*program, "MainFormClose", lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Link command not recognized: frobnicate")) << Joined(lines);
    EXPECT_EQ(0, program->Wait());
}

// A merge of patients that a practice program asked for dies with the program (kill -9) while it
// moves the patients' files: the next start of the program undoes it before it takes any link
// text. Every image is stored once (isql-fb counts their GUIDs) and every file is back in its
// folder.
TEST_F(StartedProgramTest, AMergeKilledWithTheProgramIsUndoneByTheNextStart)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    StoreComputerSettings({{"Options", "LinkMergePat", "1"}});
    const std::string server = temp.PathOf("data") + "/Orbenta/Server";
    const std::string database = DefaultDatabaseFile(server);
    const auto rows = [&](const std::string& Select) {
        static const testing_support::TTempFolder isqlLocks{"fblock-merge"};
        setenv("FIREBIRD_LOCK", isqlLocks.Path().c_str(), 1);
        std::vector<std::string> found = fbtest::IsqlRows(database, Select);
        setenv("FIREBIRD_LOCK", temp.PathOf("fblock").c_str(), 1);
        return found;
    };
    const std::string patients = "select PATIENTLINK, FIRST_NAME, (select count(*) from IMAGE i where i.PATIENTID ="
                                 " p.PATIENTID and i.IMAGEDELETED is not true) from PATIENT p order by 1;";
    const std::string guids = "select IMAGEGUID, count(*) from IMAGE where IMAGEDELETED is not true group by 1 order by 1;";
    const std::vector<std::string> guidsBefore = rows(guids);
    ASSERT_EQ(3u, guidsBefore.size());
    // Enough files that moving them lasts while the program is looked at, in the patients' folders
    // as the program names them: by their database keys.
    const std::filesystem::path clinic = std::filesystem::path(server) / "Files" / "1";
    const auto key = [&](const char* Link) {
        const std::vector<std::string> found = rows(std::string("select PATIENTID from PATIENT where PATIENTLINK = '") + Link + "';");
        return found.size() == 1 ? found[0] : std::string("?");
    };
    const std::string k12 = key("K12"), k13 = key("K13");
    ASSERT_EQ(PatientFolderOf(clinic.parent_path().string(), 1, k12), (clinic / k12).string());
    std::set<std::string> filesBefore;
    for (int i = 0; i < 300; ++i) {
        for (const std::string& name : {k12 + "/f" + std::to_string(i) + ".txt", k13 + "/sub/g" + std::to_string(i) + ".txt"}) {
            std::filesystem::create_directories((clinic / name).parent_path());
            std::ofstream(clinic / name) << name;
            filesBefore.insert(name);
        }
    }
    const auto files = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(clinic))
            if (entry.is_regular_file()) found.insert(std::filesystem::relative(entry.path(), clinic).string());
        return found;
    };

    {
        const std::unique_ptr<TChildProcess> program = StartProgram({});
        ASSERT_TRUE(program->Started());
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=mergepat|100~K99|301~K12,K13"}));
        // The program is stopped to read its journal, and killed once that says it moves folders.
        const std::string journal = server + "/Locks/mergepat.journal";
        bool killed = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!killed && std::chrono::steady_clock::now() < end) {
            ::kill(program->Pid(), SIGSTOP);
            int status = 0;
            ASSERT_EQ(program->Pid(), ::waitpid(program->Pid(), &status, WUNTRACED));
            ASSERT_TRUE(WIFSTOPPED(status)) << "the program ended";
            std::ifstream in(journal);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            if (text.find("\nstate 6\n") != std::string::npos && text.find("\ndeleting 0\n") != std::string::npos &&
                text.find("\nitem ") != std::string::npos) {
                ::kill(program->Pid(), SIGKILL);
                killed = true;
            } else {
                ASSERT_FALSE(text.empty() && files().count(k12 + "/f0.txt") == 0) << "the merge ended unseen";
                ::kill(program->Pid(), SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ASSERT_TRUE(killed);
        program->Wait();
        ASSERT_TRUE(std::filesystem::exists(journal));
        EXPECT_NE(filesBefore, files()) << "files were being moved";
    }

    const std::unique_ptr<TChildProcess> next = StartProgram({});
    ASSERT_TRUE(next->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*next, "Main window ready", lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Merge of patients: finishing the merge a run left unfinished")) << Joined(lines);
    EXPECT_FALSE(std::filesystem::exists(server + "/Locks/mergepat.journal"));
    ::kill(next->Pid(), SIGTERM);
    EXPECT_EQ(0, next->Wait());
    EXPECT_EQ((std::vector<std::string>{"K12|Anna|2", "K13|Bo|1"}), rows(patients));
    EXPECT_EQ(guidsBefore, rows(guids));
    EXPECT_EQ(filesBefore, files());
}

// With the user roles of the practice switched on, a link's code 40 selects the role of its
// external role IDs, never above the highest role links may grant (Power by default): a link that
// asks for more is lowered to it and the user is warned in a box (which holds the link's answer
// until it is closed; the program is ended there).
TEST_F(StartedProgramTest, ALinksRolesSelectTheRoleOfTheirIdsUpToTheHighestLinkRole)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    StoreRoleConfiguration([](TRoleConfiguration& Roles) {
        for (TRoleSetting& role : Roles.Roles) role.IsDefault = role.RoleID == riPower;
        Roles.Roles[riBasic].ExtRoleIDList = "ExtBasic";
        Roles.Roles[riAdmin].ExtRoleIDList = "ExtAdmin";
    });
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, 65534, {"/usr/bin/dbus-run-session", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string address = BusAddressOf(ProgramUnder(program->Pid()));
    ASSERT_FALSE(address.empty());
    lines.clear();
    std::vector<std::string> command = ::geteuid() == 0 ? AsUser(ProgramUid()) : std::vector<std::string>{};
    command.insert(command.end(), {OB_ENTRY_TEST_CHILD, "dbus", "%OBCMD%=getxrayinfo|40~ExtBasic",
                                   "%OBCMD%=getxrayinfo|40~ExtAdmin"});
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    TChildProcess client(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(ReadUntil(*program, "A link asked for riAdmin; links may grant up to riPower", lines,
                          std::chrono::seconds(60)))
        << Joined(lines);
    EXPECT_TRUE(Has(lines, "New role: riBasic")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Link command: %OBCMD%=getxrayinfo|40~ExtAdmin")) << Joined(lines);
    // The first command's answer came; the second waits for the box.
    EXPECT_TRUE(client.ReadLine(std::chrono::seconds(30)).value_or("none").starts_with("0|"));
    EXPECT_FALSE(Has(lines, "New role: riAdmin")) << Joined(lines);
    ::kill(ProgramUnder(program->Pid()), SIGTERM);
    EXPECT_TRUE(EndsWithin(*program, std::chrono::seconds(30)));
    program->Wait();
    // Its call is not answered any more.
    ::kill(client.Pid(), SIGTERM);
    client.Wait();
}

// A user logged on at the workstation (the unlock password, then Basic chosen in the role list, as
// a person does through the program) caps what a link's code 40 selects: a link sent to the
// program's socket asking for Power gets Basic, one asking for less gets it, and the next one
// asking for Power gets Basic again; the box that says so is answered as the user would.
TEST_F(StartedProgramTest, ALinksRoleNeverExceedsTheRoleOfTheUserLoggedOn)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    StoreRoleConfiguration(
        [](TRoleConfiguration& Roles) {
            for (TRoleSetting& role : Roles.Roles) role.IsDefault = role.RoleID == riAnonymous;
            Roles.Roles[riAnonymous].ExtRoleIDList = "ExtAnonymous";
            Roles.Roles[riPower].ExtRoleIDList = "ExtPower";
        },
        MakePasswordDigest("open sesame"));
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program =
        StartProgram({}, 65534,
                     {OB_ENTRY_TEST_CHILD, "drive", "click:UserRolesHotkeyItem", "type:PasswordEdit:open sesame",
                      "click:SelectUserRoleItem", "keys:RoleGrid:Up,Up,Return", "box", "box", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadOutputUntil(*program, "step keys:RoleGrid:Up,Up,Return", lines, std::chrono::seconds(60)))
        << Joined(lines);
    std::vector<std::string> log;
    ASSERT_TRUE(ReadUntil(*program, "New role: riBasic", log, std::chrono::seconds(30))) << Joined(log);
    EXPECT_TRUE(Has(log, "New role: riAdmin")) << Joined(log);

    // One at a time: a link that arrives while another waits in its box is refused.
    const std::pair<std::string, std::string> links[] = {{"ExtPower", "Role already set: riBasic"},
                                                         {"ExtAnonymous", "New role: riAnonymous"},
                                                         {"ExtPower", "New role: riBasic"}};
    log.clear();
    for (const auto& [asked, answer] : links) {
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=getxrayinfo|40~" + asked}, OB_ENTRY_TEST_CHILD));
        ASSERT_TRUE(ReadUntil(*program, answer, log, std::chrono::seconds(30))) << asked << ": " << Joined(log);
    }
    EXPECT_EQ(2, std::count(log.begin(), log.end(),
                            "A link asked for riPower; links may grant up to riBasic, the role of the user logged on"))
        << Joined(log);
    EXPECT_FALSE(Has(log, "New role: riPower")) << Joined(log);
    ASSERT_TRUE(ReadOutputUntil(*program, "step box", lines, std::chrono::seconds(30))) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_TRUE(EndsWithin(*program, std::chrono::seconds(30)));
    program->Wait();
}

// A command that fails with an exception nobody catches ends nothing: the failure shows in the
// error box and goes to the log, and the window takes the next command (which fails the same way)
// and ends as asked.
TEST_F(StartedProgramTest, AnExceptionEscapingACommandIsShownAndTheProgramGoesOn)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    // The exit code is judged.
    const testing_support::TScopedEnv noLeakPass("ASAN_OPTIONS", AsanOptionsWithoutLeakPass());
    const std::unique_ptr<TChildProcess> program =
        StartProgram({}, 65534, {OB_ENTRY_TEST_CHILD, "drive", "throw", "box", "throw", "box", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadOutputUntil(*program, "box The command failed", lines, std::chrono::seconds(60)))
        << Joined(lines);
    ASSERT_TRUE(ReadOutputUntil(*program, "step throw", lines, std::chrono::seconds(30))) << Joined(lines);
    ASSERT_TRUE(ReadOutputUntil(*program, "box The command failed", lines, std::chrono::seconds(30)))
        << Joined(lines);
    ASSERT_TRUE(ReadOutputUntil(*program, "step box", lines, std::chrono::seconds(30))) << Joined(lines);
    std::vector<std::string> log;
    EXPECT_TRUE(ReadUntil(*program, "The command failed", log, std::chrono::seconds(30))) << Joined(log);
    EXPECT_FALSE(EndsWithin(*program, std::chrono::seconds(1))) << "the program goes on";
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// While a link command waits in its error box (a birth date that is no date), a second text,
// here from gdbus on the session bus, is refused, and the bus's client is told so.
TEST_F(StartedProgramTest, ALinkTextWhileAnotherCommandWaitsInADialogIsRefused)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, 65534, {"/usr/bin/dbus-run-session", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string address = BusAddressOf(ProgramUnder(program->Pid()));
    ASSERT_FALSE(address.empty());
    const std::string first = "%OBCMD%=newpat|100~K12|103~1980-31-12";
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", first}));
    ASSERT_TRUE(ReadUntil(*program, "Link command: " + first, lines, std::chrono::seconds(30))) << Joined(lines);

    std::vector<std::string> command = ::geteuid() == 0 ? AsUser(ProgramUid()) : std::vector<std::string>{};
    command.insert(command.end(), {"/usr/bin/gdbus", "call", "--session", "--dest", "org.orbenta.Orbenta",
                                   "--object-path", "/ob3server", "--method", "org.orbenta.Iob3server.AdminCommand",
                                   "%OBCMD%=openpat|100~K13"});
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    TChildProcess client(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string reply;
    while (const std::optional<std::string> line = client.ReadLine(std::chrono::seconds(60))) reply += *line + "\n";
    EXPECT_EQ(0, client.Wait()) << reply;
    EXPECT_EQ("('Another link command is running', -1)\n", reply);
    lines.clear();
    ASSERT_TRUE(ReadUntil(*program, "Another link command is running, refused: %OBCMD%=openpat|100~K13", lines,
                          std::chrono::seconds(30)))
        << Joined(lines);
    ::kill(ProgramUnder(program->Pid()), SIGTERM);
    EXPECT_TRUE(EndsWithin(*program, std::chrono::seconds(30)));
    program->Wait();
}

// Copied data that another user's process sends the program is refused: it never reaches the
// program's socket, and the program runs nothing of it. A text of the program's own user sent after
// it runs, so the refused one would have run before it.
TEST_F(StartedProgramTest, CopiedDataOfAnotherUserIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a sender of another user needs root";
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    TChildProcess stranger("/usr/bin/setpriv", {"--reuid=65533", "--regid=65533", "--clear-groups", OB_ENTRY_TEST_CHILD,
                                                "send", OB_ORBENTA_EXE, "0", "copydata", "90000",
                                                "%OBCMD%=openpat|100~K12"});
    // Its sender cannot even enter the program's run-time folder (and the socket would not serve it).
    EXPECT_NE(0, stranger.Wait()) << "the instance took another user's data";
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=getxrayinfo"}));
    ASSERT_TRUE(ReadUntil(*program, "Link command: %OBCMD%=getxrayinfo", lines)) << Joined(lines);
    EXPECT_FALSE(Has(lines, "Link command: %OBCMD%=openpat|100~K12")) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// gdbus as the program's user on the bus at Address, on the program's bus name: its output and exit
// code. Each call is a client of its own, which leaves the bus when it ends.
std::pair<std::string, int> GdbusOnProgramBus(const std::string& Address, const std::vector<std::string>& Args)
{
    std::vector<std::string> command;
    if (::geteuid() == 0) command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    command.push_back("/usr/bin/gdbus");
    command.insert(command.end(), Args.begin(), Args.end());
    setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
    TChildProcess client(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string output;
    while (const std::optional<std::string> line = client.ReadLine(std::chrono::seconds(20))) output += *line + "\n";
    return {output, client.Wait()};
}

std::vector<std::string> GdbusCall(const std::string& Path, const std::string& Method,
                                   const std::vector<std::string>& Args = {})
{
    std::vector<std::string> all = {"call",          "--session", "--dest", "org.orbenta.Orbenta",
                                    "--object-path", Path,        "--method", Method};
    all.insert(all.end(), Args.begin(), Args.end());
    return all;
}

// An exam record as a practice program pokes it (names padded to 40, 40 and 20 bytes, a further
// field of 9), cut to Size bytes, in gdbus's text form of a byte array.
std::string CdrRecordArgument(const std::string& Last, const std::string& First, const std::string& Id, size_t Size)
{
    auto padded = [](std::string Text, size_t Length) {
        Text.resize(Length, ' ');
        return Text;
    };
    const std::string record = (padded(Last, 40) + padded(First, 40) + padded(Id, 20) + "000000001").substr(0, Size);
    std::string text = "[byte ";
    for (size_t i = 0; i < record.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(static_cast<unsigned char>(record[i]));
    return text + "]";
}

// The command link on the session bus, driven by gdbus as a practice program drives it: Execute
// answers "<result>|<answer>", a text that is no link text "-1,Invalid command send"; only the admin
// client reads Result. With the exam emulation on, an exam record opens its patient and a short one
// starts nothing. With InhibitLinkExit on, the admin client's leaving only closes the patient.
TEST_F(StartedProgramTest, TheCommandLinkAnswersItsTextsAndTheExamEmulationOpensThePatientOfARecord)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    StoreComputerSettings({{"Options", "InhibitLinkExit", "1"}, {"Options", "CdrEmulation", "1"}});
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, 65534, {"/usr/bin/dbus-run-session", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string address = BusAddressOf(ProgramUnder(program->Pid()));
    ASSERT_FALSE(address.empty());

    const auto [opened, openCalled] =
        GdbusOnProgramBus(address, GdbusCall("/Command", "org.orbenta.Command.Execute", {"%OBCMD%=openpat|100~K12|200~v2"}));
    EXPECT_EQ(0, openCalled) << opened;
    EXPECT_EQ("('0|',)\n", opened);
    ASSERT_TRUE(ReadUntil(*program, "dde: xtyp_disconnect", lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "dde: adminlink execute: \"%OBCMD%=openpat|100~K12|200~v2\"")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Done opening patient")) << Joined(lines);
    // Its leaving closes the patient only.
    ASSERT_TRUE(ReadUntil(*program, "Clearing CurPatientData", lines)) << Joined(lines);
    EXPECT_EQ(0, ::kill(program->Pid(), 0));

    const auto [invalid, invalidCalled] =
        GdbusOnProgramBus(address, GdbusCall("/Command", "org.orbenta.Command.Execute", {"hello"}));
    EXPECT_EQ(0, invalidCalled) << invalid;
    EXPECT_EQ("('-1,Invalid command send',)\n", invalid);
    const auto [result, read] = GdbusOnProgramBus(
        address, GdbusCall("/Command", "org.freedesktop.DBus.Properties.Get", {"org.orbenta.Command", "Result"}));
    EXPECT_NE(0, read) << result;
    EXPECT_NE(std::string::npos, result.find("Only the admin client reads the result")) << result;

    lines.clear();
    const auto [shortPoke, shortCalled] = GdbusOnProgramBus(
        address, GdbusCall("/Xrays", "org.orbenta.CdrExams.NewExam", {CdrRecordArgument("Dahl", "Bo", "K13", 108)}));
    EXPECT_EQ(0, shortCalled) << shortPoke;
    ASSERT_TRUE(ReadUntil(*program, "dde: CDR: bad record size. Must>=109, Is=108.", lines)) << Joined(lines);
    const auto [poke, pokeCalled] = GdbusOnProgramBus(
        address, GdbusCall("/Xrays", "org.orbenta.CdrExams.NewExam", {CdrRecordArgument("Dahl", "Bo", "K13", 109)}));
    EXPECT_EQ(0, pokeCalled) << poke;
    ASSERT_TRUE(ReadUntil(*program, "Done opening patient", lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "dde: CDR newexam: K13: 'Bo', 'Dahl', 000000001")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Link command: %OBCMD%=newpat|100~K13|101~Bo|102~Dahl")) << Joined(lines);
    // The short record started nothing: this is the only command.
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                               [](const std::string& Line) { return Line.starts_with("Link command: "); }))
        << Joined(lines);
    // The program itself ends on SIGTERM; the bus's runner then ends with its exit code.
    ::kill(ProgramUnder(program->Pid()), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// Without InhibitLinkExit the admin client's leaving ends the program, as the quit command does.
// The exam emulation is off by default: its object is not there.
TEST_F(StartedProgramTest, TheCommandLinksAdminClientLeavingEndsTheProgram)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, 65534, {"/usr/bin/dbus-run-session", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string address = BusAddressOf(ProgramUnder(program->Pid()));
    ASSERT_FALSE(address.empty());
    const auto [xml, introspected] = GdbusOnProgramBus(
        address, {"introspect", "--session", "--dest", "org.orbenta.Orbenta", "--object-path", "/"});
    EXPECT_EQ(0, introspected) << xml;
    for (const char* node : {"node Command", "node Image", "node xopos", "node ob3server"})
        EXPECT_NE(std::string::npos, xml.find(node)) << node << "\n" << xml;
    EXPECT_EQ(std::string::npos, xml.find("node Xrays")) << xml;

    const auto [answer, called] =
        GdbusOnProgramBus(address, GdbusCall("/Command", "org.orbenta.Command.Execute", {"%OBCMD%=getxrayinfo"}));
    EXPECT_EQ(0, called) << answer;
    EXPECT_TRUE(answer.starts_with("('0|")) << answer;
    ASSERT_TRUE(ReadUntil(*program, "MainFormClose", lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "dde: xtyp_disconnect")) << Joined(lines);
    EXPECT_EQ(0, program->Wait());
}

// Two control programs that advised the remote control each receive every state signal once, in
// order; the state is also read by gdbus as a property.
TEST_F(StartedProgramTest, TwoRemoteControlClientsEachReceiveEveryStateSignalOnce)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({}, 65534, {"/usr/bin/dbus-run-session", "--"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string address = BusAddressOf(ProgramUnder(program->Pid()));
    ASSERT_FALSE(address.empty());

    std::vector<std::unique_ptr<TChildProcess>> clients;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> command = ::geteuid() == 0 ? AsUser(ProgramUid()) : std::vector<std::string>{};
        command.insert(command.end(), {OB_ENTRY_TEST_CHILD, "xopos"});
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        clients.push_back(std::make_unique<TChildProcess>(
            command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true));
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_EQ(std::optional<std::string>("advised"), clients.back()->ReadLine(std::chrono::seconds(30)));
    }
    const auto isOpen = [&] {
        return GdbusOnProgramBus(address, GdbusCall("/xopos", "org.freedesktop.DBus.Properties.Get",
                                                    {"org.orbenta.Iob3XoPosServer", "IsPatientOpen"}))
            .first;
    };
    EXPECT_EQ("(<false>,)\n", isOpen());

    const std::pair<std::string, std::string> steps[] = {{"%OBCMD%=openpat|100~K12", "OnPatientState 1"},
                                                         {"%OBCMD%=closepat", "OnPatientState 0"},
                                                         {"%OBCMD%=openpat|100~K13", "OnPatientState 1"}};
    for (const auto& [text, signal] : steps) {
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", text}));
        for (const auto& client : clients)
            EXPECT_EQ(std::optional<std::string>(signal), client->ReadLine(std::chrono::seconds(30))) << text;
    }
    EXPECT_EQ("(<true>,)\n", isOpen());
    // The program itself ends on SIGTERM; the bus's runner then ends with its exit code.
    ::kill(ProgramUnder(program->Pid()), SIGTERM);
    EXPECT_EQ(0, program->Wait());
    // Nothing more came: the program left the bus, and the clients end.
    for (const auto& client : clients) {
        EXPECT_EQ(std::nullopt, client->ReadLine(std::chrono::seconds(1)));
        ::kill(client->Pid(), SIGTERM);
        client->Wait();
    }
    while (const std::optional<std::string> line = NextLine(*program, std::chrono::seconds(1))) lines.push_back(*line);
    EXPECT_EQ(2, std::count_if(lines.begin(), lines.end(),
                               [](const std::string& Line) { return Line.starts_with("TOb3XoPosServer.Advise: "); }))
        << Joined(lines);
}

// xclip as the program's user on the X server of Display: "-i <file>" puts the file's text on the
// clipboard (xclip then serves it until another program takes the clipboard), "-o" prints it,
// followed by a line end.
std::string XclipAsProgramUser(const std::string& Display, const std::vector<std::string>& Args)
{
    std::vector<std::string> command;
    if (::geteuid() == 0) command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (Args.front() == "-o") {
        command.insert(command.end(), {"/bin/sh", "-c", "/usr/bin/xclip -display \"$0\" -selection clipboard -o; echo",
                                       Display});
    } else {
        command.insert(command.end(), {"/usr/bin/xclip", "-display", Display, "-selection", "clipboard"});
        command.insert(command.end(), Args.begin(), Args.end());
    }
    TChildProcess xclip(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    std::string output;
    if (Args.front() == "-o")
        while (const std::optional<std::string> line = xclip.ReadLine(std::chrono::seconds(20))) output += *line + "\n";
    xclip.Wait();
    return output;
}

// With the clipboard link switched on, a link text that another program (xclip) puts on the X
// clipboard opens its patient, and its answer takes the clipboard's place, also for a text that
// ends with a line break; a text that is no link text is left alone.
TEST_F(StartedProgramTest, AClipboardLinkTextOpensItsPatientAndItsAnswerReplacesIt)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    StoreComputerSettings({{"Options", "ClipboardLink", "1"}});
    if (HasFatalFailure()) return;
    const TProgramXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    qtPlatform = "xcb";
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "ClipIfInit", lines)) << Joined(lines);
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);

    const std::string link = temp.WriteFile("work/clip-link.txt", "%OBCMD%=openpat|100~K12|200~v2|10~4096\r\n");
    const std::string plain = temp.WriteFile("work/clip-plain.txt", "hello");
    if (::geteuid() == 0) {
        ::chown(link.c_str(), 65534, 65534);
        ::chown(plain.c_str(), 65534, 65534);
    }
    XclipAsProgramUser(server.Display(), {"-i", link});
    ASSERT_TRUE(ReadUntil(*program, "Setting Result to Clipboard: %OBRES%=0|", lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "clipboard linkinfo posted")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Done opening patient")) << Joined(lines);
    // The program reads its own answer once, and leaves it.
    ASSERT_TRUE(ReadUntil(*program, "ClipIfReadClipboard", lines)) << Joined(lines);
    EXPECT_EQ("%OBRES%=0|\n", XclipAsProgramUser(server.Display(), {"-o"}));

    lines.clear();
    XclipAsProgramUser(server.Display(), {"-i", plain});
    ASSERT_TRUE(ReadUntil(*program, "ClipIfReadClipboard", lines)) << Joined(lines);
    EXPECT_EQ("hello\n", XclipAsProgramUser(server.Display(), {"-o"}));
    EXPECT_FALSE(Has(lines, "clipboard linkinfo posted")) << Joined(lines);

    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// With the clipboard link off (the default) a link that asks for its answer on the clipboard runs,
// but nothing of it goes there: another program's text stays, and the program does not listen.
TEST_F(StartedProgramTest, WithTheClipboardLinkOffNothingOfALinkGoesOnTheClipboard)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const TProgramXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    qtPlatform = "xcb";
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string other = temp.WriteFile("work/clip-other.txt", "%OBCMD%=openpat|100~K13");
    if (::geteuid() == 0) ::chown(other.c_str(), 65534, 65534);
    XclipAsProgramUser(server.Display(), {"-i", other});
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=openpat|100~K12|200~v2|10~4096"}));
    ASSERT_TRUE(ReadUntil(*program, "The clipboard link is off: the answer is not put on the clipboard", lines))
        << Joined(lines);
    EXPECT_TRUE(Has(lines, "Done opening patient")) << Joined(lines);
    EXPECT_EQ("%OBCMD%=openpat|100~K13\n", XclipAsProgramUser(server.Display(), {"-o"}));
    EXPECT_FALSE(Has(lines, "ClipIfInit")) << Joined(lines);
    EXPECT_FALSE(Has(lines, "Link command: %OBCMD%=openpat|100~K13")) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// A DOS practice program's OBStart hands its parameter file to the running program through the
// clipboard link: the patient opens, and the answer the program puts on the clipboard reaches
// OBStart's result file before its 8 seconds are over (the time-out would otherwise be told).
TEST_F(StartedProgramTest, ObStartsParameterFileOpensThePatientAndItsResultFileGetsTheAnswer)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    StoreComputerSettings({{"Options", "ClipboardLink", "1"}});
    if (HasFatalFailure()) return;
    const TProgramXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    qtPlatform = "xcb";
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "ClipIfInit", lines)) << Joined(lines);
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    // The start-up goes to the clinic first; OBStart waits only 8 seconds.
    ASSERT_TRUE(ReadUntil(*program, "Done opening patient", lines)) << Joined(lines);

    const std::string parameters = temp.WriteFile("work/patinfo.txt", "XX=openpat\r\nPN=K12\r\nFL=4096\r\n");
    const std::string result = temp.WriteFile("work/result.txt", "an old answer\r\n");
    std::vector<std::string> command;
    if (::geteuid() == 0) {
        ::chown(parameters.c_str(), 65534, 65534);
        ::chown(result.c_str(), 65534, 65534);
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.insert(command.end(), {OB_OBSTART, parameters, result});
    TChildProcess obstart(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
    ASSERT_TRUE(obstart.Started());
    obstart.CloseInput();
    std::vector<std::string> console;
    while (const std::optional<std::string> line = obstart.ReadLine(std::chrono::seconds(60))) console.push_back(*line);
    EXPECT_EQ(0, obstart.Wait());
    EXPECT_TRUE(console.empty()) << Joined(console);
    lines.clear();
    const std::string answered = "Setting Result to Clipboard: %OBRES%=";
    ASSERT_TRUE(ReadUntil(*program, answered, lines)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Link command: %OBCMD%=openpat|100~K12|10~4096")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Done opening patient")) << Joined(lines);
    // The file holds the answer's result and the rest of its line.
    std::string answer = lines.back().substr(lines.back().find(answered) + answered.size());
    ASSERT_NE(std::string::npos, answer.find('|')) << answer;
    answer.replace(answer.find('|'), 1, "\r\n");
    EXPECT_EQ(answer + "\r\n", ReadAll(result));

    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// A practice program's patient data through the program's socket, on the stored patients:
// newpat fills what the stored patient has empty and, with AutoUpdModPatData on (the default),
// takes a differing name without asking; notes that differ only by the stored text's trailing
// blank lines count as equal and stay as stored. updatepat writes the codes it gives, an empty
// one clearing its field, and leaves the others. With AutoUpdModPatData off an empty field is
// still filled without a question, but a differing name waits for the user in the "Update
// patient record" dialog (a link text meanwhile is refused), and nothing of it is stored before
// the user answers.
TEST_F(StartedProgramTest, NewpatAndUpdatepatThroughTheSocketReconcileAndWriteTheStoredPatients)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::string crlf = "' || ascii_char(13) || ascii_char(10) || '";
    ASSERT_EQ("", PracticeSql("update PATIENT set CITY = 'Lund', NOTES = 'old note" + crlf + crlf +
                              "' where PATIENTLINK = 'K12';"
                              "update PATIENT set GENDER = 'M', STREET = 'Old St', CITY = 'Lund' where PATIENTLINK = 'K13';"));
    const std::string patients =
        "select PATIENTLINK, FIRST_NAME, coalesce(nullif(STREET, ''), '-'), CITY, coalesce(nullif(GENDER, ''), '-'),"
        " coalesce(nullif(TELEPHONE, ''), '-'), coalesce(nullif(FAX, ''), '-'), octet_length(NOTES) from PATIENT order by 1;";
    {
        const std::unique_ptr<TChildProcess> program = StartProgram({});
        ASSERT_TRUE(program->Started());
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=newpat|100~K12|101~Annika|105~Main St 1|112~old note"}));
        ASSERT_TRUE(ReadUntil(*program, "newpat: Patfields checked", lines, std::chrono::seconds(30))) << Joined(lines);
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=updatepat|300~K13|104~|107~Malmo"}));
        // Texts run in turn: the next one runs after it.
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=getxrayinfo"}));
        ASSERT_TRUE(ReadUntil(*program, "Link command: %OBCMD%=getxrayinfo", lines)) << Joined(lines);
        EXPECT_FALSE(Has(lines, "updatepat: no stored patient K13")) << Joined(lines);
        ::kill(program->Pid(), SIGTERM);
        EXPECT_EQ(0, program->Wait());
    }
    EXPECT_EQ((std::vector<std::string>{"K12|Annika|Main St 1|Lund|-|-|-|12", "K13|Bo|Old St|Malmo|-|-|-|0"}),
              PracticeRows(patients));

    StoreComputerSettings({{"Options", "AutoUpdModPatData", "0"}});
    if (HasFatalFailure()) return;
    {
        const std::unique_ptr<TChildProcess> program = StartProgram({});
        ASSERT_TRUE(program->Started());
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=newpat|100~K13|101~Bo|109~555-1"}));
        ASSERT_TRUE(ReadUntil(*program, "newpat: Patfields checked", lines, std::chrono::seconds(30))) << Joined(lines);
        const std::string conflict = "%OBCMD%=newpat|100~K12|101~Anna|110~555-2";
        lines.clear();
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", conflict}));
        ASSERT_TRUE(ReadUntil(*program, "newpat: Patient opened", lines, std::chrono::seconds(30))) << Joined(lines);
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=getxrayinfo"}));
        ASSERT_TRUE(ReadUntil(*program, "Another link command is running, refused: %OBCMD%=getxrayinfo", lines,
                              std::chrono::seconds(30)))
            << Joined(lines);
        EXPECT_FALSE(Has(lines, "newpat: Patfields checked")) << Joined(lines);
        ::kill(program->Pid(), SIGTERM);
        EXPECT_TRUE(EndsWithin(*program, std::chrono::seconds(30)));
        program->Wait();
    }
    EXPECT_EQ((std::vector<std::string>{"K12|Annika|Main St 1|Lund|-|-|-|12", "K13|Bo|Old St|Malmo|-|555-1|-|0"}),
              PracticeRows(patients));
}

// The image searches of a practice program's dental chart through the program's socket, on the
// stored images of Anna (K12): searchphotos finds "36" only as a whole tooth code (not in 136),
// other texts anywhere in the codes, and places at most one, two or four images by its layout bits; searchphotoids lists
// the matches newest first, its dates with time or in ISO form by bits 0x2 and 0x4; searchtstatus
// counts a patient's files (not their notes) in digit 48 up to 9, and not those of a folder that
// leads out of the clinic's folder.
TEST_F(StartedProgramTest, TheImageSearchesThroughTheSocketFindTheImagesOfATooth)
{
    SeedToothImages();
    if (HasFatalFailure()) return;
    ASSERT_EQ("", PracticeSql("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, FIRST_NAME, LAST_NAME)"
                              " values (7, 1, 'K14', 'Cy', 'Ek');"));
    // Bo's folder holds twelve files and a note; Cy's is a link to a folder outside the clinic's.
    const std::filesystem::path clinic = std::filesystem::path(temp.PathOf("data")) / "Orbenta/Server/Files/1";
    std::filesystem::create_directories(clinic / "K13");
    for (int i = 0; i < 12; ++i) std::ofstream(clinic / "K13" / ("scan" + std::to_string(i) + ".pdf")) << i;
    std::ofstream(clinic / "K13" / "scan0.vtx") << "note";
    const std::string elsewhere = SharedFolder("elsewhere");
    for (int i = 0; i < 3; ++i) std::ofstream(elsewhere + "/x" + std::to_string(i) + ".pdf") << i;
    std::filesystem::create_directory_symlink(elsewhere, clinic / "K14");
    if (::geteuid() == 0)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.PathOf("data")))
            ::lchown(entry.path().c_str(), 65534, 65534);

    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    int marker = 0;
    // The log lines of one command: until the marker command sent after it runs.
    const auto linesOf = [&](const std::string& Text) {
        const std::string after = "%OBCMD%=getxrayinfo|115~" + std::to_string(++marker);
        std::vector<std::string> found;
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", Text}));
        EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", after}));
        EXPECT_TRUE(ReadUntil(*program, "Link command: " + after, found, std::chrono::seconds(30))) << Joined(found);
        return found;
    };
    const auto matches = [](const std::vector<std::string>& Lines) {
        return std::count(Lines.begin(), Lines.end(), "do searchphotos: match!");
    };
    const std::vector<std::string> whole = linesOf("%OBCMD%=searchphotos|100~K12|201~36");
    EXPECT_EQ(4, matches(whole)) << Joined(whole);
    const auto v2 = std::find(whole.begin(), whole.end(), "do searchphotos: testing PhId \"v2\", tpos_fdi='136'");
    ASSERT_NE(whole.end(), v2) << Joined(whole);
    ASSERT_NE(whole.end(), v2 + 1);
    EXPECT_NE("do searchphotos: match!", *(v2 + 1));
    struct Case {
        const char* fields;
        long placed;
    } cases[] = {{"|201~6 4", 1}, {"|201~3", 4}, {"|201~3|10~8", 2}, {"|201~3|10~16", 1}, {"", 0}};
    for (const Case& c : cases) {
        const std::vector<std::string> found = linesOf(std::string("%OBCMD%=searchphotos|100~K12") + c.fields);
        EXPECT_EQ(c.placed, matches(found)) << c.fields << "\n" << Joined(found);
    }

    const auto answerOf = [&](const std::string& Text, const std::string& Prefix) {
        for (const std::string& line : linesOf(Text))
            if (line.starts_with(Prefix)) return line.substr(Prefix.size());
        return std::string("none");
    };
    const std::string ids = "searchphotoids: result=";
    EXPECT_EQ("v5|2025-05-05,v4|2024-04-04,v3|2023-03-03,v2|2022-02-02,v1|2021-01-01",
              answerOf("%OBCMD%=searchphotoids|100~K12|11~1|10~4", ids));
    EXPECT_EQ("v5|2025-05-05 12:30:00,v4|2024-04-04 11:00:00,v3|2023-03-03 10:00:00,v2|2022-02-02 09:00:00,"
              "v1|2021-01-01 08:00:00",
              answerOf("%OBCMD%=searchphotoids|100~K12|11~1|10~6", ids));
    EXPECT_EQ("v5|2025-05-05,v4|2024-04-04,v3|2023-03-03,v1|2021-01-01",
              answerOf("%OBCMD%=searchphotoids|100~K12|11~0|10~5|201~36", ids));
    // The user's own forms: the date alone, and with bit 0x2 the date and the time.
    const std::string local = answerOf("%OBCMD%=searchphotoids|100~K12|11~0|10~1|201~46", ids);
    const std::string localTime = answerOf("%OBCMD%=searchphotoids|100~K12|11~0|10~3|201~46", ids);
    EXPECT_TRUE(local.starts_with("v4|")) << local;
    EXPECT_EQ(std::string::npos, local.find(','));
    EXPECT_TRUE(localTime.starts_with(local + " ")) << localTime;
    EXPECT_NE(std::string::npos, localTime.find("11")) << localTime;

    const std::string status = "handlesearchtstatus Result: ";
    const std::string bo = answerOf("%OBCMD%=searchtstatus|100~K13|11~1", status);
    ASSERT_EQ(52u, bo.size()) << bo;
    EXPECT_EQ('9', bo[48]) << bo;
    const std::string cy = answerOf("%OBCMD%=searchtstatus|100~K14|11~1", status);
    ASSERT_EQ(52u, cy.size()) << cy;
    EXPECT_EQ("\"" + std::string(50, '0') + "\"", cy);
    const std::vector<std::string> missing = linesOf("%OBCMD%=searchtstatus|100~K99|11~1");
    EXPECT_TRUE(Has(missing, "handlesearchtstatus: PatientID not found: \"K99\"")) << Joined(missing);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// The width and height of a binary PNM image; 0 and 0 for anything else.
std::pair<int, int> PnmSize(const std::string& Pnm)
{
    std::istringstream in(Pnm);
    std::string magic;
    int width = 0, height = 0;
    if (!(in >> magic >> width >> height) || (magic != "P5" && magic != "P6")) return {0, 0};
    return {width, height};
}

// getimage with send format 4 through the program's socket, whose sender reads the reply: the
// newest image whose tooth codes begin with the key comes back to it alone, a JPEG that djpeg
// decodes, with the stamp band above the picture when the key ends in "\b", or a packed DIB; the
// formats that would paint into another program's window are refused with the reason, and a
// channel that cannot carry the image to its sender (copied data) hands it to nobody.
TEST_F(StartedProgramTest, GetimageHandsTheNewestMatchingImageToItsSenderThroughTheSocket)
{
    SeedToothImages();
    if (HasFatalFailure()) return;
    const std::unique_ptr<TChildProcess> program = StartProgram({});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines)) << Joined(lines);
    const std::string received = SharedFolder("received");
    int sent = 0;
    // The reply line and the file that holds the image.
    const auto ask = [&](const std::string& Text) {
        const std::string file = received + "/image" + std::to_string(++sent);
        std::vector<std::string> command;
        if (::geteuid() == 0) command = AsUser(ProgramUid());
        command.insert(command.end(), {OB_ENTRY_TEST_CHILD, "send", OB_ORBENTA_EXE, "0", "link", Text, file});
        TChildProcess sender(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), true);
        const std::string reply = sender.ReadLine(std::chrono::seconds(60)).value_or("none");
        EXPECT_EQ(0, sender.Wait()) << Text;
        return std::make_pair(reply, file);
    };
    const auto djpeg = [](const std::string& File) {
        const testing_support::TToolResult decoded = testing_support::RunToolCapture({"/usr/bin/djpeg", "-pnm", File});
        EXPECT_EQ(0, decoded.ExitCode) << decoded.Output.substr(0, 200);
        return PnmSize(decoded.Output);
    };

    // The newest of v1, v4 and v5 (codes beginning with 36; v3's begin with 35): v5, 72 wide.
    const auto [plain, plainFile] = ask("%OBCMD%=getimage|100~K12|10~5|11~4|13~90001|201~36");
    ASSERT_TRUE(plain.starts_with("1|0||90001|")) << plain;
    EXPECT_EQ(std::make_pair(72, 30), djpeg(plainFile));
    const auto [stamped, stampedFile] = ask("%OBCMD%=getimage|100~K12|10~5|11~4|201~36\\b");
    ASSERT_TRUE(stamped.starts_with("1|0||0|")) << stamped;
    const std::pair<int, int> stampedSize = djpeg(stampedFile);
    EXPECT_EQ(72, stampedSize.first);
    EXPECT_GT(stampedSize.second, 30) << "the stamp's band above the picture";
    // By display ID, as a packed DIB: its header gives the picture of v2, 48 by 30.
    const auto [dib, dibFile] = ask("%OBCMD%=getimage|100~K12|10~3|11~4|201~V2");
    ASSERT_TRUE(dib.starts_with("1|0||0|")) << dib;
    const std::string header = ReadAll(dibFile).substr(0, 12);
    ASSERT_EQ(12u, header.size());
    int32_t fields[3];
    std::memcpy(fields, header.data(), sizeof fields);
    EXPECT_EQ(40, fields[0]);
    EXPECT_EQ(48, fields[1]);
    EXPECT_EQ(30, std::abs(fields[2]));
    // The record's own picture (its thumbnail) as a JPEG.
    const auto [cached, cachedFile] = ask("%OBCMD%=getimage|100~K12|10~4|11~4|201~35");
    ASSERT_TRUE(cached.starts_with("1|0||0|")) << cached;
    EXPECT_NE(0, djpeg(cachedFile).first);

    const auto [painted, paintedFile] = ask("%OBCMD%=getimage|100~K12|11~2|12~4711|201~36");
    EXPECT_EQ("1|-1|Getimage: send format 2 paints into another program's window, which Orbenta does not do; send "
              "format 4 hands the image over|0|0",
              painted);
    const auto [none, noneFile] = ask("%OBCMD%=getimage|100~K12|10~4|11~4|201~48");
    EXPECT_EQ("1|0||0|0", none);

    lines.clear();
    EXPECT_TRUE(SendAsProgramUser({"copydata", "90000", "%OBCMD%=getimage|100~K12|10~5|11~4|201~36"}));
    ASSERT_TRUE(ReadUntil(*program, "Getimage: this channel cannot carry an image; the instance socket's link command can",
                          lines, std::chrono::seconds(30)))
        << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// A value of the database's computer settings names the video help's folder, with a program in
// it: anyone who can write the database could have put both there. The program, run by a user
// who is not root and clicked as that user would, starts nothing of the database's.
TEST_F(StartedProgramTest, TheVideoHelpNamedByTheDatabaseStartsNothing)
{
    SeedPractice();
    if (HasFatalFailure()) return;
    const std::string database = DefaultDatabaseFile(temp.PathOf("data") + "/Orbenta/Server");
    ASSERT_TRUE(FileExists(database));

    // Another user's folder, open to all, with a program that leaves a mark when it runs.
    const std::string planted = temp.PathOf("planted");
    std::filesystem::create_directories(planted + "/Player");
    const std::string mark = planted + "/ran";
    testing_support::WriteWholeFile(planted + "/Player/HvxFilmView", "#!/bin/sh\ntouch '" + mark + "'\n");
    ASSERT_EQ(0, ::chmod((planted + "/Player/HvxFilmView").c_str(), 0777));
    for (const std::string& folder : {planted, planted + "/Player"}) ASSERT_EQ(0, ::chmod(folder.c_str(), 0777));

    StoreComputerSettings({{"VideoHelp", "RootPath", planted}});
    if (HasFatalFailure()) return;

    const std::unique_ptr<TChildProcess> program =
        StartProgram({}, 65534, {OB_ENTRY_TEST_CHILD, "click", "OpenVideoHelpItem"});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadOutputUntil(*program, "clicked OpenVideoHelpItem", lines)) << Joined(lines);
    // A started program leaves its mark within moments; none comes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!FileExists(mark) && std::chrono::steady_clock::now() < end)
        if (const std::optional<std::string> line = NextLine(*program, std::chrono::milliseconds(200)))
            lines.push_back(*line);
    EXPECT_FALSE(FileExists(mark)) << Joined(lines);
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
}

// The direct-import folder as the program user's own settings on this workstation keep it: files
// that a device drops there while a patient is open become that patient's images, each file
// deleted once stored. Settings rows that any database user could write, naming a folder of the
// program's user with the automatic mode on, choose nothing. The patient is opened by a practice
// program's link file on the command line.
TEST_F(SingleInstanceTest, AFileDroppedInTheDirectImportFolderBecomesAnImageOfTheOpenPatient)
{
    DropIntoDirectImport(false);
}

TEST_F(SingleInstanceTest, OnTheBackendWithExternalImagesADroppedFileBecomesAnImageFile)
{
    DropIntoDirectImport(true);
}

void SingleInstanceTest::DropIntoDirectImport(bool ExternalImages)
{
    {
        const std::unique_ptr<TChildProcess> first = StartProgram({});
        ASSERT_TRUE(first->Started());
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadUntil(*first, "Main window ready", lines)) << (lines.empty() ? "" : lines.back());
        ::kill(first->Pid(), SIGTERM);
        EXPECT_EQ(0, first->Wait());
    }
    const std::string server = temp.PathOf("data") + "/Orbenta/Server";
    const std::string database = DefaultDatabaseFile(server);
    ASSERT_TRUE(FileExists(database));
    if (ExternalImages) {
        // What the storage dialog writes for the variant, on the database of the first start.
        const std::string storageIni = server + "/Config/StorageEngine.ini";
        TIniFile storage(storageIni);
        storage.WriteString("Dbase", "DentistDbType", "Ob3FirebirdExtImgs");
        storage.WriteString("FirebirdDbExtImgs", "DbFilename", database);
        storage.WriteString("FirebirdDbExtImgs", "User", "SYSDBA");
        storage.UpdateFile();
        if (::geteuid() == 0) ::chown(storageIni.c_str(), 65534, 65534);
    }
    // The program's own import folder, and pictures of the program's user elsewhere.
    const std::string folder = temp.PathOf("data") + "/Orbenta/DirectImport";
    std::filesystem::create_directories(folder);
    const std::string pictures = temp.PathOf("home/Pictures");
    std::filesystem::create_directories(pictures);
    {
        TIniFile user(temp.PathOf("data") + "/Orbenta/O3/Orbenta.ini");
        user.WriteString("ImportExport", "ImportFilesPath", folder);
        user.WriteBool("ImportExport", "ImportFilesAutomatic", true);
        user.UpdateFile();
    }

    // The practice's data and rows for the program's user, written by this process's engine.
    std::filesystem::create_directories(temp.PathOf("fblock-seed"));
    setenv("FIREBIRD_LOCK", temp.PathOf("fblock-seed").c_str(), 1);
    EXPECT_EQ("", fbtest::IsqlExecute(database, "insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main');"
                                                "insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, FIRST_NAME, "
                                                "LAST_NAME) values (5, 1, 'K12', 'Anna', 'Berg');"));
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallStorageServices();
        TObDbConnectionFactoryList factories("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(factories, dbbFirebird);
        TMemStorage configuration;
        configuration.WriteString("FirebirdDb", "DbFilename", database);
        configuration.WriteString("FirebirdDb", "User", "SYSDBA");
        std::unique_ptr<TDbConnection> connection = CreateDbConnection(factories, "Ob3Firebird", configuration);
        // Settings of the user the program runs as, on this computer.
        auto* firebird = dynamic_cast<TOb3FirebirdBaseConnection*>(connection.get());
        ASSERT_NE(nullptr, firebird);
        TSettingsScope scope = firebird->SettingsScope();
        scope.UserName = LoginNameOf(ProgramUid());
        firebird->SetSettingsScope(scope);
        TObDbController controller(&factories.Dependencies());
        controller.Wait = [](std::chrono::milliseconds) {};
        controller.CheckDbProperties(std::move(connection));
        controller.SetActive(true);
        const IntfPtr<IO3DbSettingsConnection> source = controller.GetInterface<IO3DbSettingsConnection>();
        ASSERT_TRUE(source);
        TObDbIniFile folders(source, "folders", GROUP_FOLDERSETTINGS, SettingsGroupScope(GROUP_FOLDERSETTINGS), false);
        folders.WriteString("ImportExport", "ImportFilesPath", pictures);
        folders.UpdateFile();
        TObDbIniFile workplace(source, "obini", GROUP_OBINI_WORKPLACE, SettingsGroupScope(GROUP_OBINI_WORKPLACE), false);
        workplace.WriteBool("ImportExport", "ImportFilesAutomatic", true);
        workplace.UpdateFile();
        controller.SetActive(false);
        SetDbBackendClasses(dbbFirebird, {});
        GlobalLangManager->SetActive(false);
    }
    if (::geteuid() == 0) ::chown(database.c_str(), 65534, 65534);
    setenv("FIREBIRD_LOCK", temp.PathOf("fblock").c_str(), 1);

    // A device's file and a picture of the user, made by ImageMagick, wait before the program
    // starts (which then owns them).
    const std::string dropped = folder + "/scan.bmp";
    const std::string holiday = pictures + "/holiday.bmp";
    for (const std::string& file : {dropped, holiday}) {
        const auto made = testing_support::RunToolCapture(
            {"convert", "-size", "48x32", "gradient:black-white", "-depth", "8", "-type", "Grayscale", "BMP3:" + file});
        ASSERT_EQ(0, made.ExitCode) << made.Output;
    }
    const std::string link = temp.WriteFile("work/patinfo.txt", "XX=openpat\r\nPN=K12\r\nPI=v1\r\n");
    if (::geteuid() == 0) ::chown(link.c_str(), 65534, 65534);
    const std::unique_ptr<TChildProcess> program = StartProgram({"-link:" + link});
    ASSERT_TRUE(program->Started());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUntil(*program, "Main window ready", lines));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FileExists(dropped) && std::chrono::steady_clock::now() < end)
        if (const std::optional<std::string> line = NextLine(*program, std::chrono::milliseconds(200)))
            lines.push_back(*line);
    EXPECT_FALSE(FileExists(dropped)) << [&] {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }();
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());
    EXPECT_TRUE(FileExists(holiday));
    // isql-fb: the patient holds the image.
    EXPECT_EQ(std::vector<std::string>{"1"}, fbtest::IsqlRows(database, "select count(*) from IMAGE where PATIENTID = 5;"));
    if (!ExternalImages) return;
    const std::vector<std::string> row =
        fbtest::IsqlRows(database, "select VNUMBER, IMAGEGUID, count(IMAGEDATA) from IMAGE group by 1, 2;");
    ASSERT_EQ(1u, row.size());
    const std::string number = row[0].substr(0, row[0].find('|'));
    const std::string guid = row[0].substr(number.size() + 1, row[0].rfind('|') - number.size() - 1);
    EXPECT_EQ("0", row[0].substr(row[0].rfind('|') + 1)) << "the row holds no image data";
    const std::string file = server + "/Images/1/K12/v" + number + "_" + guid + ".img";
    EXPECT_LT(0, std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0) << file;
}

}  // namespace
}  // namespace orbenta
