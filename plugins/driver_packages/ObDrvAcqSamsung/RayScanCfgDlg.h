// The configuration dialog of the RayScan driver: the program, the server's host and port.
#pragma once

#include <QDialog>

#include "foundation/values/HvxPersistentValuesIntf.h"

class QLineEdit;
class QPushButton;

namespace orbenta::ObDrvAcqSamsung {

class TRayScanAlphaPlusCfgDlg : public QDialog {
public:
    explicit TRayScanAlphaPlusCfgDlg(QWidget* Parent);

    // Shows Settings' values; on OK writes them back and gives true. A port that is not an
    // integer raises (nothing is written then).
    bool Execute(IPersistentValues* Settings);

    QLineEdit* ExeFnEdit;
    QLineEdit* ServerHostEdit;
    QLineEdit* ServerPortEdit;
    QPushButton* SelectAcqExeFnBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta::ObDrvAcqSamsung
