// The dialog of the detection: where the DSD bridge was found, its version, and a check box per
// Soredex device the user says is present. Main thread only; lives for one modal showing.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orbenta::MxSensDigora {

class TDigoraSdkForm : public QDialog {
public:
    explicit TDigoraSdkForm(QWidget* Owner);

    // Folder shown without its trailing delimiter and with "," shown as ".".
    void ShowInstallation(const std::string& Folder, const std::string& Version);

    QLabel *lbPath, *lbVersion, *lbPathValue, *lbVersionValue;
    QCheckBox *cbFmx, *cbOptime, *cbPct, *cbExcelD, *cbCranexD, *cbCranexNovus;
    QPushButton *OKBtn, *CancelBtn;
};

}  // namespace orbenta::MxSensDigora
