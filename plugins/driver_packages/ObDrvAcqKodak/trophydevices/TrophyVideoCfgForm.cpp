#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoCfgForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoDriver.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqKodak {

TKodakVideoTrophyAcqCfgForm::TKodakVideoTrophyAcqCfgForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("KodakVideoTrophyAcqCfgForm");
    setWindowTitle("Kodak Video Configuration");
    auto* grid = new QGridLayout(this);
    edSdkLocation = new QLineEdit(this);
    edSdkLocation->setObjectName("edSdkLocation");
    grid->addWidget(new QLabel(QString::fromStdString(GetLangStr(1727)) + ":", this), 0, 0);
    grid->addWidget(edSdkLocation, 0, 1);
    OKBtn = new QPushButton(QString::fromStdString(GetLangStr(118)), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromStdString(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 1, 0, 1, 2);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TKodakVideoTrophyAcqCfgForm::Execute(TKodakVideoTrophyAcq& Driver)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    edSdkLocation->setText(QString::fromStdString(Driver.GetSdkLocation()));
    const bool ok = exec() == QDialog::Accepted;
    if (ok) Driver.SetSdkLocation(edSdkLocation->text().toStdString());
    ObDrvAcqBase::StoreFormPlacement(*this);
    return ok;
}

}  // namespace orbenta::ObDrvAcqKodak
