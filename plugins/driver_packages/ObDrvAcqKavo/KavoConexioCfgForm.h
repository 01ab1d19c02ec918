// The Conexio driver's settings dialog: Conexio's VDDS id among the registered imaging programs,
// temporary or linked patient, and Conexio's database (used with the temporary patient only).
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orbenta::ObDrvAcqKavo {

class TKavoConexioVideoSettings;

class TKavoConexioCfgForm : public QDialog {
public:
    explicit TKavoConexioCfgForm(QWidget* Owner);

    // Shows Settings; with OK writes them back and answers true.
    bool Execute(TKavoConexioVideoSettings& Settings);

    QComboBox* BvsIdCb;
    QRadioButton* LinkPatientRb;
    QRadioButton* TempPatientRb;
    QGroupBox* DatabaseGroup;
    QLineEdit* ServerEdit;
    QLineEdit* DatabaseEdit;
    QCheckBox* WinAuthenticationCk;
    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The database settings are editable with the temporary patient only.
    void UpdateDbFrame();
};

}  // namespace orbenta::ObDrvAcqKavo
