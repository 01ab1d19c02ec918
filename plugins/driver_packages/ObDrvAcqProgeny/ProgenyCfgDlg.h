// The settings dialog of the MPSe/VisionDX driver: the sensor box's address, the response
// time-out in seconds (stored in milliseconds), histogram stretching and the high-resolution
// choice of each sensor type.
#pragma once

#include <QDialog>

#include "foundation/values/HvxPersistentValuesIntf.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace orbenta::ObDrvAcqProgeny {

class TProgenyCfgDlg : public QDialog {
public:
    explicit TProgenyCfgDlg(QWidget* Parent);

    // Shows Settings' values; with OK they are written back and the result is true.
    bool Run(IPersistentValues* Settings);

    QCheckBox* HistoStretchCk;
    QLineEdit* HostIPEdit;
    QSpinBox* TimeoutSpin;
    QCheckBox* HighRes78Ck;
    QCheckBox* HighRes76Ck;
    QListWidget* VersionLb;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void Load(IPersistentValues* Settings);
    void Save(IPersistentValues* Settings);
};

}  // namespace orbenta::ObDrvAcqProgeny
