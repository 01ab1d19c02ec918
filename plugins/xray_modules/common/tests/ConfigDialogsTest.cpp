// The module base's settings dialogs as the host opens them, through the probe module loaded by
// the program's loader, driven offscreen: the device dialog's caption, its gamma rows and their
// editing, what OK writes and what Cancel leaves; the driver-settings dialog of a module without
// a settings frame.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/common/tests/ProbeModuleTest.h"
#include "plugins/xray_modules/common/tests/WindowScript.h"

namespace orbenta::MxTest {
namespace {

// Opens the module's two settings dialogs offscreen and checks what the module, its device
// instance and the recording link hold afterwards. Each test hands RunWithScript the dialog's
// name, the steps to run on the open window and the call that opens it. The steps have to press OK
// or Cancel, since that ends the call and gives its result. Checks inside a step see the live
// widgets; checks after the call see what was written back.
class ConfigDialogsTest : public TProbeModuleFixture {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        TProbeModuleFixture::SetUp();
    }

    // Returns what ShowConfigDialog returned, true after OK and false after Cancel in these tests.
    bool ShowDialog(IXrayDeviceInstance& Instance, std::vector<TStep> Steps)
    {
        // Counted before the move below, which leaves the content of Steps unspecified.
        const size_t steps = Steps.size();
        bool confirmed = false;
        const size_t done =
            RunWithScript("DevInstCfgDlg", std::move(Steps), [&] { confirmed = Instance.ShowConfigDialog(0, nullptr); });
        // Without this a script that stopped early would pass unnoticed, since the checks inside
        // its steps would not have run.
        EXPECT_EQ(steps, done);
        return confirmed;
    }
    static void Press(QWidget& Dialog, const char* Button) { Child<QPushButton>(Dialog, Button)->click(); }
    // Types Text into the gamma cell of Row and ends the edit with Key.
    static void EditGamma(QTreeWidget& Tree, int Row, const char* Text, Qt::Key Key)
    {
        // Column 1 holds the gamma as text; column 0 holds the category name and its check box.
        Tree.setCurrentItem(Tree.topLevelItem(Row), 1);
        Tree.editItem(Tree.topLevelItem(Row), 1);
        auto* editor = Tree.findChild<QLineEdit*>("GammaEdit");
        // ASSERT returns from this helper alone, so the calling step goes on with its next check.
        ASSERT_NE(nullptr, editor);
        editor->setText(Text);
        QTest::keyClick(editor, Key);
        // The tree ends an edit through its queue, and its editor goes later still.
        QCoreApplication::processEvents();
        // processEvents does not deliver deferred deletes, so they are sent by hand. An old editor
        // left in the tree could be found by name in place of the next row's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(ConfigDialogsTest, TheGammaOfEachSupportedCategoryIsEditedWithCommaOrDot)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBEPAN");
    instance->SetDescription("Room 2");
    // Reset after creating and naming the instance, so that IsModified further down speaks for the
    // dialog alone.
    module_->SetModified(false);

    EXPECT_TRUE(ShowDialog(*instance, {{Always(), [](QWidget& d) {
        EXPECT_EQ("Device configuration - Room 2", d.windowTitle().toStdString());
        EXPECT_TRUE(Child(d, "GammaFrame")->isVisible());
        auto& tree = *Child<QTreeWidget>(d, "vtGamma");
        ASSERT_EQ(3, tree.topLevelItemCount());
        EXPECT_EQ("Pan", tree.topLevelItem(0)->text(0).toStdString());
        EXPECT_EQ("Ceph", tree.topLevelItem(1)->text(0).toStdString());
        EXPECT_EQ("TMJ", tree.topLevelItem(2)->text(0).toStdString());
        // The comma is accepted and the cell is rewritten with a dot: "1,2" is shown as "1.2" and
        // stored as 1.2.
        EditGamma(tree, 0, "1,2", Qt::Key_Return);
        EXPECT_EQ("1.2", tree.topLevelItem(0)->text(1).toStdString());
        // Down ends the edit and moves on.
        EditGamma(tree, 1, "0.8", Qt::Key_Down);
        EXPECT_EQ("0.8", tree.topLevelItem(1)->text(1).toStdString());
        EXPECT_EQ(2, tree.indexOfTopLevelItem(tree.currentItem()));
        // Escape gives the edit up.
        EditGamma(tree, 2, "3", Qt::Key_Escape);
        // -1.5 is the value the instance came with, as nothing in this test sets it.
        EXPECT_EQ("-1.5", tree.topLevelItem(2)->text(1).toStdString());
        // The check box becomes Enabled, apart from the number: Pan gets a new gamma and stays
        // disabled, Ceph gets both.
        tree.topLevelItem(1)->setCheckState(0, Qt::Checked);
        Press(d, "OKBtn");
    }}}));

    EXPECT_TRUE(module_->IsModified());
    EXPECT_DOUBLE_EQ(1.2, instance->GetGammaSetting(TXrayDeviceCategory::dtPan)->Gamma);
    EXPECT_FALSE(instance->GetGammaSetting(TXrayDeviceCategory::dtPan)->Enabled);
    EXPECT_DOUBLE_EQ(0.8, instance->GetGammaSetting(TXrayDeviceCategory::dtCeph)->Gamma);
    EXPECT_TRUE(instance->GetGammaSetting(TXrayDeviceCategory::dtCeph)->Enabled);
    EXPECT_DOUBLE_EQ(-1.5, instance->GetGammaSetting(TXrayDeviceCategory::dtTmj)->Gamma);
    EXPECT_EQ("Room 2", instance->GetDescription());
    EXPECT_NE(std::find(host_.Calls.begin(), host_.Calls.end(), "DeviceDisplayNameChanged"), host_.Calls.end());
}

TEST_F(ConfigDialogsTest, AGammaThatIsNoNumberIsSaidAndTheOldValueStays)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBEPAN");
    instance->GetGammaSetting(TXrayDeviceCategory::dtPan)->Gamma = 0.9;
    EXPECT_TRUE(ShowDialog(*instance, {{Always(), [](QWidget& d) {
        auto& tree = *Child<QTreeWidget>(d, "vtGamma");
        // The bad text is dropped when the edit ends, so the cell shows 0.9 again before OK is
        // pressed, and OK still confirms the dialog.
        EditGamma(tree, 0, "abc", Qt::Key_Return);
        EXPECT_EQ("0.9", tree.topLevelItem(0)->text(1).toStdString());
        Press(d, "OKBtn");
    }}}));
    ASSERT_EQ(1u, link_.Messages.size());
    EXPECT_EQ("Invalid number:\r\nabc", link_.Messages[0]);
    EXPECT_DOUBLE_EQ(0.9, instance->GetGammaSetting(TXrayDeviceCategory::dtPan)->Gamma);
}

TEST_F(ConfigDialogsTest, WithoutGammasAndFramesTheDialogShowsTheDeviceOnly)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBE");
    // With an empty description the caption falls back to the module name and the device type.
    instance->SetDescription("");
    module_->SetModified(false);
    EXPECT_FALSE(ShowDialog(*instance, {{Always(), [](QWidget& d) {
        EXPECT_EQ("Device configuration - Probe X-ray module of the tests - Probe intra-oral sensor",
                  d.windowTitle().toStdString());
        EXPECT_FALSE(Child(d, "GammaFrame")->isVisible());
        EXPECT_FALSE(Child(d, "Seperator")->isVisible());
        EXPECT_EQ("Probe X-ray module of the tests", Child<QLabel>(d, "lb_modulename")->text().toStdString());
        EXPECT_EQ("Probe intra-oral sensor", Child<QLabel>(d, "lb_DeviceType")->text().toStdString());
        // A pending change, so that the checks after Cancel prove it was dropped and not merely
        // that nothing was typed.
        Child<QLineEdit>(d, "ed_Instancedescription")->setText("Room 3");
        Press(d, "CancelBtn");
    }}}));
    EXPECT_FALSE(module_->IsModified());
    EXPECT_EQ("", instance->GetDescription());
}

// Three openings: the first enlarges the window, the second sees what was remembered, the third
// runs without a user ini and gives the size to compare with. Were the plain size 400 by 300, the
// first would leave 440 by 330 and the second would open at 440 by 300.
TEST_F(ConfigDialogsTest, TheDeviceDialogOpensAtTheWidthTheUserLeftItAt)
{
    link_.UserIni = folder_.PathOf("user.ini");
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBEPAN");
    ShowDialog(*instance, {{Always(), [](QWidget& d) {
        d.resize(d.width() + 40, d.height() + 30);
        // The width is kept after Cancel too; it does not depend on confirming the dialog.
        Press(d, "CancelBtn");
    }}});
    QSize left;
    ShowDialog(*instance, {{Always(), [&](QWidget& d) {
        left = d.size();
        Press(d, "CancelBtn");
    }}});
    QSize first;
    // With no ini named there is no stored width to read, so the dialog opens at its own size.
    link_.UserIni.clear();
    ShowDialog(*instance, {{Always(), [&](QWidget& d) {
        first = d.size();
        Press(d, "CancelBtn");
    }}});
    // Its height is what its parts need.
    EXPECT_EQ(first.width() + 40, left.width());
    EXPECT_EQ(first.height(), left.height());
}

TEST_F(ConfigDialogsTest, TheDriverSettingsDialogOfAModuleWithoutAFrame)
{
    EXPECT_FALSE(module_->HasModuleConfigFrame());
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // Needed in each pass, so that the check at the end reflects this pass's button.
        module_->SetModified(false);
        bool open = false;
        bool confirmed = false;
        const size_t done = RunWithScript("ConfModuleDlg", {{Always(), [&](QWidget& d) {
            // Read while the dialog is up, because the flag is down again once
            // ShowModuleConfigDialog has returned.
            open = module_->IsModuleConfigDialogOpen();
            Press(d, ok ? "OKBtn" : "CancelBtn");
        }}}, [&] { confirmed = module_->ShowModuleConfigDialog(); });
        EXPECT_EQ(1u, done);
        EXPECT_TRUE(open);
        EXPECT_FALSE(module_->IsModuleConfigDialogOpen());
        EXPECT_EQ(ok, confirmed);
        // OK marks the module modified although nothing was edited; Cancel leaves it unmodified.
        EXPECT_EQ(ok, module_->IsModified());
    }
}

}  // namespace
}  // namespace orbenta::MxTest
