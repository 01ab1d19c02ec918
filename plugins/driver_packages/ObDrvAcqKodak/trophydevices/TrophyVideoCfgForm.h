// The camera driver's settings dialog: the folder of the installed Trophy SDK it uses.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orbenta::ObDrvAcqKodak {

class TKodakVideoTrophyAcq;

class TKodakVideoTrophyAcqCfgForm : public QDialog {
public:
    explicit TKodakVideoTrophyAcqCfgForm(QWidget* Parent);
    // On OK the driver's "SdkLocation" is the edit's text.
    bool Execute(TKodakVideoTrophyAcq& Driver);

    QLineEdit* edSdkLocation;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta::ObDrvAcqKodak
