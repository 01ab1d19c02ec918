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

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// Writes an executable script that appends its working folder and arguments to Record.
void WriteRecorder(const std::string& Path, const std::string& Record) {
    {
        std::ofstream Out(Path);
        Out << "#!/bin/sh\necho \"$PWD|$*\" >> '" << Record << "'\n";
    }
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all);
}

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
        qputenv("PATH", QByteArray::fromStdString(root_ + "/bin:") + oldPath_);
        // No desktop session (and the offscreen platform has no desktop services): xdg-open.
        oldDesktop_ = qgetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("BROWSER");
    }
    void TearDown() override {
        qputenv("PATH", oldPath_);
        if (!oldDesktop_.isEmpty()) qputenv("XDG_CURRENT_DESKTOP", oldDesktop_);
    }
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
        std::filesystem::remove(record_);
        EXPECT_TRUE((Commands.*C.Click)(Addresses));
        const std::string Record = WaitForRecord();
        EXPECT_NE(std::string::npos, Record.find("|" + C.Url + "\n")) << Record;
    }
}

TEST_F(HelpCommandsTest, FileManagerOpensTheHomeFolder) {
    auto Launcher = CreateDesktopLauncher();
    EXPECT_TRUE(THelpCommands(*Launcher).FileManagerItemClick());
    const std::string Home = QDir::homePath().toStdString();
    EXPECT_EQ(Home + "|" + Home + "\n", WaitForRecord());
}

TEST_F(HelpCommandsTest, VideoHelpStartsThePlayerInItsFolder) {
    const std::string Player = root_ + "/Video Help/Player";
    std::filesystem::create_directories(Player);
    WriteRecorder(Player + "/HvxFilmView", record_);
    auto Launcher = CreateDesktopLauncher();
    THelpCommands Commands(*Launcher);
    // Stored with Windows separators and a trailing one.
    std::string Stored = root_ + "/Video Help\\";
    EXPECT_TRUE(Commands.OpenVideoHelpItemClick(Stored));
    EXPECT_EQ(Player + "|\n", WaitForRecord());
    // A player that is not installed is reported, not started.
    EXPECT_FALSE(Commands.OpenVideoHelpItemClick("C:\\VideoHelp"));
    EXPECT_EQ(std::vector<std::string>{"Could not start C:/VideoHelp/Player/HvxFilmView"}, core_.LogsAt(2));
}

TEST(WorkstationButtonTest, OnlyLaterButtonsWithWorkstationsOnOpenTheMenu) {
    using A = TWorkstationButtonAction;
    EXPECT_EQ(A::ShowPopup, WorkstationButtonAction(1, true));
    EXPECT_EQ(A::ShowPopup, WorkstationButtonAction(5, true));
    EXPECT_EQ(A::ShowNoWorkstationRecord, WorkstationButtonAction(0, true));
    EXPECT_EQ(A::ShowNoWorkstationRecord, WorkstationButtonAction(3, false));
}

class TFakeWhitenerHost final : public IToothWhitenerHost {
public:
    mutable std::vector<bool> WindowActive;  // answers in turn; the last one repeats
    bool Yes = true;
    bool Produces = true;
    bool InsertSucceeds = true;
    std::vector<std::string> Calls;

    bool HasActiveImageWindow() const override {
        const bool Active = WindowActive.size() > 1 ? WindowActive.front() : WindowActive.back();
        if (WindowActive.size() > 1) WindowActive.erase(WindowActive.begin());
        return Active;
    }
    bool RunToothWhitener(bool& Produced) override {
        Calls.push_back("dialog");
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
        EXPECT_EQ(C.Calls, Host.Calls);
    }
}

}  // namespace
}  // namespace orbenta
