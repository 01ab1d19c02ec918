// The Kodak CT driver's settings dialog: enabled and the viewers for volumes and
// surface models.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;

namespace orbenta::CtPlugin {

struct TKodakCtCfg;

class TKodakCtCfgForm : public QDialog {
public:
    TKodakCtCfgForm(TKodakCtCfg& Cfg, QWidget* Parent);

    QCheckBox* EnabledCk;
    QComboBox* ViewerComboBox;
    QComboBox* ModelViewerCombobox;
    QDialogButtonBox* Buttons;

private:
    void TakeOver();

    TKodakCtCfg& cfg_;
};

}  // namespace orbenta::CtPlugin
