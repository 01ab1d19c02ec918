/*
 * Asks for a camera host in a modal dialog with one line of text, and hands the answer back
 * through the caller's string.
 */
#include "capture/cameras/AxisVideoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/ui/DialogParts.h"

namespace orbenta {

TAxisVideoForm::TAxisVideoForm(QWidget* Owner) : QDialog(Owner), HostEdit(new QLineEdit(this))
{
    setWindowTitle("Axis IP Cam Video");
    HostEdit->setObjectName("HostEdit");
    auto* fields = new QFormLayout;
    fields->addRow("Host:", HostEdit);
    QDialogButtonBox* buttons = OkCancelButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

bool TAxisVideoForm::Execute(std::string& Host)
{
    // Filled on each call, so text from a cancelled call does not return.
    HostEdit->setText(QString::fromStdString(Host));
    if (exec() != QDialog::Accepted) return false;
    // Only OK changes Host; blank input gives an empty one.
    Host = HostEdit->text().trimmed().toStdString();
    return true;
}

}  // namespace orbenta
