// The pages that edit the settings of the OnDemand3D and Xelis Dental links. GUI thread only.
#pragma once

#include "foundation/ui/ObjectSettingsFrame.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbenta::CtPlugin {

class TOnDemand3dSettings;
class TXelisDentalSettings;

// Between SettingsToControls and ControlsToSettings the controls hold the user's edits, and the
// settings object keeps its old values.
class TOnDemand3dSettingsCfgFrame final : public TObjectSettingsFrame {
public:
    explicit TOnDemand3dSettingsCfgFrame(QWidget* Owner);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    TOnDemand3dSettings& OnDemandSettings();
    // Changes the text of the folder field and nothing in the settings.
    void ChooseBinDir();

    // The controls are children of the frame, so Qt deletes them with it; these pointers own
    // nothing. They are created in the order declared here.
    QLineEdit* binDirEdit_;
    QLineEdit* exeNameEdit_;
    QLineEdit* sysNameEdit_;
    QComboBox* moduleIdCombo_;
    QComboBox* openWithImportCombo_;
    QCheckBox* useTempDirCk_;
};

class TXelisDentalSettingsCfgFrame final : public TObjectSettingsFrame {
public:
    explicit TXelisDentalSettingsCfgFrame(QWidget* Owner);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    TXelisDentalSettings& XelisSettings();

    // Children of the frame as well, and deleted with it.
    QLineEdit* binDirEdit_;
    QCheckBox* useTempDirCk_;
};

}  // namespace orbenta::CtPlugin
