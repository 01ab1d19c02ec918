// The standard dialogs' captions and buttons in the program's language.
#include <gtest/gtest.h>

#include <string>

#include "app/core/HookResourceStrings.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

class HookResourceStringsTest : public testing_support::StorageTest {
protected:
    void TearDown() override
    {
        ClearMsgDlgTexts();
        StorageTest::TearDown();
    }
};

TEST_F(HookResourceStringsTest, CaptionsAndButtonsComeFromTheLanguageTexts)
{
    InstallStandardDialogTexts([](int32_t id) { return "T" + std::to_string(id); });
    EXPECT_EQ("T1737", MsgDlgTypeCaption(TMsgDlgType::mtWarning));
    EXPECT_EQ("T1739", MsgDlgTypeCaption(TMsgDlgType::mtConfirmation));
    EXPECT_EQ("Error", MsgDlgTypeCaption(TMsgDlgType::mtError));  // not among the replaced texts
    EXPECT_EQ("T1731", MsgDlgButtonCaption(TMsgDlgBtn::mbYes));
    EXPECT_EQ("T317", MsgDlgButtonCaption(TMsgDlgBtn::mbAll));
    EXPECT_EQ("T1736", MsgDlgButtonCaption(TMsgDlgBtn::mbYesToAll));
    EXPECT_EQ("T495", MsgDlgButtonCaption(TMsgDlgBtn::mbHelp));
    EXPECT_EQ("T29", MsgDlgText("Help"));
    EXPECT_EQ("Close", MsgDlgButtonCaption(TMsgDlgBtn::mbClose));
    EXPECT_EQ("?No help available", MsgDlgText("No help available"));

    // The program's English file gives the texts their usual form.
    InstallStandardDialogTexts();
    EXPECT_EQ("All", MsgDlgButtonCaption(TMsgDlgBtn::mbAll));
    EXPECT_EQ("&Yes", MsgDlgButtonCaption(TMsgDlgBtn::mbYes));
}

TEST_F(HookResourceStringsTest, TextsThatDoNotFitReplaceNothing)
{
    // 15 texts of 66 characters and "?No help available" need 15 * 67 + 19 = 1024.
    EXPECT_EQ("Please increase HvxHookResourceStrings.ResStringCharCnt (current=1000, needed=1024)",
              MessageOf([] { InstallStandardDialogTexts([](int32_t) { return std::string(66, 'x'); }); }));
    EXPECT_EQ("&Yes", MsgDlgButtonCaption(TMsgDlgBtn::mbYes));
    // Characters, not bytes, count: texts of 64 two-byte letters fit (15 * 65 + 19 = 994).
    InstallStandardDialogTexts([](int32_t) {
        std::string text;
        for (int i = 0; i < 64; ++i) text += "\xC3\xA9";
        return text;
    });
    EXPECT_EQ(128u, MsgDlgButtonCaption(TMsgDlgBtn::mbYes).size());
}

}  // namespace
}  // namespace orbenta
