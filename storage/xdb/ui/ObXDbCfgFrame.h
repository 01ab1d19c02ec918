// The page on which a user chooses the folder of an Xdb database.
#pragma once

#include <string>

#include "foundation/ui/ObjectSettingsFrame.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace orbenta {

class TObXdbCfgFrame : public TObjectSettingsFrame {
public:
    explicit TObXdbCfgFrame(QWidget* Owner);

    QLabel* DbPathLabel;
    QLineEdit* DbPathEdit;
    QToolButton* SelectDbPathBtn;

    // The folder the user chose in the folder dialog replaces the edit's text; an empty choice
    // (cancelled) changes nothing.
    void DbPathChosen(const std::string& Folder);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    // The folder dialog "Select database directory" at the edit's folder.
    void SelectDbPathBtnClick();
};

}  // namespace orbenta
