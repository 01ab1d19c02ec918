// The page on which a user edits where the Paradox archive is: the database folder (typed or
// chosen in a folder dialog) and the folder of the network control file (empty: found from the
// database folder). The flags of the settings are not edited here.
#pragma once

#include <string>

#include "foundation/ui/ObjectSettingsFrame.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace orbenta {

class TO3DbParadoxCfgFrame : public TObjectSettingsFrame {
public:
    explicit TO3DbParadoxCfgFrame(QWidget* Owner);

    QLabel* DbPathLabel;
    QLineEdit* DbPathEdit;
    QToolButton* SelectDbPathBtn;
    QLabel* NetPathLabel;
    QLineEdit* NetPathEdit;

    // The folder chosen in the folder dialog; an empty choice (cancelled) changes nothing.
    void DbPathChosen(const std::string& Folder);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    // Opens the folder dialog on the edit's folder.
    void SelectDbPathBtnClick();
};

}  // namespace orbenta
