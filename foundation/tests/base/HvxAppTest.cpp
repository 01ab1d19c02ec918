/*
 * Checks where messages, log lines, progress and status hints go, depending on whether a core is
 * installed in ApplicationBaseCore and whether that core has a log. TMessageBoxRecorder captures
 * the standard dialogs and TCoreTestDouble records what reaches the core, so a case usually proves
 * both that one route was taken and that the other stayed empty. The core pointer and
 * MessageDlgHook are global state shared by the cases. A double puts the previous core back when
 * it goes, while the hook has to be cleared by the test that set it.
 */
#include "foundation/base/HvxApp.h"

#include <gtest/gtest.h>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLangIntf.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

TEST(HvxAppTest, MessagesWithoutCoreShowOneStandardBox)
{
    // A core left installed by an earlier test could take the messages away from the box, so the
    // case stops here rather than fail misleadingly below.
    ASSERT_EQ(nullptr, ApplicationBaseCore);
    struct Case {
        void (*show)(const std::string&);
        TMsgDlgType type;
    };
    for (const Case& c : {Case{ShowErrorMsg, TMsgDlgType::mtError}, Case{ShowWarningMsg, TMsgDlgType::mtWarning},
                          Case{ShowInfoMsg, TMsgDlgType::mtInformation}}) {
        // A new recorder for each case, so the count starts from zero and the box at index 0
        // belongs to this call. The percent sign in the text shows that the message is passed on
        // literally and not used as a format.
        TMessageBoxRecorder boxes;
        c.show("Disk 50% full");
        ASSERT_EQ(1u, boxes.Count());
        const TMessageDlgRequest box = boxes.Boxes()[0];
        EXPECT_EQ("Disk 50% full", box.Text);
        EXPECT_EQ(c.type, box.DlgType);
        EXPECT_EQ(TMsgDlgButtons{TMsgDlgBtn::mbOK}, box.Buttons);
        EXPECT_EQ(0, box.HelpCtx);
    }
}

// Having a core is not enough to suppress the box; it needs a log as well. CoreLogMessage has no
// box to fall back on and reports the lost line by returning false.
TEST(HvxAppTest, CoreWithoutLogStillShowsTheBox)
{
    TCoreTestDouble core(TCoreTestDouble::TOptions{.Log = false});
    TMessageBoxRecorder boxes;
    ShowErrorMsg("broken");
    EXPECT_EQ(1u, boxes.Count());
    EXPECT_FALSE(CoreLogMessage("line", 2, 1));
}

TEST(HvxAppTest, CoreWithLogTakesTheMessagesAndNoBoxIsShown)
{
    TCoreTestDouble core;
    TMessageBoxRecorder boxes;
    // The box fallback uses the standard dialog, never the application's hook.
    int hookCalls = 0;
    // The lambda refers to a local variable, so the hook must be cleared before the test returns.
    MessageDlgHook = [&](const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) {
        ++hookCalls;
        return mrOk;
    };
    ShowErrorMsg("e");
    ShowWarningMsg("w");
    ShowInfoMsg("i");
    EXPECT_TRUE(CoreLogMessage("trace", 5, 0));
    MessageDlgHook = nullptr;
    EXPECT_EQ(0u, boxes.Count());
    EXPECT_EQ(0, hookCalls);
    const auto logs = core.Logs();
    ASSERT_EQ(4u, logs.size());
    struct Expected {
        const char* text;
        int32_t category, level;
    };
    // Errors, warnings and information arrive with levels 3, 2 and 1 in category 0. The direct
    // call with 5 and 0 shows the argument order of CoreLogMessage: category, then level.
    const Expected expected[] = {{"e", 0, 3}, {"w", 0, 2}, {"i", 0, 1}, {"trace", 5, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].text, logs[i].Text);
        EXPECT_EQ(expected[i].category, logs[i].Category);
        EXPECT_EQ(expected[i].level, logs[i].Level);
        EXPECT_TRUE(logs[i].Flag);
    }
}

// These calls must be harmless without a core: nothing is shown, and only CoreLogMessage tells its
// caller that the line went nowhere.
TEST(HvxAppTest, WithoutCoreLogLinesProgressAndHintsAreDropped)
{
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(CoreLogMessage("x", 5, 1));
    TObject sender;
    CoreBeginTransferProgress(&sender, "Checking tables", 3);
    CoreUpdateTransferProgress(&sender, 1);
    CoreEndTransferProgress(&sender);
    CoreSetStatusText("busy");
    CoreClearStatusText();
    CoreNotifyConfigLink();
    CoreNotifySettingsChanged();
    EXPECT_EQ(0u, boxes.Count());
}

// Two senders overlap, so the records must keep the sender of each call. The second transfer is
// never ended, which leaves four entries: begin a, begin b, update a, end a.
TEST(HvxAppTest, ProgressHintsAndNotificationsReachTheCore)
{
    TCoreTestDouble core;
    TObject a, b;
    CoreBeginTransferProgress(&a, "Checking tables", 12);
    CoreBeginTransferProgress(&b, "Copying", 2);
    CoreUpdateTransferProgress(&a, 5);
    CoreEndTransferProgress(&a);
    CoreSetStatusText("Reading");
    CoreClearStatusText();
    CoreNotifyConfigLink();
    CoreNotifySettingsChanged();
    CoreNotifySettingsChanged();

    using K = TCoreTestDouble::TProgressKind;
    const auto progress = core.Progress();
    ASSERT_EQ(4u, progress.size());
    EXPECT_EQ(K::Begin, progress[0].Kind);
    EXPECT_EQ(&a, progress[0].Sender);
    EXPECT_EQ("Checking tables", progress[0].Text);
    EXPECT_EQ(12, progress[0].Value);
    EXPECT_EQ(&b, progress[1].Sender);
    EXPECT_EQ(K::Update, progress[2].Kind);
    EXPECT_EQ(5, progress[2].Value);
    EXPECT_EQ(K::End, progress[3].Kind);
    EXPECT_EQ(&a, progress[3].Sender);
    EXPECT_EQ((std::vector<std::string>{"Reading", ""}), core.Hints());
    EXPECT_EQ(1, core.ConfigLinkNotifications());
    // Two notifications in a row count as two; they are not merged.
    EXPECT_EQ(2, core.SettingsChangedNotifications());
}

// Doubles nest like a stack: each one puts back the core it found, so they must go in the reverse
// order of their creation. The message sent while the inner one was installed must not show up in
// the outer one's log.
TEST(HvxAppTest, TestDoubleRestoresThePreviousCore)
{
    {
        TCoreTestDouble outer;
        {
            TCoreTestDouble inner;
            EXPECT_EQ(&inner.Core(), ApplicationBaseCore);
            ShowInfoMsg("to inner");
        }
        EXPECT_EQ(&outer.Core(), ApplicationBaseCore);
        EXPECT_TRUE(outer.Logs().empty());
    }
    EXPECT_EQ(nullptr, ApplicationBaseCore);
}

// Unlike the free Show functions, whose box fallback bypasses MessageDlgHook, the core's own
// methods ask the hook first. The three stages run in order: hook set, hook cleared, then a double
// with a log.
TEST(HvxAppTest, CoreShowErrorGoesThroughTheApplicationDialog)
{
    TMessageBoxRecorder boxes;
    TApplicationBaseCore core;
    std::vector<std::pair<std::string, TMsgDlgType>> hooked;
    MessageDlgHook = [&](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int32_t helpCtx) {
        EXPECT_EQ(TMsgDlgButtons{TMsgDlgBtn::mbOK}, buttons);
        EXPECT_EQ(0, helpCtx);
        hooked.emplace_back(text, type);
        return mrOk;
    };
    core.ShowError("bad");
    core.ShowWarning("careful");
    MessageDlgHook = nullptr;
    EXPECT_EQ(0u, boxes.Count());
    ASSERT_EQ(2u, hooked.size());
    EXPECT_EQ(std::make_pair(std::string("bad"), TMsgDlgType::mtError), hooked[0]);
    EXPECT_EQ(std::make_pair(std::string("careful"), TMsgDlgType::mtWarning), hooked[1]);

    // Without the hook: the standard dialog.
    core.ShowError("bad again");
    EXPECT_EQ(1u, boxes.Count());

    // With a log: the log alone.
    TCoreTestDouble double_;
    double_.Core().ShowWarning("logged");
    // Still the one box from "bad again"; the logged warning added none.
    EXPECT_EQ(1u, boxes.Count());
    EXPECT_EQ((std::vector<std::string>{"logged"}), double_.LogsAt(2));
}

TEST(HvxAppTest, AppMessageDlgAnswersFromHookOrStandardDialog)
{
    // The recorder answers mrNo and the hook below mrYes, so the returned value tells which of the
    // two was asked.
    TMessageBoxRecorder boxes(mrNo);
    EXPECT_EQ(mrNo, AppMessageDlg("Save?", TMsgDlgType::mtConfirmation, mbYesNo, 7));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(7, boxes.Boxes()[0].HelpCtx);

    MessageDlgHook = [](const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) { return mrYes; };
    EXPECT_EQ(mrYes, AppMessageDlg("Save?", TMsgDlgType::mtConfirmation, mbYesNo, 0));
    EXPECT_EQ(1u, boxes.Count());

    // The Ex form always shows the standard dialog, centred, with the given default button.
    boxes.SetAnswer(mrNone);
    // The hook is still set and would answer mrYes. The recorder now gives mrNone, and the result
    // expected is that of the default button, mbNo.
    EXPECT_EQ(mrNo, AppMessageDlgEx("Delete?", TMsgDlgType::mtConfirmation, mbYesNo, 0, TMsgDlgBtn::mbNo));
    MessageDlgHook = nullptr;
    ASSERT_EQ(2u, boxes.Count());
    // Index 1, because the call answered by the hook recorded no box.
    const TMessageDlgRequest box = boxes.Boxes()[1];
    EXPECT_EQ(-1, box.X);
    EXPECT_EQ(-1, box.Y);
    EXPECT_EQ(TMsgDlgBtn::mbNo, box.DefaultButton);
}

TEST(HvxAppTest, ReportErrorMsgModes)
{
    TMessageBoxRecorder boxes;
    ReportErrorMsg("boxed", ErrorModeBox);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(TMsgDlgType::mtError, boxes.Boxes()[0].DlgType);
    ReportErrorMsg("silent", ErrorModeSilent);
    // A mode that is neither box nor raise, here 7, is silent too, so the count stays at 1.
    ReportErrorMsg("silent too", 7);
    EXPECT_EQ(1u, boxes.Count());
    try {
        ReportErrorMsg("raised 100%", ErrorModeRaise);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The class name is compared to make sure the base Exception itself is raised and not a
        // descendant, which this handler would also catch.
        EXPECT_STREQ("Exception", e.ClassName());
        EXPECT_EQ("raised 100%", e.Message);
    }
    // Mode 0 uses the standard dialog even with a core log installed.
    TCoreTestDouble core;
    ReportErrorMsg("still a box", ErrorModeBox);
    EXPECT_EQ(2u, boxes.Count());
    EXPECT_TRUE(core.Logs().empty());
}

// A language manager that counts its destructions.
class TCountingLangMgr : public THvxLangMgrBase {
public:
    explicit TCountingLangMgr(int* destroyed) : destroyed_(destroyed) {}
    ~TCountingLangMgr() override { ++*destroyed_; }
    std::string GetStr(int32_t) const override { return {}; }
    bool IsActive() const override { return false; }
    void SetActive(bool) override {}

private:
    // Not owned. The counter must outlive the manager, whose destructor writes to it.
    int* destroyed_;
};

TEST(ApplicationBaseCoreTest, FreesTheLanguageManagerOnlyWhenOwning)
{
    int destroyed = 0;
    // On the stack and declared before the core that refers to it, so it outlives that core.
    // Deleting it there would be an error, hence false for ownership.
    TCountingLangMgr kept(&destroyed);
    {
        TApplicationBaseCore core(&kept, false);
        EXPECT_EQ(&kept, core.LangManager);
        EXPECT_FALSE(core.OwnsLangManager);
    }
    EXPECT_EQ(0, destroyed);
    {
        // Allocated with new because the owning core deletes it. The count goes from 0 to 1 when
        // the block ends, while kept is still alive and not yet counted.
        TApplicationBaseCore core(new TCountingLangMgr(&destroyed), true);
        EXPECT_TRUE(core.OwnsLangManager);
    }
    EXPECT_EQ(1, destroyed);
}

}  // namespace
}  // namespace orbenta
