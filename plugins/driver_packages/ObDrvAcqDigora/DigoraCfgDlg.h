// The Digora configuration dialog: the driver's network address, automatic scanning, closing
// when unused and device locking, each offered only for the device types it applies to (a field
// that is not offered is not written back); the vendor's setup and service programs; the folder
// of the vendor bridge and the versions of its files. The scanner is closed while the dialog is
// open and reopened afterwards when it was open before.
#pragma once

#include <QDialog>

#include <cstdint>

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace orbenta::ObDrvAcqDigora {

class TDigoraCfgDlg : public QDialog {
public:
    explicit TDigoraCfgDlg(QWidget* Parent);

    // Shows the values of Settings for DeviceType modally; true, with the offered fields written
    // back, when the user confirmed. Caption: the configuration's display name.
    bool Execute(uint8_t DeviceType, IntfPtr<IPersistentValues> Settings, const std::string& Caption);

    QLabel* IPLabel;
    QLineEdit* IPEdit;
    QCheckBox* AutoScanCk;
    QCheckBox* CloseIfNotUsedCk;
    QSpinBox* CloseIfNotUsedSe;
    QLabel* CloseIfNotUsedLabel;
    QCheckBox* UseLockingCk;
    QLineEdit* LockDirectoryEdit;
    QPushButton* SetupBtn;
    QPushButton* ServiceBtn;
    QLineEdit* DsdDirEdit;
    QListWidget* VersionsLb;
    QPushButton* bnOK;
    QPushButton* bnCancel;

private:
    void Confirm();
    // After the dialog: the scanner closed, the list's window given back and the scanner opened
    // again when it was open before.
    void Restore(TObHandle Parent, bool WasOpen);

    uint8_t deviceType_ = 0;
};

}  // namespace orbenta::ObDrvAcqDigora
