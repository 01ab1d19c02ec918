#include "app/roles/ui/ConfigImageDeleteDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/roles/UserRoleConfig.h"
#include "app/roles/ui/RoleDialogPlacement.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta {

TConfigImageDeleteForm::TConfigImageDeleteForm(TFuncSettingsImageDelete& Settings, QWidget* Owner)
    : QDialog(Owner), settings_(Settings), daysAllowedEdit_(new QSpinBox(this))
{
    setObjectName("ConfigImageDeleteForm");
    setWindowTitle(QString::fromStdString(GetLangStr(1924)));
    daysAllowedEdit_->setObjectName("DaysAllowedEdit");
    daysAllowedEdit_->setRange(1, 120);
    daysAllowedEdit_->setValue(Settings.DaysAllowed);

    auto* label = new QLabel(QString::fromStdString(GetLangStrColon(1932)), this);
    label->setBuddy(daysAllowedEdit_);
    auto* days = new QLabel(QString::fromStdString(GetLangStr(1376)), this);
    days->setObjectName("DaysLabel");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(GetLangStr(118)));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromStdString(GetLangStr(119)));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(daysAllowedEdit_);
    row->addWidget(days);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setFixedSize(sizeHint());
    RestorePlacement(this);
}

TConfigImageDeleteForm::~TConfigImageDeleteForm() { StorePlacement(this); }

void TConfigImageDeleteForm::accept()
{
    // Typed text not yet taken over by the spin box counts too; out-of-range text is clamped.
    daysAllowedEdit_->interpretText();
    settings_.DaysAllowed = daysAllowedEdit_->value();
    QDialog::accept();
}

}  // namespace orbenta
