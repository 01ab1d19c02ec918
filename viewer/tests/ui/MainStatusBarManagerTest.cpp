/*
 * Drives the status bar manager against a real Qt main window and reads the results back from the
 * widgets themselves. The fixture builds a fresh window and manager for each test, and the tests
 * call the manager's setters, then check panel text, maximum width or progress value. Hiding a
 * panel is observed as a maximum width of zero, not through Qt's visibility.
 */
#include "viewer/ui/MainStatusBarManager.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// Member order matters: Qt needs the application object before any widget exists, and the manager
// takes the status bar of a window that must already be built.
class MainStatusBarManagerTest : public ::testing::Test {
protected:
    QApplication& app = orbenta::testing::TestApp();
    QMainWindow window;
    // The lookup knows only text 1929, so the word before the role name in the tests below can
    // come only from that id.
    TMainStatusBarManager bar{window.statusBar(), [](int32_t Id) { return Id == 1929 ? std::string("Role") : std::string(); }};
};

TEST_F(MainStatusBarManagerTest, BuildsTenPanelsInOrderAndAgainWithoutDoubling)
{
    // Collects direct children that carry the panel property, which leaves out widgets the status
    // bar creates for itself, such as its size grip.
    const auto panels = [&] {
        QStringList names;
        for (QWidget* w : window.statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->property("obStatusPanel").toBool()) names << w->objectName();
        return names;
    };
    const QStringList expected{"ProgressPanel", "StatusTextPanel", "UserPanel", "RolePanel", "BlankPanel4",
                               "BlankPanel5", "VersionPanel", "ImageCounterPanel", "BlankPanel8", "BlankPanel9"};
    EXPECT_EQ(expected, panels());
    EXPECT_EQ(145, bar.ProgressPanel()->maximumWidth());
    // A second manager on the same status bar must leave the same ten names in the same order.
    TMainStatusBarManager again(window.statusBar(), [](int32_t) { return std::string(); });
    EXPECT_EQ(expected, panels());
}

TEST_F(MainStatusBarManagerTest, ImageCounterTextsAndWidth)
{
    QLabel* counter = bar.ImageCounterPanel();
    bar.SetImageCounter(3, 12);
    EXPECT_EQ("3/12", counter->text());
    EXPECT_EQ(counter->fontMetrics().horizontalAdvance("3/12") + 25, counter->maximumWidth());
    // A total of zero drops the slash and the total, and the width is fitted again to the shorter
    // text.
    bar.SetImageCounter(3, 0);
    EXPECT_EQ("3", counter->text());
    const int width = counter->maximumWidth();
    EXPECT_EQ(counter->fontMetrics().horizontalAdvance("3") + 25, width);
    // A negative position shows a question mark and keeps the width fitted to "3" instead of
    // measuring again.
    bar.SetImageCounter(-1, 12);
    EXPECT_EQ("?", counter->text());
    EXPECT_EQ(width, counter->maximumWidth());
}

TEST_F(MainStatusBarManagerTest, HiddenRolePanelStaysHiddenUntilShown)
{
    bar.ShowRolePanel(false);
    // Setting the text while hidden must store it without widening the panel.
    bar.SetRoleText("Assistant");
    EXPECT_EQ("Role Assistant", bar.RolePanel()->text());
    EXPECT_EQ(0, bar.RolePanel()->maximumWidth());
    bar.ShowRolePanel(true);
    EXPECT_GT(bar.RolePanel()->maximumWidth(), 1000);
    bar.ClearRoleText();
    EXPECT_TRUE(bar.RolePanel()->text().isEmpty());
}

TEST_F(MainStatusBarManagerTest, ProgressStartsStepsAndEnds)
{
    // The third argument is the starting position, so a step of 5 gives 10 + 5 = 15.
    bar.StartProgress(0, 100, 10);
    bar.StepProgress(5);
    EXPECT_EQ(15, bar.ProgressPanel()->value());
    EXPECT_EQ(100, bar.ProgressPanel()->maximum());
    bar.SetProgress(0);
    EXPECT_EQ(0, bar.ProgressPanel()->value());
}

TEST_F(MainStatusBarManagerTest, TextPanels)
{
    bar.SetStatusText("Ready");
    bar.SetUserText("anna");
    bar.SetVersionText("1.0.0.7");
    EXPECT_EQ("Ready", bar.StatusPanel()->text());
    EXPECT_EQ("anna", bar.UserPanel()->text());
    EXPECT_EQ("1.0.0.7", bar.VersionPanel()->text());
    bar.SetStatusText("");
    EXPECT_TRUE(bar.StatusPanel()->text().isEmpty());
}

// Role and user names come from the database and the system: a name with markup shows as typed,
// as wide as its characters, not as the bold word the markup would make of it.
TEST_F(MainStatusBarManagerTest, NamesWithMarkupShowLiterally)
{
    bar.ShowRolePanel(true);
    bar.SetRoleText("<b>Admin</b>");
    bar.SetUserText("<i>anna</i>");
    bar.SetStatusText("<h1>big</h1>");
    for (QLabel* panel : {bar.RolePanel(), bar.UserPanel(), bar.StatusPanel()}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        EXPECT_GE(panel->sizeHint().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
        // One and a half line heights leaves room for a plain line but not for a heading drawn
        // large: at a font height of 16 the limit is 24.
        EXPECT_LE(panel->sizeHint().height(), panel->fontMetrics().height() * 3 / 2);
    }
    EXPECT_EQ("Role <b>Admin</b>", bar.RolePanel()->text());
}

}  // namespace
}  // namespace orbenta
