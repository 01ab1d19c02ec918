/*
 * Opens the settings form of CT viewer links on an ini file held in memory and checks what it
 * shows, what OK stores and what stays untouched otherwise. Execute blocks while the form is open,
 * so a timer is started before the call; its callback runs inside the form's event loop, works on
 * the widgets and closes the form. Execute then returns whether values were stored. The results
 * are read straight from the ini file, or through a link or page made from the same storage.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "foundation/settings/IniFileStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/CommandLineViewerLinks.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/ObjectSettingsEditForm.h"

namespace orbenta::CtPlugin {
namespace {

// The storage writes through to ini, so tests can change values by way of the form and check them
// in ini directly.
class ObjectSettingsEditFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // The tests compare button texts such as "Cancel", so the English texts have to be active
        // before a form is made.
        testing_support::ActivateEnglishGlobTexts();
    }

    // Runs Execute for ViewerId while Body works on the shown form; true when Execute said stored.
    bool Edit(const char* ViewerId, const std::function<void(TObjectSettingsEditForm&)>& Body)
    {
        // Reset for each call, because a test may call Edit more than once and a leftover true
        // would hide a form that never appeared.
        shown = false;
        int polls = 0;
        // Looks every 10 ms for a visible form and schedules itself again until it finds one.
        // After 1000 misses, about ten seconds, it stops waiting and goes on to the check below.
        std::function<void()> poll = [&] {
            auto* form = dynamic_cast<TObjectSettingsEditForm*>(QApplication::activeModalWidget());
            if ((form == nullptr || !form->isVisible()) && ++polls < 1000) {
                QTimer::singleShot(10, poll);
                return;
            }
            // A failed ASSERT leaves only this callback, not the test, which is why the tests
            // check shown as well.
            ASSERT_NE(nullptr, form);
            shown = true;
            // Body has to close the form as its last step, since Execute does not return before
            // that.
            Body(*form);
        };
        QTimer::singleShot(10, poll);
        return TObjectSettingsEditForm::Execute(*GetCtViewersFactoryList().FindByName(ViewerId), *storage, nullptr);
    }

    TCoreTestDouble core;
    // UseTempDir is left out on purpose of the checks: a test can tell from its mere presence that
    // something was stored.
    TMemIniFile ini{"", "[CS3D]\nExeFn=/opt/cs3d/viewer\n"};
    // Declared after ini because it is built on its address, and so destroyed before it.
    IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    bool shown = false;
};

TEST_F(ObjectSettingsEditFormTest, TheFormShowsTheStoredValuesBesideItsButtonsAndOkStoresTheEdits)
{
    const bool stored = Edit("CS3D", [](TObjectSettingsEditForm& form) {
        EXPECT_EQ("CS3D", form.windowTitle().toStdString());
        auto* edit = form.findChild<QLineEdit*>("ExeFnEdit");
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ("/opt/cs3d/viewer", edit->text().toStdString());
        auto* ok = form.findChild<QPushButton*>("OKBtn");
        auto* cancel = form.findChild<QPushButton*>("CancelBtn");
        ASSERT_NE(nullptr, ok);
        ASSERT_NE(nullptr, cancel);
        EXPECT_EQ("OK", ok->text().toStdString());
        EXPECT_EQ("Cancel", cancel->text().toStdString());
        // The frame at the top left, the buttons in the column to its right, nothing cut off.
        const QRect frame = form.Frame()->geometry();
        EXPECT_EQ(QPoint(0, 0), frame.topLeft());
        // The buttons' column takes the 100 pixels beside the frame.
        EXPECT_EQ(frame.width() + 100, form.width());
        // The taller of the two columns decides. QRect::bottom() is the last row inside, hence the
        // + 1 before the margin of 8: a button at y 40 with height 25 has bottom 64 and needs a
        // height of 73.
        EXPECT_EQ(std::max(frame.height() + 10, cancel->geometry().bottom() + 1 + 8), form.height());
        EXPECT_GE(ok->x(), frame.right());
        EXPECT_LE(cancel->geometry().right(), form.width());
        EXPECT_GT(cancel->y(), ok->geometry().bottom());
        edit->setText("/opt/cs3d/other");
        form.findChild<QCheckBox*>("UseTempDirCk")->setChecked(true);
        // Comes last, because the click ends the form and with it the chance to edit.
        ok->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(stored);
    EXPECT_EQ("/opt/cs3d/other", ini.ReadString("CS3D", "ExeFn", ""));
    // The link made from the storage afterwards has the edited values.
    std::unique_ptr<TObjectSettingsObject> link = GetCtViewersFactoryList().FindByName("CS3D")->CreateFromStorage(*storage);
    // The casts are to references, so a link or settings object of the wrong type throws instead
    // of giving null.
    EXPECT_TRUE(dynamic_cast<TCtViewerLinkBase&>(*link).UseTempDir());
    EXPECT_EQ("/opt/cs3d/other", dynamic_cast<TCs3DSettings&>(*link->Settings()).ExeFn);
}

TEST_F(ObjectSettingsEditFormTest, CancelAndClosingStoreNothing)
{
    // Both ways out run on the same ini, so a value stored by the first would also show in the
    // second.
    for (const char* how : {"CancelBtn", "close"}) {
        const bool stored = Edit("CS3D", [how](TObjectSettingsEditForm& form) {
            form.findChild<QLineEdit*>("ExeFnEdit")->setText("/opt/changed");
            form.findChild<QCheckBox*>("UseTempDirCk")->setChecked(true);
            if (std::string(how) == "close") form.close();
            else form.findChild<QPushButton*>(how)->click();
        });
        EXPECT_TRUE(shown) << how;
        EXPECT_FALSE(stored) << how;
        EXPECT_EQ("/opt/cs3d/viewer", ini.ReadString("CS3D", "ExeFn", "")) << how;
        // The key must not exist at all; reading it with a default could not tell "not stored"
        // from "stored as the default".
        EXPECT_FALSE(ini.ValueExists("CS3D", "UseTempDir")) << how;
    }
}

TEST_F(ObjectSettingsEditFormTest, EveryViewerLinkIsEditedInTheFormAndItsLinkReadsWhatWasStored)
{
    TCtViewersFactoryList& list = GetCtViewersFactoryList();
    // Registering or removing a viewer link changes this count, which has to be adapted then.
    ASSERT_EQ(11, list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        TSettingsObjectFactory& factory = *list.GetItem(i);
        SCOPED_TRACE(factory.Name());
        // Each link starts with an empty ini, so the sections found later come from its own form.
        TMemIniFile stored("");
        const IntfPtr<ISettingsStorage> into = MakeIntf<TCustomIniFileStorage>(&stored, false);
        shown = false;
        int polls = 0;
        // Polls as Edit does, but writes to this link's own storage, which Edit cannot be given.
        std::function<void()> poll = [&] {
            auto* form = dynamic_cast<TObjectSettingsEditForm*>(QApplication::activeModalWidget());
            if ((form == nullptr || !form->isVisible()) && ++polls < 1000) {
                QTimer::singleShot(10, poll);
                return;
            }
            ASSERT_NE(nullptr, form);
            shown = true;
            EXPECT_EQ(factory.Caption(), form->windowTitle().toStdString());
            // The first text field of the link's page gets a value of its own.
            if (auto* edit = form->Frame()->findChild<QLineEdit*>()) edit->setText("/opt/viewer " + QString::number(i));
            // A page without a text field is only confirmed; with one, the index makes its value
            // unique, such as "/opt/viewer 3".
            form->findChild<QPushButton*>("OKBtn")->click();
        };
        QTimer::singleShot(10, poll);
        EXPECT_TRUE(TObjectSettingsEditForm::Execute(factory, *into, nullptr));
        EXPECT_TRUE(shown);
        TStringList sections;
        stored.ReadSections(sections);
        EXPECT_LE(1, sections.Count()) << "the link's own section is written";
        // The link made from the stored values shows them again in a new page.
        std::unique_ptr<TObjectSettingsFrame> frame(factory.CreateFrame(nullptr));
        // A new page holds nothing from the form just closed, so the text checked below must have
        // come from the storage.
        frame->LoadFromStorage(*into);
        if (auto* edit = frame->findChild<QLineEdit*>()) {
            EXPECT_EQ("/opt/viewer " + std::to_string(i), edit->text().toStdString());
        }
        EXPECT_NE(nullptr, factory.CreateFromStorage(*into));
    }
}

TEST_F(ObjectSettingsEditFormTest, AFactoryWithoutAFrameShowsNothing)
{
    // A list of its own keeps the extra factory out of the shared one, whose count another test
    // checks.
    TSettingsObjectFactoryList list("frameless");
    TSettingsObjectFactory* factory =
        list.Register("PLAIN", "Plain", ObjectClassOf<TCs3DViewerLink>, SettingsClassOf<TCs3DSettings>, nullptr);
    // No timer is started here: without a frame Execute has to return at once, and a form that did
    // open would block the test.
    EXPECT_FALSE(TObjectSettingsEditForm::Execute(*factory, *storage, nullptr));
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    EXPECT_EQ("/opt/cs3d/viewer", ini.ReadString("CS3D", "ExeFn", ""));
}

}  // namespace
}  // namespace orbenta::CtPlugin
