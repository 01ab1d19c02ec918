#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanCfgDlg.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/lang/HvxLang.h"
#include "foundation/ui/FormPlacementUi.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanDriver.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanSdk.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqSamsung {
namespace {

QLineEdit* NamedEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

QLabel* RightLabel(QWidget* Parent, const char* Text)
{
    auto* label = new QLabel(Text, Parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

TRayScanAlphaPlusCfgDlg::TRayScanAlphaPlusCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("TRayScanAlphaPlusCfgDlg");
    setWindowTitle("RayScan Alpha Plus configuration");
    resize(655, 95);
    auto* grid = new QGridLayout(this);
    ExeFnEdit = NamedEdit(this, "ExeFnEdit");
    // Empty runs the program the installation carries.
    ExeFnEdit->setPlaceholderText(QString::fromStdString(InstalledRayScanProgram()));
    ServerHostEdit = NamedEdit(this, "ServerHostEdit");
    ServerPortEdit = NamedEdit(this, "ServerPortEdit");
    // The browse button is bound to no action.
    SelectAcqExeFnBtn = new QPushButton(QIcon::fromTheme("document-open"), "", this);
    SelectAcqExeFnBtn->setObjectName("SelectAcqExeFnBtn");
    SelectAcqExeFnBtn->setAutoDefault(false);
    grid->addWidget(RightLabel(this, "RayScan.exe filename :"), 0, 0);
    grid->addWidget(ExeFnEdit, 0, 1);
    grid->addWidget(SelectAcqExeFnBtn, 0, 2);
    grid->addWidget(RightLabel(this, "RayScan server host:"), 1, 0);
    grid->addWidget(ServerHostEdit, 1, 1, 1, 2);
    grid->addWidget(RightLabel(this, "RayScan server port:"), 2, 0);
    grid->addWidget(ServerPortEdit, 2, 1, 1, 2);
    OKBtn = new QPushButton(QString::fromStdString(GetLangStr(118)), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromStdString(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 3);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TRayScanAlphaPlusCfgDlg::Execute(IPersistentValues* Settings)
{
    TRayScanAlphaPlusSettings values(Settings);
    ObDrvAcqBase::RestoreFormPlacement(*this);
    ExeFnEdit->setText(QString::fromStdString(values.ExeFn()));
    ServerHostEdit->setText(QString::fromStdString(values.ServerHost()));
    ServerPortEdit->setText(QString::number(values.ServerPort()));
    const QPoint cursor = QCursor::pos();
    FitFormToWorkArea(cursor.x() - width() / 2, cursor.y() - height() / 2, this);
    const bool accepted = exec() == QDialog::Accepted;
    ObDrvAcqBase::StoreFormPlacement(*this);
    if (!accepted) return false;
    const int32_t port = StrToInt(ServerPortEdit->text().trimmed().toStdString());
    values.SetExeFn(ExeFnEdit->text().toStdString());
    values.SetServerHost(ServerHostEdit->text().toStdString());
    values.SetServerPort(port);
    return true;
}

}  // namespace orbenta::ObDrvAcqSamsung
