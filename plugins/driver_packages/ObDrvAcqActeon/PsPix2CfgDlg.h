// The settings dialog of the PSPIX2 driver: the installed MAP2W folder, the image depth MAP2W is
// asked for, and whether the acquisition dialog closes when it is not used (in seconds, stored in
// milliseconds).
#pragma once

#include <QDialog>

#include "foundation/values/HvxPersistentValuesIntf.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orbenta::ObDrvAcqActeon {

class TPsPix2CfgDlg : public QDialog {
public:
    explicit TPsPix2CfgDlg(QWidget* Parent);

    // Shows Settings' values; with OK they are written back and the result is true, otherwise
    // nothing is written.
    bool Execute(IPersistentValues* Settings);

    QLineEdit* SdkPathEdit;
    QPushButton* BrowseBtn;
    QComboBox* BitsCb;
    QCheckBox* CenterWindowCk;
    QCheckBox* CloseIfNotUsedCk;
    QSpinBox* CloseTimeSe;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void BrowseClick();
};

}  // namespace orbenta::ObDrvAcqActeon
