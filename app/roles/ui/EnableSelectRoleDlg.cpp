#include "app/roles/ui/EnableSelectRoleDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/roles/ui/RoleDialogPlacement.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta {

TEnableSelectRoleForm::TEnableSelectRoleForm(QWidget* Owner) : QDialog(Owner), passwordEdit_(new QLineEdit(this))
{
    setObjectName("EnableSelectRoleForm");
    setWindowTitle(QString::fromStdString(GetLangStr(1926)));
    passwordEdit_->setObjectName("PasswordEdit");
    passwordEdit_->setEchoMode(QLineEdit::Password);
    connect(passwordEdit_, &QLineEdit::returnPressed, this, &QDialog::accept);
    auto* layout = new QFormLayout(this);
    auto* label = new QLabel(QString::fromStdString(GetLangStr(1925)), this);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(passwordEdit_);
    layout->addRow(label, passwordEdit_);
    setFixedSize(sizeHint());
    RestorePlacement(this);
}

TEnableSelectRoleForm::~TEnableSelectRoleForm() { StorePlacement(this); }

}  // namespace orbenta
