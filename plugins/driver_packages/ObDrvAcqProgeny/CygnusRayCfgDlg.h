// The settings dialog of the Cygnus Ray sensor: simulation, acquisition mode, pixel threshold,
// integration time, the longest powered wait in minutes and the hold-off time in seconds (both
// stored in milliseconds), and the versions of the capture library's files.
#pragma once

#include <QDialog>

#include "foundation/values/HvxPersistentValuesIntf.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace orbenta::ObDrvAcqProgeny {

class TCygnusRayCfgDlg : public QDialog {
public:
    explicit TCygnusRayCfgDlg(QWidget* Parent);

    // Shows Settings' values; with OK they are written back and the result is true.
    bool Run(IPersistentValues* Settings);

    // OK: accepted only when every edit holds a whole number; else the first bad one is named
    // and keeps the focus.
    void accept() override;

    QCheckBox* SimulateCk;
    QRadioButton* MessageModeRb;
    QRadioButton* EventModeRb;
    QLineEdit* PixThresholdEdit;
    QLineEdit* IntegrationEdit;
    QLineEdit* MaxPowerTimeEdit;
    QLineEdit* HoldOffTimeEdit;
    QListWidget* VersionLb;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void Load(IPersistentValues* Settings);
    void Save(IPersistentValues* Settings);

    QButtonGroup* modes_;
};

}  // namespace orbenta::ObDrvAcqProgeny
