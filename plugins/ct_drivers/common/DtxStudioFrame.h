// The page that edits the settings of the DTX Studio link: DTX Studio's VDDS-media entry (the
// list offers the imaging programs registered on this workstation) and its program folder. GUI
// thread only.
#pragma once

#include "foundation/ui/ObjectSettingsFrame.h"

class QComboBox;
class QLineEdit;

namespace orbenta::CtPlugin {

class TDtxStudioSettings;

class TDtxStudioSettingsCfgFrame final : public TObjectSettingsFrame {
public:
    explicit TDtxStudioSettingsCfgFrame(QWidget* Owner);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    TDtxStudioSettings& DtxSettings();
    void ChooseProgramDir();

    QComboBox* vddsBvsComboBox_;
    QLineEdit* programFolderEdit_;
};

}  // namespace orbenta::CtPlugin
