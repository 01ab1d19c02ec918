/*
 * Builds a notes editor with a label, a text memo and OK, Cancel and Help buttons, captioned from
 * the language strings. SetNotes fills the memo and NotesText reads it back. The dialog stores the
 * text nowhere else, so after Cancel the edited text still stands in the memo and the caller must
 * go by the dialog's result. Its placement is loaded at the end of construction and saved on
 * destruction, both only when a settings manager exists.
 */
#include "exchange/import/EditFdbItemDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"

namespace orbenta {

namespace {

QString FdbItemText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

Teditfdbitemdlg::Teditfdbitemdlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("editfdbitemdlg");
    setWindowTitle(FdbItemText(965));
    noteslabel_ = new QLabel(FdbItemText(143), this);
    noteslabel_->setObjectName("noteslabel");
    notesmemo = new QPlainTextEdit(this);
    notesmemo->setObjectName("notesmemo");
    notesmemo->setFrameShape(QFrame::NoFrame);
    notesmemo->setBackgroundRole(QPalette::ToolTipBase);
    notesmemo->viewport()->setBackgroundRole(QPalette::ToolTipBase);
    notesmemo->setAutoFillBackground(true);
    noteslabel_->setBuddy(notesmemo);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(FdbItemText(118), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKBtn");
    ok->setIcon(QIcon::fromTheme("dialog-ok"));
    QPushButton* cancel = buttons->addButton(FdbItemText(119), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    cancel->setIcon(QIcon::fromTheme("dialog-cancel"));
    helpBtn_ = buttons->addButton(FdbItemText(29), QDialogButtonBox::HelpRole);
    helpBtn_->setObjectName("HelpBtn");
    helpBtn_->setIcon(QIcon::fromTheme("help-contents"));
    helpBtn_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // help_ is looked up at the click, not here, so SetHelp can set or replace the handler after
    // construction.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (help_) help_();
    });
    auto* column = new QVBoxLayout(this);
    column->addWidget(noteslabel_);
    column->addWidget(notesmemo, 1);
    column->addWidget(buttons);
    notesmemo->setFocus();
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacementEx(this, 360, 240, 2, 2);
}

Teditfdbitemdlg::~Teditfdbitemdlg()
{
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

// Replaces the whole text. The break goes before each line but the first: "a" and "b" give "a",
// LF, "b", and an empty list gives an empty memo.
void Teditfdbitemdlg::SetNotes(const std::vector<std::string>& Lines)
{
    QString text;
    for (size_t i = 0; i < Lines.size(); ++i) text += (i ? "\n" : "") + QString::fromStdString(Lines[i]);
    notesmemo->setPlainText(text);
}

std::string Teditfdbitemdlg::NotesText() const { return notesmemo->toPlainText().toStdString(); }

// An empty function disables the button again.
void Teditfdbitemdlg::SetHelp(std::function<void()> Help)
{
    help_ = std::move(Help);
    helpBtn_->setEnabled(static_cast<bool>(help_));
}

}  // namespace orbenta
