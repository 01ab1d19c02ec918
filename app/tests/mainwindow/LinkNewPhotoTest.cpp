// A practice program's newphoto in the real main window, with the test module MxProbe bound to the
// first X-ray button: the acquisition starts for the named patient, the input form opens with the
// link's teeth selected, and the next form opened from the button has none of them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include <chrono>
#include <filesystem>
#include <string>

#include "acquisition/XrayManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"

namespace orbenta::window_flow_test {
namespace {

class LinkNewPhotoTest : public WindowOnDatabaseTest {
protected:
    void StartWorkstation()
    {
        StartWindow();
        {
            const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
            ASSERT_TRUE(store);
            orbenta::testing::SetUpProbeSensor(*store, OB_MX_MODULE_FILE, temp.PathOf("plugins"), "state:3;state:0");
        }
        RestartProgram();
        OpenNewPatient("T-1");
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
};

TEST_F(LinkNewPhotoTest, TheLinksTeethAreSelectedInTheInputFormItOpens)
{
    StartWorkstation();
    if (HasFatalFailure()) return;
    std::string selected = "none";
    bool shown = false;
    const bool ran = WithModalForm<TInputFormMx>(
        [&] {
            int32_t result = -1;
            std::string answer;
            ASSERT_TRUE(window->ExecuteLinkCommand("%OBCMD%=newphoto|100~T-1|11~0|201~17|600~0", true, result, answer));
            EXPECT_EQ(0, result);
            // The acquisition starts once the command has returned.
            orbenta::testing::ProcessEventsUntil([&] { return shown; }, std::chrono::seconds(30));
        },
        [&](TInputFormMx& Form) {
            shown = true;
            selected = Form.SelectedToothText();
        });
    EXPECT_TRUE(ran);
    EXPECT_EQ("17", selected);

    // The teeth were the link's acquisition's only.
    selected = "none";
    EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); },
                                            [&](TInputFormMx& Form) { selected = Form.SelectedToothText(); }));
    EXPECT_EQ("", selected);
}

}  // namespace
}  // namespace orbenta::window_flow_test
