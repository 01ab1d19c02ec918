#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/ui/MainThreadDispatcher.h"
#include "platform/ui/MessageBoxProvider.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
using orbenta::testing::TestApp;

// Runs first when the whole program runs (CTest runs each test alone): no application object yet.
TEST(DispatcherWithoutApplication, RunsWorkAtOnce)
{
    if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "an application object exists already";
    EXPECT_TRUE(IsMainThread());
    int runs = 0;
    QueueToMainThread([&] { ++runs; });
    EXPECT_EQ(1, runs);
    std::jthread worker([&] { RunOnMainThread([&] { ++runs; }); });
    worker.join();
    EXPECT_EQ(2, runs);
}

TEST(Dispatcher, WorkFromAWorkerRunsOnTheGuiThread)
{
    TestApp();
    EXPECT_TRUE(IsMainThread());
    const QThread* gui = QThread::currentThread();
    std::atomic<bool> done = false, queuedRan = false;
    const QThread* ranOn = nullptr;
    bool workerSawMain = true;
    std::jthread worker([&] {
        workerSawMain = IsMainThread();
        RunOnMainThread([&] { ranOn = QThread::currentThread(); });
        QueueToMainThread([&] { queuedRan = true; });
        done = true;
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return done && queuedRan; }));
    EXPECT_FALSE(workerSawMain);
    EXPECT_EQ(gui, ranOn);
}

TEST(Dispatcher, ExceptionsReachTheWaitingCaller)
{
    TestApp();
    std::atomic<bool> done = false;
    std::string caught;
    std::jthread worker([&] {
        try {
            RunOnMainThread([] { throw std::runtime_error("no disk"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
    EXPECT_EQ("no disk", caught);

    // Queued work that raises does not disturb the event loop.
    bool after = false;
    QueueToMainThread([] { throw std::runtime_error("ignored"); });
    QueueToMainThread([&] { after = true; });
    EXPECT_TRUE(ProcessEventsUntil([&] { return after; }));
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        previous = SetMessageDialogProvider({});
        InstallQtMessageDialogProvider();
    }
    void TearDown() override { SetMessageDialogProvider(previous); }

    // Answers the next message box that shows (on the GUI thread) with what `answer` does to it.
    void AnswerNextBox(std::function<void(QMessageBox&)> answer)
    {
        auto* timer = new QTimer(&TestApp());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, timer, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            ++shown;
            answer(*box);
        });
        timer->start();
    }

    TMessageDialogProvider previous;
    int shown = 0;
};

TEST_F(MessageBoxTest, ShowsTheRequestAndAnswersTheClickedButton)
{
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QAbstractButton* defaultButton = nullptr;
    QMessageBox::StandardButtons standard;
    AnswerNextBox([&](QMessageBox& box) {
        text = box.text();
        caption = box.windowTitle();
        icon = box.icon();
        standard = box.standardButtons();
        defaultButton = box.defaultButton();
        EXPECT_EQ(box.button(QMessageBox::No), defaultButton);
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(mrCancel, MessageDlg("Delete \"x\"? 100%", TMsgDlgType::mtConfirmation, mbYesNoCancel, 0,
                                   TMsgDlgBtn::mbNo));
    EXPECT_EQ(1, shown);
    EXPECT_EQ("Delete \"x\"? 100%", text.toStdString());
    EXPECT_EQ("Confirm", caption.toStdString());
    EXPECT_EQ(QMessageBox::Question, icon);
    EXPECT_EQ(QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel), standard);
}

// A file or role name that holds markup shows as it is written, as wide as its characters.
TEST_F(MessageBoxTest, TextsWithMarkupShowLiterally)
{
    int textWidth = 0, literalWidth = 0;
    AnswerNextBox([&](QMessageBox& box) {
        auto* label = box.findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(nullptr, label);
        textWidth = label->sizeHint().width();
        literalWidth = label->fontMetrics().horizontalAdvance(label->text());
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(mrOk, MessageDlg("Locked by <b>anna</b>", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0));
    EXPECT_EQ(1, shown);
    EXPECT_GE(textWidth, literalWidth);
}

TEST_F(MessageBoxTest, IconsAndCaptionsFollowTheType)
{
    struct Case {
        TMsgDlgType type;
        QMessageBox::Icon icon;
        const char* caption;
    } cases[] = {{TMsgDlgType::mtError, QMessageBox::Critical, "Error"},
                 {TMsgDlgType::mtWarning, QMessageBox::Warning, "Warning"},
                 {TMsgDlgType::mtInformation, QMessageBox::Information, "Information"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        AnswerNextBox([&](QMessageBox& box) {
            EXPECT_EQ(c.icon, box.icon());
            EXPECT_EQ(c.caption, box.windowTitle().toStdString());
            box.button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(mrOk, MessageDlg("Ünïcödé", c.type, {TMsgDlgBtn::mbOK}, 0));
    }
}

TEST_F(MessageBoxTest, AllAndHelpButtons)
{
    // "All" is a button of its own; Help leaves the question open until another button closes it.
    AnswerNextBox([&](QMessageBox& box) {
        box.button(QMessageBox::Help)->click();
        AnswerNextBox([](QMessageBox& again) {
            for (QAbstractButton* b : again.buttons())
                if (b->text() == "&All") b->click();
        });
    });
    EXPECT_EQ(mrAll, MessageDlg("Replace?", TMsgDlgType::mtConfirmation,
                                {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbAll, TMsgDlgBtn::mbHelp}, 0));
    EXPECT_EQ(2, shown);
}

TEST_F(MessageBoxTest, AWorkerThreadWaitsForTheAnswerShownOnTheGuiThread)
{
    const QThread* shownOn = nullptr;
    // Ready before the question comes: the box may show in any event processing from now on.
    AnswerNextBox([&](QMessageBox& box) {
        shownOn = box.thread();
        box.button(QMessageBox::Retry)->click();
    });
    std::atomic<TModalResult> result = mrNone;
    std::jthread worker(
        [&] { result = MessageDlg("Retry?", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbAbort}, 0); });
    ASSERT_TRUE(ProcessEventsUntil([&] { return result.load() != mrNone; }));
    EXPECT_EQ(mrRetry, result.load());
    EXPECT_EQ(QThread::currentThread(), shownOn);
}

}  // namespace
}  // namespace orbenta
