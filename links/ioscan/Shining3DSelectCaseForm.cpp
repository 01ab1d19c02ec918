/*
 * Lets the user pick a case folder and hands its path back. SelectCase fills the list from cases_,
 * runs the dialog and uses the chosen row as an index into cases_, so the list must keep one line
 * per case in the same order. The OK button accepts only through the check in btnOkClick, while
 * Cancel rejects directly.
 */
#include "links/ioscan/Shining3DSelectCaseForm.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

TShining3DSelectCaseForm::TShining3DSelectCaseForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("Shining3DSelectCaseForm");
    setWindowTitle("Select case ");
    lbCases = new QListWidget(this);
    lbCases->setObjectName("lbCases");
    btnOk = new QPushButton(QIcon::fromTheme("dialog-ok"), QString::fromStdString(GetLangStr(118)), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QIcon::fromTheme("dialog-cancel"), QString::fromStdString(GetLangStr(119)), this);
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbCases);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TShining3DSelectCaseForm::btnOkClick()
{
    // Qt keeps the current item apart from the selection, so a row can be current without being
    // selected; the dialog then stays open.
    if (lbCases->currentRow() >= 0 && lbCases->currentItem() != nullptr && lbCases->currentItem()->isSelected())
        accept();
}

bool TShining3DSelectCaseForm::SelectCase(const std::string& CaseRoot, std::string& CaseFolder)
{
    // Emptied first, so each return of false leaves the caller with an empty path.
    CaseFolder.clear();
    lbCases->clear();
    cases_.Load(CaseRoot);
    TStringList lines;
    cases_.FillStrings(lines);
    for (int i = 0; i < lines.Count(); ++i) lbCases->addItem(QString::fromStdString(lines[i]));
    if (exec() != QDialog::Accepted) return false;
    const int row = lbCases->currentRow();
    if (row < 0 || row >= cases_.Count()) return false;
    CaseFolder = cases_[row].Path;
    return true;
}

}  // namespace orbenta
