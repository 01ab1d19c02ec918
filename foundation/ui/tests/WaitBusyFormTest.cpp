// The modal wait box: shown only for 1 to 60000 milliseconds, modal and without system buttons,
// closed by its own timer, and the program's event loop keeps running while it is up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/ui/WaitBusyForm.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// What was on screen while ShowWaitBusyForm ran, seen from the event loop.
struct TSeen {
    bool Box = false;
    std::string Caption, Text;
    bool Modal = false;
    bool CloseButton = true;
    bool PlainText = false;
    int Ticks = 0;
};

TSeen RunWaitBox(const std::string& Text, int32_t Milliseconds)
{
    orbenta::testing::TestApp();
    testing_support::ActivateEnglishGlobTexts();
    TSeen seen;
    QWidget window;
    window.show();
    // A timer of the program's window: it ticks only while the event loop runs.
    QTimer ticker(&window);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++seen.Ticks;
        if (auto* box = dynamic_cast<Twaitbusyform*>(QApplication::activeModalWidget())) {
            seen.Box = true;
            seen.Caption = box->windowTitle().toStdString();
            seen.Text = box->MessageLabel->text().toStdString();
            seen.Modal = box->isModal();
            seen.CloseButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            seen.PlainText = box->MessageLabel->textFormat() == Qt::PlainText;
        }
    });
    ticker.start(5);
    ShowWaitBusyForm(Text, Milliseconds);
    ticker.stop();
    EXPECT_EQ(nullptr, QApplication::activeModalWidget()) << "the box is still up";
    return seen;
}

TEST(WaitBusyFormTest, TheBoxIsModalAndClosesItselfWhileTheWindowsKeepRunning)
{
    const TSeen seen = RunWaitBox("Activating sensor", 300);
    EXPECT_TRUE(seen.Box);
    EXPECT_EQ(GetLangStr(950), seen.Caption);
    EXPECT_EQ("Activating sensor", seen.Text);
    EXPECT_TRUE(seen.Modal);
    EXPECT_FALSE(seen.CloseButton);
    EXPECT_TRUE(seen.PlainText);
    // The event loop ran while the box waited: the window's timer was served.
    EXPECT_GT(seen.Ticks, 0);
}

TEST(WaitBusyFormTest, TimesOutsideOneToSixtyThousandMillisecondsShowNothing)
{
    for (const int32_t milliseconds : {0, -1, 60001, 2'000'000'000}) {
        SCOPED_TRACE(milliseconds);
        const TSeen seen = RunWaitBox("Activating sensor", milliseconds);
        EXPECT_FALSE(seen.Box);
        // It returned at once: the event loop never ran inside it.
        EXPECT_EQ(0, seen.Ticks);
    }
}

}  // namespace
}  // namespace orbenta
