/*
 * Builds a dialog with the source box above the OK and Cancel buttons and runs it modally for one
 * driver. Edit copies the driver's source into the box, waits for the user and writes the text
 * back only on OK, so a cancelled dialog leaves the driver as it was.
 */
#include "plugins/driver_packages/ObDrvAcqVideo/VideoTwainCfgForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "capture/scan/TwainSourceBox.h"
#include "foundation/ui/DialogParts.h"
#include "plugins/driver_packages/ObDrvAcqVideo/VideoDrivers.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqVideo {

TVideoTwainCfgForm::TVideoTwainCfgForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("VideoTwainCfgForm");
    setWindowTitle("Twain configuration");
    resize(516, 92);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Source:", this), 0, 0);
    TwainSourceCombo = new TTwainSourceBox(this, PackageTwainManager);
    TwainSourceCombo->setObjectName("TwainSourceCombo");
    grid->addWidget(TwainSourceCombo, 0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(OkCancelButtons(*this), 1, 0, 1, 2);
    // OkCancelButtons makes the buttons; they are found here by object name, and findChild gives
    // null for a name that does not match.
    OKBtn = findChild<QPushButton*>("OKBtn");
    CancelBtn = findChild<QPushButton*>("CancelBtn");
    OKBtn->setDefault(true);
}

bool TVideoTwainCfgForm::Edit(TOrbentaTwainVideo& Driver)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    TwainSourceCombo->setEditText(QString::fromStdString(Driver.GetTwainSource()));
    const bool accepted = exec() == QDialog::Accepted;
    if (accepted) Driver.SetTwainSource(TwainSourceCombo->currentText().toStdString());
    // Reached after Cancel as well, so the placement is kept either way.
    ObDrvAcqBase::StoreFormPlacement(*this);
    return accepted;
}

}  // namespace orbenta::ObDrvAcqVideo
