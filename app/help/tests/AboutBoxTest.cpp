/*
 * Tests the about box through its public widgets and its timer: the texts and logo it shows, then
 * its modal use, its start-up use and how input closes it. The fixture supplies English texts and
 * a made-up version, and the expected strings are asked of the same version object the box was
 * built from.
 */
#include "app/help/AboutBox.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/help/tests/HelpTestSupport.h"
#include "foundation/system/VersionStrings.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {
namespace {

// Members are built in the order they are declared, so input exists before version is given its
// address. SetUp fills the fields after both are built and before a test creates a box.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::UseEnglishTexts();
        input.Major = 7;
        input.Minor = 2;
        input.Build = 1234;
        input.VersionLabel = "2026.1";
        input.EditionText = "Orbenta [UDI 0123456789] imaging";
    }
    TObVersionInput input;
    TObVersionStrings version{&input, false};
};

TEST_F(AboutBoxTest, ShowsTheVersionTexts)
{
    TAboutBox box(version);
    EXPECT_EQ("About Orbenta", box.windowTitle());
    EXPECT_EQ(QString::fromStdString(version.GetVersionText()), box.Frame->ProdNameLabel->text());
    EXPECT_EQ(QString::fromStdString(version.GetVersionBuildText()), box.Frame->ProdVersionLabel->text());
    EXPECT_EQ(QString::fromStdString(version.GetEditionName()), box.Frame->UDILabel->text());
    EXPECT_TRUE(box.Frame->CommentsLabel->text().startsWith("Xray and intra-oral image management"));
    EXPECT_EQ(526, box.Frame->width());
}

TEST_F(AboutBoxTest, TheLogoIsTheProgramsOwnFile)
{
    const QIcon file(QString::fromStdString(ProgramDataFolder() + "/orbenta.svg"));
    // Without this check a missing logo file could give two null images, which would compare equal
    // below.
    ASSERT_FALSE(file.pixmap(64).isNull());
    TAboutBox box(version);
    EXPECT_EQ(file.pixmap(64).toImage(), box.Frame->HvxLogoBtn->icon().pixmap(64).toImage());
}

TEST_F(AboutBoxTest, TheModalDialogShowsNoProgressAndDoesNotCloseByItself)
{
    TAboutBox box(version);
    box.SetProgressMax(10);
    bool stillOpenAfterTimer = false;
    // exec() blocks in its own event loop, so the checks are queued beforehand and run once that
    // loop turns. reject() ends the loop; the flag starts false, so it also proves that the checks
    // ran.
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(box.AdvProgress->isVisible());
        EXPECT_FALSE(box.AutoCloseTimer->isActive());
        stillOpenAfterTimer = box.isVisible();
        box.reject();
    });
    box.exec();
    EXPECT_TRUE(stillOpenAfterTimer);
}

TEST_F(AboutBoxTest, StartupPictureClosesByItselfOnlyWithoutProgressUnderWay)
{
    struct Case {
        const char* name;
        int progressMax;  // -1: progress never started
        int position;
        bool closes;
    };
    // Progress counts as under way only past position 0: 20 with position 0 closes like no
    // progress at all, while 20 with position 3 stays open.
    for (const Case& c : {Case{"no progress", -1, 0, true}, Case{"progress at 0", 20, 0, true},
                          Case{"progress under way", 20, 3, false}}) {
        TAboutBox box(version);
        box.NonModal = true;
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box)) << c.name;
        EXPECT_TRUE(box.AutoCloseTimer->isActive()) << c.name;
        EXPECT_EQ(2500, box.AutoCloseTimer->interval());
        if (c.progressMax >= 0) {
            box.SetProgressMax(c.progressMax);
            box.SetProgressPosition(c.position);
        }
        // Fires the timeout by hand instead of waiting 2500 ms. The timer must stop in all three
        // cases, also where the box stays open.
        QMetaObject::invokeMethod(box.AutoCloseTimer, "timeout");
        EXPECT_FALSE(box.AutoCloseTimer->isActive()) << c.name;
        EXPECT_EQ(!c.closes, box.isVisible()) << c.name;
    }
}

TEST_F(AboutBoxTest, PlainKeysAndMouseClicksCloseShiftedKeysDoNot)
{
    TAboutBox box(version);
    box.show();
    QTest::keyClick(&box, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_A);
    EXPECT_FALSE(box.isVisible());

    box.show();
    // This click lands on a child label and the later one on the frame itself, so the two take
    // different ways to the box. The same box is shown again after each close.
    QTest::mouseClick(box.Frame->CommentsLabel, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    box.show();
    QTest::mouseClick(box.Frame, Qt::RightButton);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
}  // namespace orbenta
