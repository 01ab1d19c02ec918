/*
 * Tests the shared menu together with a real help viewer on the program's own pages. PopupFor
 * readies the menu but does not open it, so the tests read the actions' flags and trigger them
 * directly. Where help was shown is told from the viewer: a full topic creates the help window,
 * while a pop-up only makes the viewer initialized and leaves the window null.
 */
#include "app/help/WhatsThisMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTest>
#include <QUrl>

#include "app/help/HtmlHelpViewer.h"
#include "app/help/tests/HelpTestSupport.h"

namespace orbenta {
namespace {

// The module keeps a reference to the viewer, so help is declared first: it is built before the
// module and destroyed after it. Each test gets a fresh viewer that has read no map yet, which the
// checks of Initialized() rely on.
class WhatsThisMenuTest : public ::testing::Test {
protected:
    // The menu is made with the fixture: the application must exist before.
    static void SetUpTestSuite() { testing::UseEnglishTexts(); }
    THTMLHelpViewer help{HelpFileFor(OB_HELP_PAGES, "ENU")};
    TCompModule module{help};
};

TEST_F(WhatsThisMenuTest, ItemsShowLanguageTexts)
{
    QStringList texts;
    // Separators are actions too; writing them as "-" lets one list check texts, order and
    // grouping.
    for (QAction* action : module.WhatsThisPopupMenu->actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(QStringList({"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select all", "-", "What's this?"}), texts);
}

TEST_F(WhatsThisMenuTest, EditCommandsFollowTheFieldsState)
{
    struct Case {
        const char* name;
        QString text;
        int selectFrom, selectLength;  // -1: nothing selected
        bool readOnly, typed, clipboardText;
        bool undo, cut, copy, paste, del, selectAll;
    };
    // Selecting 2 of the 4 letters turns on cut, copy, delete and select all; selecting all 4
    // turns select all off again. The read-only field keeps copy and select all, but paste stays
    // off although the clipboard holds text.
    const Case cases[] = {
        {"empty field", "", -1, 0, false, false, false, false, false, false, false, false, false},
        {"text, nothing selected", "Anna", -1, 0, false, false, true, false, false, false, true, false, true},
        {"part selected", "Anna", 0, 2, false, false, false, false, true, true, false, true, true},
        {"all selected", "Anna", 0, 4, false, false, false, false, true, true, false, true, false},
        {"typed into", "", -1, 0, false, true, false, true, false, false, false, false, true},
        {"read-only, selected", "Anna", 1, 2, true, false, true, false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        QLineEdit edit;
        edit.setText(c.text);
        edit.setReadOnly(c.readOnly);
        // Real key presses are needed here: setText() clears the undo history and the modified
        // flag, and undo is enabled only with both.
        if (c.typed) {
            edit.show();
            QTest::keyClicks(&edit, "Bo");
        }
        if (c.selectFrom >= 0) edit.setSelection(c.selectFrom, c.selectLength);
        QApplication::clipboard()->setText(c.clipboardText ? "clip" : "");
        // An empty text may still count as text on the clipboard, so it is cleared to make sure
        // that nothing can be pasted.
        if (!c.clipboardText) QApplication::clipboard()->clear();
        module.PopupFor(&edit);
        EXPECT_TRUE(module.CopyItem->isVisible()) << c.name;
        EXPECT_EQ(c.undo, module.UndoItem->isEnabled()) << c.name;
        EXPECT_EQ(c.cut, module.CutItem->isEnabled()) << c.name;
        EXPECT_EQ(c.copy, module.CopyItem->isEnabled()) << c.name;
        EXPECT_EQ(c.paste, module.PasteItem->isEnabled()) << c.name;
        EXPECT_EQ(c.del, module.DeleteItem->isEnabled()) << c.name;
        EXPECT_EQ(c.selectAll, module.SelectAllItem->isEnabled()) << c.name;
    }
}

TEST_F(WhatsThisMenuTest, EditCommandsActOnTheField)
{
    QLineEdit edit("Anna Meier");
    // Selects " Meier", the space and five letters, so that deleting it leaves "Anna".
    edit.setSelection(4, 6);
    // Each command as a user gives it: the menu opened again on the field first.
    const auto give = [&](QAction* Item) {
        // A disabled action ignores trigger(), and the enabled flags change only in PopupFor.
        // After the delete nothing is selected, so cut would stay off without a new call following
        // select all.
        module.PopupFor(&edit);
        // A failed ASSERT leaves only this lambda: the command is skipped, and the test goes on
        // with its next check.
        ASSERT_TRUE(Item->isEnabled()) << Item->text().toStdString();
        Item->trigger();
    };
    // The steps build on each other: delete leaves "Anna", select all marks it, cut moves it to
    // the clipboard and paste brings it back.
    give(module.DeleteItem);
    EXPECT_EQ("Anna", edit.text());
    give(module.SelectAllItem);
    EXPECT_EQ("Anna", edit.selectedText());
    give(module.CutItem);
    EXPECT_EQ("", edit.text());
    EXPECT_EQ("Anna", QApplication::clipboard()->text());
    give(module.PasteItem);
    EXPECT_EQ("Anna", edit.text());
}

TEST_F(WhatsThisMenuTest, OtherControlsHideTheEditCommands)
{
    QLabel label("Name:");
    module.PopupFor(&label);
    // An action's visibility is a flag of its own, so it can be read while the menu is closed.
    for (QAction* action : {module.UndoItem, module.CutItem, module.CopyItem, module.PasteItem, module.DeleteItem,
                            module.SelectAllItem})
        EXPECT_FALSE(action->isVisible());
    EXPECT_TRUE(module.WhatsThisItem->isVisible());
}

TEST_F(WhatsThisMenuTest, WhatsThisShowsTheControlsHelp)
{
    // A label without a control it labels: nothing happens.
    QLabel lonely("Total:");
    // The label has a context of its own, yet it is not used: a label only stands for its buddy,
    // and this one has none.
    SetHelpContext(&lonely, 21315);
    module.PopupFor(&lonely);
    module.WhatsThis();
    EXPECT_EQ(nullptr, help.HelpWindow());
    EXPECT_FALSE(help.Initialized());

    // A field's help is a pop-up, not the help window.
    QWidget form;
    auto* field = new QLineEdit(&form);
    SetHelpContext(field, 4300);
    auto* label = new QLabel("Patients:", &form);
    label->setBuddy(field);
    module.PopupFor(label);
    module.WhatsThis();
    // The viewer reads its map only when a request with a context arrives, so this shows that the
    // label led to the field's number.
    EXPECT_TRUE(help.Initialized());
    EXPECT_EQ(nullptr, help.HelpWindow());

    // A tab page's help is a full topic.
    QTabWidget tabs;
    auto* page = new QWidget;
    SetHelpContext(page, 21313);
    // addTab moves the page into the tab control's inner stack, and by that parentage the menu
    // recognizes a tab page.
    tabs.addTab(page, "Contrast");
    module.PopupFor(page);
    module.WhatsThis();
    ASSERT_NE(nullptr, help.HelpWindow());
    EXPECT_EQ("contrast.html", help.CurrentPage());

    // A window's help is a full topic; context 0 shows nothing.
    help.ShowContext(0);
    QWidget window;
    // A widget without a parent is a window. It has no context yet, so the start page opened just
    // before must remain.
    module.PopupFor(&window);
    module.WhatsThis();
    EXPECT_EQ("index.html", help.CurrentPage());
    SetHelpContext(&window, 92);
    // PopupFor is not needed again: the control is still remembered, and its context is read at
    // each call.
    module.WhatsThis();
    EXPECT_EQ("measure.html", help.CurrentPage());
    help.ShutDown();
}

TEST_F(WhatsThisMenuTest, MenuItemHelpIsAPopupOnlyWithAContext)
{
    // No context was set, which reads as 0, so the viewer is not called at all.
    QAction none("Status");
    module.ShowContextHelp(&none);
    EXPECT_FALSE(help.Initialized());
    QAction item("Statistics");
    SetHelpContext(&item, 21315);
    module.ShowContextHelp(&item);
    EXPECT_TRUE(help.Initialized());
    EXPECT_EQ(nullptr, help.HelpWindow());
}

}  // namespace
}  // namespace orbenta
