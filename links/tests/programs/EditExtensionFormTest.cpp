// The editor of a user-defined program, driven offscreen as a user drives it: the fields show the
// entry, OK refuses an empty or repeated name and keeps the dialog open, Cancel changes nothing,
// and the shortcut field turns the keys pressed into a shortcut's text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "links/programs/Extensions.h"
#include "links/programs/ui/EditExtensionForm.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

class EditExtensionFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
        auto notepad = std::make_unique<TExtension>();
        notepad->Name = "Notepad";
        list.Append(std::move(notepad));
        auto viewer = std::make_unique<TExtension>();
        viewer->Name = "Viewer";
        viewer->CmdLine = "/usr/bin/viewer";
        viewer->Parameters = "-p %PATID%";
        viewer->StartIn = "/srv";
        viewer->StartupMode = 3;
        viewer->StartupMonitor = 1;
        viewer->Placement = epAllMenus;
        viewer->ShortCut = "Ctrl+F2";
        viewer->ImageFolder = "kept";
        entry = &list.Append(std::move(viewer));
        form = std::make_unique<TEditExtensionForm>(list);
        form->Extension = entry;
        form->OldName = "Viewer";
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        SetMessageDialogProvider(previous);
    }
    void Rename(const QString& Name)
    {
        form->ExtNameEdit->setText(Name);
        QTest::mouseClick(form->OKBtn, Qt::LeftButton);
    }

    TExtensionsList list;
    TExtension* entry = nullptr;
    std::unique_ptr<TEditExtensionForm> form;
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
};

TEST_F(EditExtensionFormTest, TheFieldsShowTheEntryAndOkCopiesThemBack)
{
    EXPECT_EQ("Viewer", form->ExtNameEdit->text());
    EXPECT_EQ("-p %PATID%", form->ExtParmsEdit->text());
    EXPECT_EQ("Minimized", form->ExtStartupCb->currentText());
    EXPECT_EQ(1, form->ExtMonitorUd->value());
    EXPECT_EQ("All menus", form->ExtPlacementCb->currentText());
    EXPECT_EQ("Ctrl+F2", form->ShortcutEdit->text());

    form->ExtParmsEdit->setText("-n \"%PATLNAME%\"");
    form->ExtStartupCb->setCurrentIndex(2);
    form->ExtPlacementCb->setCurrentIndex(1);
    Rename("Viewer");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QDialog::Accepted, form->result());
    EXPECT_EQ("-n \"%PATLNAME%\"", entry->Parameters);
    EXPECT_EQ(2, entry->StartupMode);
    EXPECT_EQ(epContextMenu, entry->Placement);
    EXPECT_EQ("kept", entry->ImageFolder);
}

TEST_F(EditExtensionFormTest, AnEmptyOrRepeatedNameIsRefusedAndTheDialogStaysOpen)
{
    Rename("NOTEPAD");
    Rename("");
    EXPECT_EQ((std::vector<std::string>{"Duplicate extension name: NOTEPAD", "The extension name cannot be empty"}), boxes);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ("Viewer", entry->Name);
    QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(QDialog::Rejected, form->result());
    EXPECT_EQ("Viewer", entry->Name);
    EXPECT_EQ("-p %PATID%", entry->Parameters);
}

TEST_F(EditExtensionFormTest, TheShortcutFieldTakesTheKeysPressedWithTheirModifiers)
{
    struct TCase {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Expected;
    };
    const TCase cases[] = {
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+F5"},
        {Qt::Key_Minus, Qt::ControlModifier, "Ctrl+Shift+F5"},
        {Qt::Key_7, Qt::AltModifier, "Alt+7"},
        {Qt::Key_Q, Qt::NoModifier, "Q"},
        {Qt::Key_Backspace, Qt::NoModifier, ""},
        {Qt::Key_F12, Qt::NoModifier, "F12"},
        {Qt::Key_Delete, Qt::NoModifier, ""},
    };
    for (const TCase& c : cases) {
        QTest::keyClick(form->ShortcutEdit, c.Key, c.Modifiers);
        EXPECT_EQ(c.Expected, form->ShortcutEdit->text().toStdString()) << c.Key;
    }
    QTest::keyClick(form->ShortcutEdit, Qt::Key_F3, Qt::ControlModifier);
    QTest::mouseClick(form->OKBtn, Qt::LeftButton);
    EXPECT_EQ("Ctrl+F3", entry->ShortCut);
}

}  // namespace
}  // namespace orbenta
