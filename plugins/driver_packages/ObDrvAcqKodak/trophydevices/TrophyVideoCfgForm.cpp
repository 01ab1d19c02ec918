/*
 * Shows the driver's SDK folder in a single edit field and writes it back to the driver's settings
 * when the user confirms.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoCfgForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/ui/DialogParts.h"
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
    grid->addWidget(new QLabel(LangText(1727, ":"), this), 0, 0);
    grid->addWidget(edSdkLocation, 0, 1);
    grid->addWidget(OkCancelButtons(*this), 1, 0, 1, 2);
    // The shared button helper creates the buttons; they are fetched by object name for callers
    // that use the members.
    OKBtn = findChild<QPushButton*>("OKBtn");
    CancelBtn = findChild<QPushButton*>("CancelBtn");
}

bool TKodakVideoTrophyAcqCfgForm::Execute(TKodakVideoTrophyAcq& Driver)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    // Read anew at each call, so text left from a cancelled run does not come back.
    edSdkLocation->setText(QString::fromStdString(Driver.GetSdkLocation()));
    const bool ok = exec() == QDialog::Accepted;
    if (ok) Driver.SetSdkLocation(edSdkLocation->text().toStdString());
    // The placement is stored after OK and Cancel alike, while the folder is written on OK alone.
    ObDrvAcqBase::StoreFormPlacement(*this);
    return ok;
}

}  // namespace orbenta::ObDrvAcqKodak
