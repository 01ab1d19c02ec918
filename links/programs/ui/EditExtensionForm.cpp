/*
 * Builds the dialog in code, fills it from the caller's entry each time it is shown and writes it
 * back on OK. The fields are the only working copy: the entry is touched in OKBtnClick alone,
 * after the name has passed its checks, so leaving by any other way changes nothing in it. Key
 * presses in the shortcut field go through eventFilter to ShortcutEditKeyDown, which replaces
 * normal typing there.
 */
#include "links/programs/ui/EditExtensionForm.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/BrowseFolder.h"
#include "foundation/ui/DialogParts.h"
#include "links/programs/Extensions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

QString FromStd(const std::string& Text) { return QString::fromStdString(Text); }

// A field with its browse button beside it.
QWidget* WithButton(QLineEdit* Edit, QPushButton* Button)
{
    // The row has no parent yet; it becomes the dialog's child once the form layout holding it
    // joins the dialog's layout. The edit and the button move under the row.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Edit, 1);
    layout->addWidget(Button);
    return row;
}

}  // namespace

TEditExtensionForm::TEditExtensionForm(const TExtensionsList& List, QWidget* Parent) : QDialog(Parent), list_(List)
{
    setObjectName("EditExtensionForm");
    setWindowTitle(LangText(814));
    auto edit = [this](const char* Name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(Name);
        return e;
    };
    ExtNameEdit = edit("ExtNameEdit");
    ExtCmdLineEdit = edit("ExtCmdLineEdit");
    ExtParmsEdit = edit("ExtParmsEdit");
    ExtStartInEdit = edit("ExtStartInEdit");
    ShortcutEdit = edit("ShortcutEdit");
    // The filter sees a key press before the line edit does, which lets a key combination become
    // text.
    ShortcutEdit->installEventFilter(this);
    ExtCmdLineBtn = DialogButton("document-open", "...", "ExtCmdLineBtn", this);
    ExtStartInBtn = DialogButton("folder-open", "...", "ExtStartInBtn", this);
    ExtStartupCb = new QComboBox(this);
    ExtStartupCb->setObjectName("ExtStartupCb");
    // The position in this list is the stored StartupMode, so 824 before 823 matters: reordering
    // the items would change the meaning of saved entries.
    for (int id : {821, 822, 824, 823}) ExtStartupCb->addItem(LangText(id));
    ExtMonitorUd = new QSpinBox(this);
    ExtMonitorUd->setObjectName("ExtMonitorUd");
    ExtMonitorUd->setRange(-1, 15);
    ExtMonitorUd->setValue(0);
    ExtPlacementCb = new QComboBox(this);
    ExtPlacementCb->setObjectName("ExtPlacementCb");
    // Here too the position, 0 to 2, is the value stored as Placement.
    for (int id : {825, 827, 959}) ExtPlacementCb->addItem(LangText(id));
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-contents", LangText(29), "HelpBtn", this);
    HelpBtn->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(LangText(360), ExtNameEdit);
    form->addRow(LangText(815), WithButton(ExtCmdLineEdit, ExtCmdLineBtn));
    form->addRow(LangText(816), ExtParmsEdit);
    form->addRow(LangText(817), WithButton(ExtStartInEdit, ExtStartInBtn));
    form->addRow(LangText(818), ExtStartupCb);
    form->addRow(LangText(819), ExtMonitorUd);
    form->addRow(LangText(820), ExtPlacementCb);
    form->addRow(LangText(2116, ":"), ShortcutEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExtCmdLineBtn, &QPushButton::clicked, this, [this] { ExtCmdLineBtnClick(); });
    connect(ExtStartInBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ExtStartInBtnClick(); }); });
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TEditExtensionForm::~TEditExtensionForm()
{
    // Runs however the dialog was closed, so its placement is kept after Cancel as well.
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

// The caller sets Extension after construction, so the fields can only be filled when the dialog
// is shown.
void TEditExtensionForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TEditExtensionForm::FormShow()
{
    if (Extension == nullptr) return;
    ExtNameEdit->setText(FromStd(Extension->Name));
    ExtCmdLineEdit->setText(FromStd(Extension->CmdLine));
    ExtParmsEdit->setText(FromStd(Extension->Parameters));
    ExtStartInEdit->setText(FromStd(Extension->StartIn));
    // A stored mode beyond the list selects nothing: with four items, 3 picks the last one and 4
    // gives -1.
    ExtStartupCb->setCurrentIndex(Extension->StartupMode < ExtStartupCb->count() ? Extension->StartupMode : -1);
    ExtMonitorUd->setValue(Extension->StartupMonitor);
    ExtPlacementCb->setCurrentIndex(Extension->Placement < ExtPlacementCb->count() ? Extension->Placement : -1);
    ShortcutEdit->setText(FromStd(Extension->ShortCut));
}

void TEditExtensionForm::OKBtnClick()
{
    const std::string name = ExtNameEdit->text().toStdString();
    // The entry being edited is itself in the list, so an unchanged name must skip the search or
    // it would clash with itself.
    if (name != OldName) {
        // SameText ignores case, so "Viewer" is refused when the list holds "VIEWER".
        for (int i = 0; i < list_.Count(); ++i)
            if (SameText(list_.Extension(i).Name, name)) {
                ShowErrorMsg(GetLangStr(812) + ": " + name);
                return;
            }
    }
    // When adding, OldName is empty too, so an empty name skips the search above and is caught
    // here.
    if (name.empty()) {
        ShowErrorMsg(GetLangStr(813));
        return;
    }
    if (Extension == nullptr) return;
    // Writing starts only after every check; an early return above leaves the entry unchanged and
    // the dialog open for correction.
    Extension->Name = name;
    Extension->CmdLine = ExtCmdLineEdit->text().toStdString();
    Extension->Parameters = ExtParmsEdit->text().toStdString();
    Extension->StartIn = ExtStartInEdit->text().toStdString();
    // A combo box without a selection has index -1, which would become 255 in a uint8_t; it is
    // stored as 0 instead.
    Extension->StartupMode = static_cast<uint8_t>(std::max(ExtStartupCb->currentIndex(), 0));
    Extension->StartupMonitor = ExtMonitorUd->value();
    Extension->Placement = static_cast<uint8_t>(std::max(ExtPlacementCb->currentIndex(), 0));
    Extension->ShortCut = ShortcutEdit->text().toStdString();
    accept();
}

bool TEditExtensionForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ShortcutEdit && Event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*Event);
        // Tab and the dialog's keys keep their meaning.
        if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Escape ||
            key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
            return false;
        // Every other key press ends here, even one that changes nothing; returning true keeps the
        // line edit from typing it as a character.
        ShortcutEditKeyDown(key);
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TEditExtensionForm::ShortcutEditKeyDown(const QKeyEvent& Key)
{
    const int code = Key.key();
    if (code == Qt::Key_Backspace || code == Qt::Key_Delete) {
        ShortcutEdit->clear();
        return;
    }
    const bool usable = (code >= Qt::Key_0 && code <= Qt::Key_9) || (code >= Qt::Key_A && code <= Qt::Key_Z) ||
                        (code >= Qt::Key_F1 && code <= Qt::Key_F12);
    if (!usable) return;
    // Only these four modifiers are kept. Others, such as the keypad flag, are dropped, so Ctrl
    // with the keypad's 5 gives plain "Ctrl+5".
    const Qt::KeyboardModifiers shifts =
        Key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The portable form does not depend on the interface language, so the stored text reads the
    // same in each of them.
    ShortcutEdit->setText(QKeySequence(QKeyCombination(shifts, static_cast<Qt::Key>(code))).toString(QKeySequence::PortableText));
}

void TEditExtensionForm::ExtCmdLineBtnClick()
{
    // Programs here carry no extension of their own.
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), ExtCmdLineEdit->text(), LangText(741) + " (*)");
    // An empty result means the user cancelled. The path goes in without quotes, which suits
    // UserProgramCommand: it takes an unquoted text whole, blanks included.
    if (!chosen.isEmpty()) ExtCmdLineEdit->setText(chosen);
}

void TEditExtensionForm::ExtStartInBtnClick()
{
    // The dialog is disabled while the folder browser runs. Both ways out must enable it again, or
    // it would stay unusable after an exception; the catch block does so before passing the
    // exception on to the click handler.
    setEnabled(false);
    TBrowseFolder browser;
    browser.Title = GetLangStr(832);
    const std::string present = ExtStartInEdit->text().toStdString();
    // The path is captured by value, so the callback holds its own copy.
    browser.OnInitialized = [present](QFileDialog* Browser, int32_t) { TBrowseFolder::SetSelectionPath(Browser, present); };
    bool chosen = false;
    try {
        chosen = browser.Execute(this);
    } catch (...) {
        setEnabled(true);
        throw;
    }
    setEnabled(true);
    // The field keeps its text unless the browser was confirmed and also gave a path.
    if (chosen && !browser.Path.empty()) ExtStartInEdit->setText(FromStd(browser.Path));
}

}  // namespace orbenta
