// The Log menu's switches: the global switch and the stored key of each item, and the log window
// that exists exactly while some switch is on.
#include "app/mainwindow/LogSwitchCommands.h"

#include <gtest/gtest.h>

#include "foundation/system/GlobalData.h"

namespace orbenta {
namespace {

// Checks that a click on a Log menu item changes the global switch in Gd, writes its stored key
// and updates the menu checks. The fake host takes the place of window, menu and settings: it
// notes key writes in order, keeps the last checks it was given, and counts how often the log
// window came and went. The fixture creates Gd before each test, because the commands and the
// tests share the switches through that global. One test goes through the items one at a time, the
// other follows the window's life over several clicks.
class TFakeLogHost final : public ILogSwitchHost {
public:
    std::vector<std::pair<std::string, bool>> Written;
    bool WindowExists = false;
    int WindowsCreated = 0;
    int WindowsFreed = 0;
    std::array<bool, 7> Checks{};

    void WriteLogSwitch(const std::string& Key, bool On) override { Written.emplace_back(Key, On); }
    void ShowLogWindow() override {
        // Counts only the change from no window to a window, so a repeated show while it exists
        // leaves the count alone. The tests can thus expect 1 after two switches went on.
        if (!WindowExists) ++WindowsCreated;
        WindowExists = true;
    }
    void FreeLogWindow() override {
        if (WindowExists) ++WindowsFreed;
        WindowExists = false;
    }
    void SetLogMenuChecks(const std::array<bool, 7>& Value) override { Checks = Value; }
};

class LogSwitchCommandsTest : public ::testing::Test {
protected:
    // A new TGd for each test keeps switches left on by one test from holding the log window open
    // in the next.
    void SetUp() override { Gd = std::make_unique<TGd>(); }
    void TearDown() override { Gd.reset(); }
    TFakeLogHost host_;
};

TEST_F(LogSwitchCommandsTest, EachItemSetsItsSwitchAndWritesItsKey) {
    struct TCase {
        TLogItem Item;
        const char* Key;
        // A pointer to member lets one loop read a different switch of Gd for each row.
        bool TGd::*Switch;
        size_t CheckIndex;
    };
    const TCase Cases[] = {
        {TLogItem::Gfx, "LogGfx", &TGd::LogGfx, 0},          {TLogItem::Link, "LogLink", &TGd::LogLink, 1},
        {TLogItem::Xray, "LogXray", &TGd::LogXray, 2},       {TLogItem::Video, "LogVideo", &TGd::LogVideo, 3},
        {TLogItem::Db, "LogDB", &TGd::LogDB, 4},             {TLogItem::Util, "LogUtil", &TGd::LogUtil, 5},
        {TLogItem::Replication, "LogRep", &TGd::LogRep, 6},
    };
    TLogSwitchCommands Commands(host_);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Key);
        host_.Written.clear();
        Commands.LogItemClick(C.Item, true);
        EXPECT_TRUE((*Gd).*C.Switch);
        // Compares the whole list, so a click that also wrote another item's key would fail here.
        // The list is cleared per row for this reason.
        EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{C.Key, true}}), host_.Written);
        EXPECT_TRUE(host_.Checks[C.CheckIndex]);
        Commands.LogItemClick(C.Item, false);
        EXPECT_FALSE((*Gd).*C.Switch);
        EXPECT_FALSE(host_.Checks[C.CheckIndex]);
        EXPECT_EQ((std::pair<std::string, bool>{C.Key, false}), host_.Written.back());
    }
}

TEST_F(LogSwitchCommandsTest, LogWindowLivesWhileAnySwitchIsOn) {
    TLogSwitchCommands Commands(host_);
    Commands.LogItemClick(TLogItem::Xray, true);
    EXPECT_TRUE(host_.WindowExists);
    Commands.LogItemClick(TLogItem::Db, true);
    // Xray goes off while Db is on: the window must stay, and no second one may be created.
    Commands.LogItemClick(TLogItem::Xray, false);
    EXPECT_TRUE(host_.WindowExists);  // the database trace is still on
    EXPECT_EQ(1, host_.WindowsCreated);
    Commands.LogItemClick(TLogItem::Db, false);
    EXPECT_FALSE(host_.WindowExists);
    EXPECT_EQ(1, host_.WindowsFreed);
    Commands.LogItemClick(TLogItem::Video, true);
    EXPECT_TRUE(host_.WindowExists);
    EXPECT_EQ(2, host_.WindowsCreated);
    // The log window switched areas itself: the checks follow the switches.
    Gd->LogVideo = false;
    // Set directly in Gd, not by a click, so the host's checks are out of date until
    // LogWindowChanged passes the switches on again. Only index 6, LogRep, is then on.
    Gd->LogRep = true;
    Commands.LogWindowChanged();
    EXPECT_EQ((std::array<bool, 7>{false, false, false, false, false, false, true}), host_.Checks);
}

}  // namespace
}  // namespace orbenta
