#include "capture/cameras/AxisVideoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

TAxisVideoForm::TAxisVideoForm(QWidget* Owner) : QDialog(Owner), HostEdit(new QLineEdit(this))
{
    setWindowTitle("Axis IP Cam Video");
    HostEdit->setObjectName("HostEdit");
    auto* fields = new QFormLayout;
    fields->addRow("Host:", HostEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole)->setObjectName("OKBtn");
    buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

bool TAxisVideoForm::Execute(std::string& Host)
{
    HostEdit->setText(QString::fromStdString(Host));
    if (exec() != QDialog::Accepted) return false;
    Host = HostEdit->text().trimmed().toStdString();
    return true;
}

}  // namespace orbenta
