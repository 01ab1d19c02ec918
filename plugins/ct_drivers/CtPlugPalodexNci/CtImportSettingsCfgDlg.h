// The import settings of the Palodex NCI CT driver: the image type that converted TIFF stacks
// carry.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orbenta::CtPlugin {

class TPalodexNciCtCfg;

class TCtImportSettingsForm : public QDialog {
public:
    explicit TCtImportSettingsForm(QWidget* Parent);
    // Shows the setting; OK stores the edit's text in it at once.
    bool Execute(TPalodexNciCtCfg& Cfg);

    QLineEdit* ImageTypeEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta::CtPlugin
