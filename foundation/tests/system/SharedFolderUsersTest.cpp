// Two users of a practice on one group-shared folder (setgid, 2770, and sticky, 3770, as the README
// has it made), as real processes of two users: what the first made, the second can read, append
// to and take over, but in a sticky folder neither delete nor replace.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {
namespace {

using testing_support::TChildProcess;

constexpr uid_t FirstUser = 61301;
constexpr uid_t SecondUser = 61302;
constexpr uid_t OutsideUser = 61303;
constexpr gid_t PracticeGroup = 61300;

class SharedFolderUsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
        ::chmod(temp.Path().c_str(), 0755);
        std::filesystem::create_directories(Shared());
        ASSERT_EQ(0, ::chown(Shared().c_str(), 0, PracticeGroup));
        ASSERT_EQ(0, ::chmod(Shared().c_str(), 02770));
    }
    std::string Shared() const { return temp.PathOf("shared"); }
    // The folder as the README has the administrator make it: also sticky.
    void MakeSharedFolderSticky() { ASSERT_EQ(0, ::chmod(Shared().c_str(), 03770)); }

    // A program of the system run as User of the practice: its exit code.
    int RunToolAs(uid_t User, const std::vector<std::string>& Command)
    {
        std::vector<std::string> args = {"--reuid=" + std::to_string(User), "--regid=" + std::to_string(User),
                                         "--groups=" + std::to_string(PracticeGroup), "--"};
        args.insert(args.end(), Command.begin(), Command.end());
        TChildProcess tool("/usr/bin/setpriv", args, true);
        while (tool.ReadLine()) {
        }
        return tool.Wait();
    }

    // The foundation's helper program as User, a member of the practice group unless Outside.
    // Its errors come with its output, so that a helper that ends early says why.
    std::unique_ptr<TChildProcess> RunAs(uid_t User, const std::vector<std::string>& Arguments, bool Outside = false)
    {
        const std::string data = temp.PathOf("data-" + std::to_string(User));
        std::filesystem::create_directories(data);
        EXPECT_EQ(0, ::chown(data.c_str(), User, User));
        std::vector<std::string> args = {"--reuid=" + std::to_string(User), "--regid=" + std::to_string(User),
                                         Outside ? "--clear-groups" : "--groups=" + std::to_string(PracticeGroup),
                                         "--", "/usr/bin/env", "ORBENTA_COMMON_DATA=" + Shared(),
                                         "XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + data, "HOME=" + data,
                                         testing_support::FoundationTestHelper()};
        args.insert(args.end(), Arguments.begin(), Arguments.end());
        return std::make_unique<TChildProcess>("/usr/bin/setpriv", args, true);
    }

    static mode_t ModeOf(const std::string& Path)
    {
        struct stat st {};
        return ::stat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    testing_support::TTempFolder temp{"shared-users"};
};

TEST_F(SharedFolderUsersTest, TheUserLogRecordsOfASecondUserAreWritten)
{
    const std::string logs = Shared() + "/Logs";
    for (uid_t user : {FirstUser, SecondUser}) {
        auto helper = RunAs(user, {"write-user-log", logs, "by " + std::to_string(user)});
        EXPECT_EQ("written", helper->ReadLine().value_or("<none>"));
        EXPECT_EQ(0, helper->Wait());
    }
    const std::string file = logs + "/shared.log";
    EXPECT_EQ(03770u, ModeOf(logs));
    EXPECT_EQ(0660u, ModeOf(file));
    const std::string text = testing_support::ReadWholeFile(file);
    EXPECT_NE(std::string::npos, text.find("by " + std::to_string(FirstUser)));
    EXPECT_NE(std::string::npos, text.find("by " + std::to_string(SecondUser)));
}

TEST_F(SharedFolderUsersTest, ALockThatAnotherUserLeftIsTakenOver)
{
    const std::string lock = Shared() + "/job.lck";
    auto first = RunAs(FirstUser, {"hold-lock", lock, "First@Reception"});
    ASSERT_EQ("locked", first->ReadLine().value_or("<none>"));
    EXPECT_EQ(0660u, ModeOf(lock));
    auto busy = RunAs(SecondUser, {"hold-lock", lock, "Second@Xray"});
    EXPECT_EQ("busy:First@Reception", busy->ReadLine().value_or("<none>"));
    first->Kill();  // a crashed workstation: its file stays behind
    auto second = RunAs(SecondUser, {"hold-lock", lock, "Second@Xray"});
    EXPECT_EQ("locked", second->ReadLine().value_or("<none>"));
    second->CloseInput();
    EXPECT_EQ("released", second->ReadLine().value_or("<none>"));

    // A file the other user left open to nobody else (made before files here were shared).
    testing_support::WriteWholeFile(lock, "First@Reception");
    ASSERT_EQ(0, ::chown(lock.c_str(), FirstUser, FirstUser));
    ASSERT_EQ(0, ::chmod(lock.c_str(), 0644));
    auto again = RunAs(SecondUser, {"hold-lock", lock, "Second@Xray"});
    EXPECT_EQ("locked", again->ReadLine().value_or("<none>"));
    EXPECT_EQ("Second@Xray", testing_support::ReadWholeFile(lock));
}

TEST_F(SharedFolderUsersTest, AnotherUsersLocalValuesAreReadWithoutWriteAccess)
{
    {
        TCoreTestDouble core;
        testing_support::TScopedEnv common("ORBENTA_COMMON_DATA", Shared());
        testing_support::TScopedEnv data("XDG_DATA_HOME", temp.PathOf("data-root"));
        TLocalSettingsMgr settings("O3");
        settings.SetActive(true);
        TLocalPersistentValuesMgr values(&settings, false);
        IntfPtr<IPersistentValues> list = PvFactory().CreateValues("");
        list->SetString("Text", "aaaa");
        list->SetInteger("Length", 4);
        values.SaveCommon("Print", list.get());
        const std::string file = values.GetFileName("Print", false);
        ASSERT_EQ(0, ::chown(file.c_str(), FirstUser, PracticeGroup));
        ASSERT_EQ(0, ::chmod(file.c_str(), 0640));  // the group may only read it
        ASSERT_EQ(0, ::chown(settings.GetCommonDir().c_str(), FirstUser, PracticeGroup));
    }
    auto reader = RunAs(SecondUser, {"read-local-values", "Print"});
    ASSERT_EQ("reading", reader->ReadLine().value_or("<none>"));
    reader->CloseInput();
    const std::string result = reader->ReadLine().value_or("<none>");
    EXPECT_EQ(0u, result.find("bad=0 reads=")) << result;
}

// In the shared folder made as the README says, and in the folders the program makes in it, a
// user of the practice may add to another's file but neither delete nor replace it.
TEST_F(SharedFolderUsersTest, NoUserOfThePracticeDeletesOrReplacesAnothersFile)
{
    MakeSharedFolderSticky();
    const std::string logs = Shared() + "/Logs";
    auto first = RunAs(FirstUser, {"write-user-log", logs, "by first"});
    EXPECT_EQ("written", first->ReadLine().value_or("<none>"));
    EXPECT_EQ(0, first->Wait());
    EXPECT_EQ(03770u, ModeOf(logs));
    const std::string file = logs + "/shared.log";
    const std::string own = Shared() + "/own.log";
    testing_support::WriteWholeFile(own, "planted");
    ASSERT_EQ(0, ::chown(own.c_str(), SecondUser, PracticeGroup));
    for (const std::vector<std::string>& attack : {std::vector<std::string>{"/bin/rm", "-f", file},
                                                   std::vector<std::string>{"/bin/mv", "-f", own, file}}) {
        EXPECT_NE(0, RunToolAs(SecondUser, attack)) << attack[0];
        EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(file).find("by first")) << attack[0];
    }
    auto second = RunAs(SecondUser, {"write-user-log", logs, "by second"});
    EXPECT_EQ("written", second->ReadLine().value_or("<none>"));
    EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(file).find("by second"));
}

// The users of a practice still share their settings and locks in the folder made as the README
// says, though none can replace what another made: a file another user made is written in place,
// a lock file another user left is taken over and emptied when it is released.
TEST_F(SharedFolderUsersTest, TheUsersOfAStickySharedFolderStillShareSettingsAndLocks)
{
    MakeSharedFolderSticky();
    auto first = RunAs(FirstUser, {"save-local-values", "Print", "first"});
    EXPECT_EQ("saved", first->ReadLine().value_or("<none>"));
    auto second = RunAs(SecondUser, {"save-local-values", "Print", "second"});
    EXPECT_EQ("saved", second->ReadLine().value_or("<none>"));
    const std::string values = Shared() + "/O3";
    EXPECT_EQ(03770u, ModeOf(values));
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(values)) {
        if (entry.path().extension() != ".dat") continue;
        found = true;
        EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(entry.path()).find("second")) << entry.path();
        EXPECT_EQ(0660u, ModeOf(entry.path().string()));
    }
    EXPECT_TRUE(found);

    const std::string lock = Shared() + "/job.lck";
    auto holder = RunAs(FirstUser, {"hold-lock", lock, "First@Reception"});
    ASSERT_EQ("locked", holder->ReadLine().value_or("<none>"));
    holder->Kill();  // a crashed workstation: its file stays behind
    auto taker = RunAs(SecondUser, {"hold-lock", lock, "Second@Xray"});
    EXPECT_EQ("locked", taker->ReadLine().value_or("<none>"));
    taker->CloseInput();
    EXPECT_EQ("released", taker->ReadLine().value_or("<none>"));
    EXPECT_EQ("", testing_support::ReadWholeFile(lock));
    auto again = RunAs(FirstUser, {"hold-lock", lock, "First@Reception"});
    EXPECT_EQ("locked", again->ReadLine().value_or("<none>"));
}

// A password one user of the practice stored is enciphered with the practice's own keys, which
// the machine-wide folder keeps for the group: another user of the practice reads it, a user
// outside the group does not.
TEST_F(SharedFolderUsersTest, AStoredPasswordIsReadableInThePracticeAndNotOutsideIt)
{
    // Generous waits: on a loaded machine a sanitized helper takes seconds to start.
    constexpr std::chrono::seconds kWait{60};
    const std::string written = Shared() + "/stored-password";
    auto store = RunAs(FirstUser, {"store-secret", written, "pa55word"});
    EXPECT_EQ("stored", store->ReadLine(kWait).value_or("<none>"));
    EXPECT_EQ(0, store->Wait());
    EXPECT_EQ("!~", testing_support::ReadWholeFile(written).substr(0, 2)) << "sealed with the practice's key";
    EXPECT_EQ(0640u, ModeOf(Shared() + "/SettingKeys.ini"));
    // Where everybody may read it: the key alone decides here.
    const std::string stored = temp.PathOf("stored-password");
    std::filesystem::copy_file(written, stored);
    ASSERT_EQ(0, ::chmod(stored.c_str(), 0644));

    auto colleague = RunAs(SecondUser, {"read-secret", stored});
    EXPECT_EQ("secret=pa55word", colleague->ReadLine(kWait).value_or("<none>"));
    auto outsider = RunAs(OutsideUser, {"read-secret", stored}, true);
    const std::string seen = outsider->ReadLine(kWait).value_or("<none>");
    EXPECT_TRUE(seen == "secret=" || seen.rfind("refused: ", 0) == 0) << seen;
    EXPECT_EQ(std::string::npos, seen.find("pa55word"));
}

}  // namespace
}  // namespace orbenta
