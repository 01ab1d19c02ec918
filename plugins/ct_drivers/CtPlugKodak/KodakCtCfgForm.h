// The Kodak CT driver's settings dialog: enabled and the viewers for volumes and surface models,
// each link's own settings edited through its configure button in the driver's viewer settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QPushButton;

namespace orbenta {
class TCustomIniFile;
class TSettingsObjectFactoryList;
}

namespace orbenta::CtPlugin {

struct TKodakCtCfg;

class TKodakCtCfgForm : public QDialog {
public:
    TKodakCtCfgForm(TKodakCtCfg& Cfg, TCustomIniFile& ViewerSettings, QWidget* Parent);

    QCheckBox* EnabledCk;
    QComboBox* ViewerComboBox;
    QComboBox* ModelViewerCombobox;
    QPushButton* ViewerCfgBtn;
    QPushButton* ModelViewerCfgBtn;
    QDialogButtonBox* Buttons;

private:
    void TakeOver();
    // The settings dialog of the link chosen in Box, placed at this dialog's left below Box.
    void EditLink(const TSettingsObjectFactoryList& List, const QComboBox& Box);

    TKodakCtCfg& cfg_;
    TCustomIniFile& viewerSettings_;
};

}  // namespace orbenta::CtPlugin
