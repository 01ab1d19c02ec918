// The configuration dialog of the Palodex NCI CT driver: whether it takes part, the 3D viewer
// that opens recordings, whether dates come from the DICOM files, and the import settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace orbenta::CtPlugin {

class TPalodexNciCtCfg;

class TPalodexNciCtCfgForm : public QDialog {
public:
    explicit TPalodexNciCtCfgForm(QWidget* Parent);
    // Shows the settings; OK takes them over (the import settings are taken at their own OK).
    bool Execute(TPalodexNciCtCfg& Cfg);

    QCheckBox* EnabledCk;
    QCheckBox* ScanDicomFilesCk;
    QComboBox* ViewerComboBox;
    // The settings of the chosen viewer link.
    QPushButton* CfgBtn;
    QPushButton* CtImportSettingsBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    // The chosen link's settings page in a dialog of its own, on the viewer settings.
    void EditViewerSettings();

    TPalodexNciCtCfg* cfg_ = nullptr;
};

}  // namespace orbenta::CtPlugin
