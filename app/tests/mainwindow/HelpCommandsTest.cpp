// The help and small-tool commands through the desktop's real launcher, with stand-in programs
// (an xdg-open and a video player of the test's own) that record how they were started; the
// workstation buttons and the tooth whitener's steps.
#include "app/mainwindow/HelpCommands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// A file that does not exist yet gives an empty string, because the stream fails to open and
// nothing is copied. WaitForRecord relies on this while it polls for a record that no script has
// written.
std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// Writes an executable script that appends its working folder and arguments to Record.
void WriteRecorder(const std::string& Path, const std::string& Record) {
    {
        // The inner block closes the stream before the script is used. This flushes the text, and
        // it matters because Linux refuses to execute a file that is still open for writing.
        std::ofstream Out(Path);
        // A start in /tmp/x with the arguments a and b adds the line "/tmp/x|a b", and one without
        // arguments adds "/tmp/x|". The single quotes let Record contain spaces, but not a single
        // quote.
        Out << "#!/bin/sh\necho \"$PWD|$*\" >> '" << Record << "'\n";
    }
    // Replaces the mode with exactly 0700, whatever the umask was. A test that needs a looser mode
    // has to set it after this call.
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all);
}

// Each test gets its own temporary folder, whose bin comes first on PATH, so that a launched
// xdg-open is the recording script. Tests start something through the real launcher and then
// compare the text of record_.
class HelpCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestApp();
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        record_ = root_ + "/record.txt";
        std::filesystem::create_directories(root_ + "/bin");
        WriteRecorder(root_ + "/bin/xdg-open", record_);
        oldPath_ = qgetenv("PATH");
        // The old value stays behind the new folder, so other programs are still found while
        // xdg-open resolves to the recorder first.
        qputenv("PATH", QByteArray::fromStdString(root_ + "/bin:") + oldPath_);
        // No desktop session (and the offscreen platform has no desktop services): xdg-open.
        oldDesktop_ = qgetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("BROWSER");
    }
    void TearDown() override {
        qputenv("PATH", oldPath_);
        // qgetenv gives an empty value for an unset variable too, so one that was unset before the
        // test stays unset here.
        if (!oldDesktop_.isEmpty()) qputenv("XDG_CURRENT_DESKTOP", oldDesktop_);
    }
    // The launched script runs in its own process and writes at some later moment, so the record
    // is polled until it holds a complete line. Only the first newline is awaited: a test that
    // starts several programs must remove the record in between.
    std::string WaitForRecord() {
        testing::ProcessEventsUntil([&] { return ReadFile(record_).find('\n') != std::string::npos; });
        return ReadFile(record_);
    }

    TCoreTestDouble core_;
    QTemporaryDir dir_;
    std::string root_;
    std::string record_;
    QByteArray oldPath_;
    QByteArray oldDesktop_;
};

TEST_F(HelpCommandsTest, WebAddressesOpenWithTheDesktopHandler) {
    auto Launcher = CreateDesktopLauncher();
    THelpCommands Commands(*Launcher);
    TWebAddresses Addresses;
    Addresses.DefaultManualUrl = "https://help.example.org/manual?lang=en";
    Addresses.DefaultOrbentaUrl = "https://www.example.org/";
    Addresses.DefaultSupportUrl = "mailto:support@example.org";
    // The pointer to member lets one loop drive all three commands with the same checks.
    struct TCase {
        bool (THelpCommands::*Click)(const TWebAddresses&);
        std::string Url;
    };
    const TCase Cases[] = {
        {&THelpCommands::OrbentaManualOnTheWebItemClick, "https://help.example.org/manual?lang=en"},
        {&THelpCommands::OrbentaOnTheWebItemClick, Addresses.DefaultOrbentaUrl},
        {&THelpCommands::SupportMailItemClick, Addresses.DefaultSupportUrl},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Url);
        // A line left from the previous case would end the wait at once, with the wrong address in
        // it.
        std::filesystem::remove(record_);
        EXPECT_TRUE((Commands.*C.Click)(Addresses));
        const std::string Record = WaitForRecord();
        // Matching from the separator to the newline shows that the address was the whole argument
        // text, with its ? and = unchanged. The working folder is left open.
        EXPECT_NE(std::string::npos, Record.find("|" + C.Url + "\n")) << Record;
    }
}

// Records what would go to the desktop.
class TRecordingLauncher : public IDesktopLauncher {
public:
    // Each method here reports success, so a false from a command under test comes from its own
    // check of the address and not from the launcher.
    bool OpenUrl(const std::string& Url) override {
        Opened.push_back(Url);
        return true;
    }
    bool StartProgram(const std::string& Program, const std::vector<std::string>&, const std::string&) override {
        Opened.push_back(Program);
        return true;
    }
    bool StartTrustedProgram(const std::string& Program, const std::string&, std::string&) override {
        Opened.push_back(Program);
        return true;
    }
    std::vector<std::string> Opened;
};

// The web items hand only https pages to the desktop, the support mail item only a mail address:
// no file, no other scheme (whose handler could be any program), nothing unconfigured.
TEST(HelpAddressTest, OnlyHttpsPagesAndMailAddressesGoToTheDesktop) {
    TCoreTestDouble Core;
    struct TCase {
        std::string Url;
        bool Page;
        bool Mail;
    };
    const TCase Cases[] = {
        {"https://help.example.org/manual?lang=en", true, false},
        {"HTTPS://www.example.org", true, false},
        {"mailto:support@example.org", false, true},
        {"http://www.example.org", false, false},
        {"file:///etc/passwd", false, false},
        {"/usr/bin/xterm", false, false},
        {"smb://server/share/run.desktop", false, false},
        {"https:///no-host", false, false},
        {"mailto:", false, false},
        {"", false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Url);
        EXPECT_EQ(C.Page, IsWebPageAddress(C.Url));
        EXPECT_EQ(C.Mail, IsMailAddress(C.Url));
        TRecordingLauncher Launcher;
        THelpCommands Commands(Launcher);
        // All three fields get the same address, so each command meets every row, including those
        // meant for another command.
        TWebAddresses Addresses{C.Url, C.Url, C.Url};
        EXPECT_EQ(C.Page, Commands.OrbentaManualOnTheWebItemClick(Addresses));
        EXPECT_EQ(C.Page, Commands.OrbentaOnTheWebItemClick(Addresses));
        EXPECT_EQ(C.Mail, Commands.SupportMailItemClick(Addresses));
        // A page address is opened by two commands and a mail address by one: the https row gives
        // 1 * 2 + 0 = 2, the mailto row 0 * 2 + 1 = 1. For the others, 0 shows that the launcher
        // was not even called.
        EXPECT_EQ(static_cast<size_t>(C.Page) * 2 + static_cast<size_t>(C.Mail), Launcher.Opened.size());
    }
}

TEST_F(HelpCommandsTest, FileManagerOpensTheHomeFolder) {
    auto Launcher = CreateDesktopLauncher();
    EXPECT_TRUE(THelpCommands(*Launcher).FileManagerItemClick());
    const std::string Home = QDir::homePath().toStdString();
    // The home folder is expected twice, as the working folder and as the single argument.
    EXPECT_EQ(Home + "|" + Home + "\n", WaitForRecord());
}

TEST_F(HelpCommandsTest, VideoHelpStartsThePlayerInItsFolder) {
    const std::string Player = root_ + "/Video Help/Player";
    std::filesystem::create_directories(Player);
    // The modes are set explicitly because those from create_directories depend on the umask, and
    // a player folder that the group can write to is refused.
    for (const std::string& Folder : {root_ + "/Video Help", Player})
        std::filesystem::permissions(Folder, std::filesystem::perms::owner_all);
    WriteRecorder(Player + "/HvxFilmView", record_);
    auto Launcher = CreateDesktopLauncher();
    THelpCommands Commands(*Launcher);
    // Stored with Windows separators and a trailing one.
    std::string Stored = root_ + "/Video Help\\";
    EXPECT_TRUE(Commands.OpenVideoHelpItemClick(Stored));
    // Nothing follows the separator because the player gets no arguments. The folder part shows
    // that the trailing backslash was resolved and that the space in the name survived.
    EXPECT_EQ(Player + "|\n", WaitForRecord());
    // A player that is not installed is reported, not started.
    EXPECT_FALSE(Commands.OpenVideoHelpItemClick("C:\\VideoHelp"));
    // Exactly one message also shows that the successful start above logged nothing at this level.
    ASSERT_EQ(1u, core_.LogsAt(2).size());
    // rfind with position 0 tests for a prefix, so the reason after the colon may vary. The
    // expected path has the backslashes of the stored folder turned into slashes.
    EXPECT_EQ(0u, core_.LogsAt(2)[0].rfind("Could not start C:/VideoHelp/Player/HvxFilmView: ", 0)) << core_.LogsAt(2)[0];
}

// A player that others than root and this user could have changed, or put into a folder they can
// write, is refused and never runs.
TEST_F(HelpCommandsTest, APlayerOthersCouldHavePlacedIsNotStarted) {
    struct TCase {
        const char* Name;
        std::filesystem::perms Folder;
        std::filesystem::perms File;
    };
    using P = std::filesystem::perms;
    // Each row loosens one thing only, so a refusal can be traced to it: a Player folder of 0777,
    // one of 0770, or a player file of 0720.
    const TCase Cases[] = {
        {"folder open to all", P::all, P::owner_all},
        {"folder open to the group", P::owner_all | P::group_all, P::owner_all},
        {"player the group may change", P::owner_all, P::owner_all | P::group_write},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove(record_);
        const std::string Root = root_ + "/" + C.Name;
        std::filesystem::create_directories(Root + "/Player");
        // The parent folder stays private, which leaves the Player folder or the file as the cause
        // of the refusal.
        std::filesystem::permissions(Root, P::owner_all);
        WriteRecorder(Root + "/Player/HvxFilmView", record_);
        // Set after WriteRecorder, which makes the file 0700 itself.
        std::filesystem::permissions(Root + "/Player/HvxFilmView", C.File);
        std::filesystem::permissions(Root + "/Player", C.Folder);
        auto Launcher = CreateDesktopLauncher();
        EXPECT_FALSE(THelpCommands(*Launcher).OpenVideoHelpItemClick(Root));
        // core_ keeps the messages of earlier cases, so the last one is the one to look at.
        EXPECT_NE(std::string::npos, core_.LogsAt(2).back().find("is refused")) << core_.LogsAt(2).back();
        EXPECT_FALSE(std::filesystem::exists(record_));
    }
}

TEST(WorkstationButtonTest, OnlyLaterButtonsWithWorkstationsOnOpenTheMenu) {
    using A = TWorkstationButtonAction;
    EXPECT_EQ(A::ShowPopup, WorkstationButtonAction(1, true));
    EXPECT_EQ(A::ShowPopup, WorkstationButtonAction(5, true));
    // The first button, index 0, does not open the menu even when workstations are on; for a later
    // button it is the switched-off workstations that decide.
    EXPECT_EQ(A::ShowNoWorkstationRecord, WorkstationButtonAction(0, true));
    EXPECT_EQ(A::ShowNoWorkstationRecord, WorkstationButtonAction(3, false));
}

class TFakeWhitenerHost final : public IToothWhitenerHost {
public:
    // Mutable because the const query below uses the answers up. It has to be filled before the
    // first query, since back() on an empty vector is undefined.
    mutable std::vector<bool> WindowActive;  // answers in turn; the last one repeats
    bool Yes = true;
    bool Produces = true;
    bool InsertSucceeds = true;
    std::vector<std::string> Calls;

    bool HasActiveImageWindow() const override {
        // With {true, false} the first query returns true and drops it, and all later ones return
        // false. A single entry is never dropped.
        const bool Active = WindowActive.size() > 1 ? WindowActive.front() : WindowActive.back();
        if (WindowActive.size() > 1) WindowActive.erase(WindowActive.begin());
        return Active;
    }
    bool RunToothWhitener(bool& Produced) override {
        Calls.push_back("dialog");
        // The bitmap and the answer are reported separately, so a test can combine a yes with no
        // bitmap.
        Produced = Produces;
        return Yes;
    }
    void SetCompareLayout(int32_t Layout) override { Calls.push_back("layout " + std::to_string(Layout)); }
    bool InsertWhitenedImage() override {
        Calls.push_back("insert");
        return InsertSucceeds;
    }
};

TEST(ToothWhitenerTest, OnlyYesWithABitmapAndAWindowInsertsAnImage) {
    using TCalls = std::vector<std::string>;
    struct TCase {
        const char* Name;
        std::vector<bool> Active;
        bool Yes;
        bool Produces;
        bool Inserted;
        TCalls Calls;
    };
    // A no stops everything after the dialog. After a yes the layout goes to 1 and then 6 even if
    // there is no bitmap, and only the insert is left out. In the last row the window is there at
    // first and gone when asked again, which also prevents the insert.
    const TCase Cases[] = {
        {"no image window", {false}, true, true, false, {}},
        {"left with no", {true}, false, true, false, {"dialog"}},
        {"yes", {true}, true, true, true, {"dialog", "layout 1", "layout 6", "insert"}},
        {"no bitmap", {true}, true, false, false, {"dialog", "layout 1", "layout 6"}},
        {"window gone", {true, false}, true, true, false, {"dialog", "layout 1", "layout 6"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFakeWhitenerHost Host;
        Host.WindowActive = C.Active;
        Host.Yes = C.Yes;
        Host.Produces = C.Produces;
        EXPECT_EQ(C.Inserted, ToothWhitenerClick(Host));
        // Comparing the whole list checks the order of the steps and that no extra one was made.
        EXPECT_EQ(C.Calls, Host.Calls);
    }
}

}  // namespace
}  // namespace orbenta
