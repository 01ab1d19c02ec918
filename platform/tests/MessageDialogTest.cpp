#include "platform/win/MessageDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orbenta {
namespace {

using enum TMsgDlgBtn;

class MessageDialogTest : public testing::Test {
protected:
    void SetUp() override { SetMessageDialogProvider({}); }
    void TearDown() override { SetMessageDialogProvider({}); }
};

TEST_F(MessageDialogTest, WithoutProviderAnswersTheDefaultButton)
{
    struct Case {
        TMsgDlgButtons buttons;
        std::optional<TMsgDlgBtn> preferred;
        TModalResult expected;
    };
    const Case cases[] = {
        {{mbOK}, {}, mrOk},
        {mbOKCancel, {}, mrOk},
        {mbYesNo, {}, mrYes},
        {mbYesNoCancel, {}, mrYes},
        {mbAbortRetryIgnore, {}, mrAbort},
        {{mbRetry, mbCancel}, {}, mrCancel},  // the dialog shows Cancel first
        {{mbNo, mbCancel}, {}, mrNo},
        {{mbCancel, mbOK}, {}, mrOk},  // OK wins wherever it stands
        {{mbHelp, mbClose}, {}, mrClose},
        {{mbHelp}, {}, mrNone},
        {{}, {}, mrNone},
        {mbYesNo, mbNo, mrNo},
        {mbOKCancel, mbCancel, mrCancel},
        {mbYesNo, mbOK, mrYes},  // a default outside the set is ignored
        {{mbOK, mbHelp}, mbHelp, mrOk},
        {{mbYesToAll, mbNoToAll, mbAll}, {}, mrAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.Bits());
        testing::internal::CaptureStderr();
        const TModalResult result =
            c.preferred
                ? MessageDlg("Question?", TMsgDlgType::mtConfirmation, c.buttons, 0, *c.preferred)
                : MessageDlg("Question?", TMsgDlgType::mtConfirmation, c.buttons, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Confirm: Question?\n");
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(MessageDialogTest, WithoutProviderTheTextGoesToStandardError)
{
    const std::pair<TMsgDlgType, std::string> cases[] = {
        {TMsgDlgType::mtWarning, "Warning: Disk almost full\n"},
        {TMsgDlgType::mtError, "Error: Disk almost full\n"},
        {TMsgDlgType::mtInformation, "Information: Disk almost full\n"},
        {TMsgDlgType::mtConfirmation, "Confirm: Disk almost full\n"},
        {TMsgDlgType::mtCustom, "Message: Disk almost full\n"},
    };
    for (const auto& [type, expected] : cases) {
        testing::internal::CaptureStderr();
        MessageDlgPos("Disk almost full", type, {mbOK}, 0, 10, 10);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
}

TEST_F(MessageDialogTest, MessageBoxCarriesItsOwnCaption)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxDlg("Retry?", "error", TMsgDlgType::mtInformation, mbYesNo), mrYes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: Retry?\n");

    std::vector<TMessageDlgRequest> seen;
    const TMessageDialogProvider before = SetMessageDialogProvider([&](const TMessageDlgRequest& r) {
        seen.push_back(r);
        return mrNo;
    });
    EXPECT_EQ(MessageBoxDlg("Retry?", "Error", TMsgDlgType::mtInformation, mbYesNo), mrNo);
    SetMessageDialogProvider(before);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].Caption, "Error");
    EXPECT_EQ(seen[0].X, -1);
    EXPECT_EQ(seen[0].DefaultButton, TMsgDlgBtn::mbYes);
}

TEST_F(MessageDialogTest, ProviderReceivesTheRequest)
{
    std::vector<TMessageDlgRequest> seen;
    const TMessageDialogProvider before =
        SetMessageDialogProvider([&](const TMessageDlgRequest& r) {
            seen.push_back(r);
            return mrNo;
        });
    EXPECT_FALSE(before);

    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageDlgPos("Delete 3 images?", TMsgDlgType::mtConfirmation, mbYesNoCancel, 42,
                            10, 20, mbCancel),
              mrNo);
    EXPECT_EQ(MessageDlg("Saved", TMsgDlgType::mtInformation, {mbOK}, 0), mrNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].Text, "Delete 3 images?");
    EXPECT_EQ(seen[0].DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(seen[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(seen[0].HelpCtx, 42);
    EXPECT_EQ(seen[0].X, 10);
    EXPECT_EQ(seen[0].Y, 20);
    EXPECT_EQ(seen[0].DefaultButton, mbCancel);
    EXPECT_EQ(seen[1].X, -1);
    EXPECT_EQ(seen[1].Y, -1);
    EXPECT_EQ(seen[1].DefaultButton, mbOK);

    // Installing another returns this one; an empty provider restores the fallback.
    TMessageDialogProvider mine =
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrIgnore; });
    ASSERT_TRUE(mine);
    EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtError, mbAbortRetryIgnore, 0), mrIgnore);
    SetMessageDialogProvider(mine);
    EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtError, mbAbortRetryIgnore, 0), mrNo);
    SetMessageDialogProvider({});
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtError, mbAbortRetryIgnore, 0), mrAbort);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: x\n");
}

TEST_F(MessageDialogTest, InstallingWhileOtherThreadsAsk)
{
    std::atomic<int> answered{0};
    const auto counting = [&](const TMessageDlgRequest&) {
        ++answered;
        return mrOk;
    };
    SetMessageDialogProvider(counting);
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (MessageDlg("x", TMsgDlgType::mtInformation, {mbOK}, 0) != mrOk) {
                    wrong = true;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        SetMessageDialogProvider(counting);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(wrong);
    EXPECT_EQ(answered.load(), 8000);
}

TEST(MsgDlgButtonsTest, SetOperations)
{
    EXPECT_TRUE(mbYesNoCancel.Contains(mbCancel));
    EXPECT_FALSE(mbYesNo.Contains(mbCancel));
    EXPECT_EQ(mbYesNo + TMsgDlgButtons{mbCancel}, mbYesNoCancel);
    EXPECT_EQ(mbYesNoCancel - TMsgDlgButtons{mbCancel}, mbYesNo);
    EXPECT_TRUE(TMsgDlgButtons{}.Empty());
    EXPECT_TRUE(mbAbortRetryIgnore.Contains(mbRetry));
    EXPECT_TRUE(mbOKCancel.Contains(mbOK));
    EXPECT_EQ(ModalResultOf(mbYesToAll), mrYesToAll);
    EXPECT_EQ(ModalResultOf(mbClose), mrClose);
    EXPECT_EQ(ModalResultOf(mbHelp), mrNone);
}

}  // namespace
}  // namespace orbenta
