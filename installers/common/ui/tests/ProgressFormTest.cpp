// The extraction's progress window, driven offscreen while a real archive is extracted.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "installers/common/ConsoleRunner.h"
#include "installers/common/ui/ProgressForm.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/MainForm.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageLoop.h"

namespace orbenta {
namespace {
namespace fs = std::filesystem;

// The user interface's messages while the extraction runs, as the program's own loop delivers
// them; Step sees the window at each call.
class ProgressFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made.
        orbenta::testing::TestApp();
        QApplication::setApplicationDisplayName("Database installer");
        // Events go first, so Step sees the window after pending clicks and repaints. The old
        // handler is kept before the first ASSERT below, because TearDown runs even when SetUp
        // fails.
        previous_ = SetProcessMessagesHandler([this] {
            QApplication::processEvents();
            if (Step) Step();
        });
        // Random bytes hardly shrink under deflate, so each entry stays near 400000 bytes and
        // gives the extraction real work to report on.
        const std::string script =
            "import os, sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "    z.writestr('client/one.bin', os.urandom(400000))\n"
            "    z.writestr('client/two.bin', os.urandom(400000))\n";
        archive_ = folder_.PathOf("payload.zip");
        ASSERT_TRUE(RunConsoleProgram(TProcessCommand{"python3", {"-c", script, archive_}}, "", nullptr, nullptr));
        destination_ = folder_.Path() / "dest";
        fs::create_directory(destination_);
    }
    // The handler captures this fixture, so it must be gone before the fixture is.
    void TearDown() override { SetProcessMessagesHandler(previous_); }

    // Empty until a test sets it; the lambdas refer to locals of the test body.
    std::function<void()> Step;
    testing_support::TTempFolder folder_{"progressform"};
    std::string archive_;
    fs::path destination_;
    TProcessMessagesHandler previous_;
};

TEST_F(ProgressFormTest, ShowsTheFileAndItsProgressAndHidesAtTheEnd)
{
    TZip zip;
    zip.SetArchiveFileName(archive_);
    zip.DestinationFolder = destination_.string();
    // The form keeps a reference to zip, so it is declared after it and destroyed before it.
    TProgressForm form(zip);
    zip.ProgressView = &form;
    EXPECT_EQ(form.ProgressLabel->text(), "wait ...");
    EXPECT_EQ(form.windowTitle(), "Database installer");
    EXPECT_EQ(form.size(), QSize(300, 100));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.CancelButton->isDefault());
    // The ampersand marks the shortcut letter and stays part of the text.
    EXPECT_EQ(form.CancelButton->text(), "&Cancel");
    EXPECT_EQ(form.ProgressLabel->geometry().top(), 15);
    EXPECT_EQ(form.ProgressBar->geometry().top(), 35);
    EXPECT_EQ(form.CancelButton->geometry().top(), 60);
    // Centred: as much room on either side.
    for (const QWidget* control : {static_cast<QWidget*>(form.ProgressLabel), static_cast<QWidget*>(form.ProgressBar),
                                   static_cast<QWidget*>(form.CancelButton)})
        EXPECT_NEAR(control->geometry().left(), 300 - control->geometry().left() - control->width(), 1);
    EXPECT_EQ(form.ProgressBar->width(), 280);

    QStringList labels;
    int highest = 0;
    bool visible = false;
    // Runs inside Extract, at each call of the message handler; a label seen again is not added
    // twice, so the list keeps the order of first appearance.
    Step = [&] {
        visible = visible || form.isVisible();
        if (!labels.contains(form.ProgressLabel->text())) labels.append(form.ProgressLabel->text());
        highest = std::max(highest, form.ProgressBar->value());
    };
    EXPECT_EQ(zip.Extract(), 2);
    EXPECT_TRUE(visible);
    // No "wait ..." in the list: the first file's name has to be in place before messages are
    // processed for the first time.
    EXPECT_EQ(labels, (QStringList{"client/one.bin", "client/two.bin"}));
    EXPECT_EQ(highest, 65535);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ProgressFormTest, CancelStopsTheExtraction)
{
    TZip zip;
    zip.SetArchiveFileName(archive_);
    zip.DestinationFolder = destination_.string();
    TProgressForm form(zip);
    zip.ProgressView = &form;
    Step = [&] {
        // Waits until the bar has moved, so the cancel comes in the middle of a file. The click
        // hides the form, which keeps later steps from clicking again.
        if (form.isVisible() && form.ProgressBar->value() > 0) QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    };
    EXPECT_EQ(zip.Extract(), 0);
    EXPECT_TRUE(zip.Cancel);
    EXPECT_FALSE(form.isVisible());
    // Neither a partly written file nor the "client" folder may be left behind.
    EXPECT_TRUE(fs::is_empty(destination_));
}

TEST_F(ProgressFormTest, CentredOverTheMainWindow)
{
    QWidget main;
    main.setGeometry(200, 150, 800, 600);
    main.show();
    SetApplicationMainForm(&main);
    // No archive is needed: only the window's position is tested, and nothing is extracted.
    TZip zip;
    TProgressForm form(zip);
    form.ShowProgress();
    const QPoint offset = form.frameGeometry().center() - main.frameGeometry().center();
    // Rounding of the two centres may differ by a pixel or two.
    EXPECT_LE(std::abs(offset.x()), 2);
    EXPECT_LE(std::abs(offset.y()), 2);
    form.HideProgress();
    // main is a local, so the global pointer to it is cleared before it goes out of scope. The
    // checks above are EXPECTs, which let the test get here even when they fail.
    SetApplicationMainForm(nullptr);
}

}  // namespace
}  // namespace orbenta
