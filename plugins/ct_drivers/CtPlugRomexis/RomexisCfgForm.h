// The Romexis CT driver's settings dialog: enabled, the clinic in the patient ID, the Romexis
// database and the bridge folder Romexis registers. OK refuses a fixed clinic ID that is no number
// and stays open; only an accepted dialog changes the settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace orbenta::CtPlugin {

struct TRomexisCfg;

class TRomexisCfgForm : public QDialog {
public:
    TRomexisCfgForm(TRomexisCfg& Cfg, QWidget* Parent);

    void accept() override;

    QCheckBox* EnabledCk;
    QGroupBox* ClinicIDInLinkRg;
    QRadioButton* DentIDLinkNoneRb;
    QRadioButton* DentIDLinkCurrentRb;
    QRadioButton* DentIDLinkFixedRb;
    QLineEdit* FixedClinicIDEdit;
    QGroupBox* DatabaseGrp;
    QLineEdit* ServerEdit;
    QLineEdit* DatabaseEdit;
    QCheckBox* UseWindowsAuthenticationCk;
    QLineEdit* SqlUserNameEdit;
    QLineEdit* SqlPasswordEdit;
    QGroupBox* PmBridgeGrp;
    QLineEdit* PmBridgeDirEdit;
    QToolButton* SelectPmBridgeDirBtn;

private:
    void UpdateLogin();

    TRomexisCfg& cfg_;
};

}  // namespace orbenta::CtPlugin
