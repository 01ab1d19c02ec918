// The pages that edit the settings of the Ez3D, EzImplant and Ez3D-i links. GUI thread only.
#pragma once

#include "foundation/ui/ObjectSettingsFrame.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbenta::CtPlugin {

// The controls are children of the page, so Qt deletes them with it and the pointers need no
// clean-up of their own.
class TEz3DSettingsCfgFrame final : public TObjectSettingsFrame {
public:
    explicit TEz3DSettingsCfgFrame(QWidget* Owner);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    QLineEdit* exeDirEdit_;
    QLineEdit* outputDirEdit_;
    QCheckBox* useTempDirCk_;
};

// Edits the folder and the temporary-folder switch; the program name and module id are settings
// without a control here.
class TEzImplaSettingsCfgFrame final : public TObjectSettingsFrame {
public:
    explicit TEzImplaSettingsCfgFrame(QWidget* Owner);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    QLineEdit* exeDirEdit_;
    QCheckBox* useTempDirCk_;
};

class TEz3DiSettingsCfgFrame final : public TObjectSettingsFrame {
public:
    explicit TEz3DiSettingsCfgFrame(QWidget* Owner);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    // Holds the path of the program file itself, where the other two pages hold a folder.
    QLineEdit* exeFnEdit_;
    // Its index is stored directly as LinkVersion.
    QComboBox* linkVersionCombo_;
    QCheckBox* useTempDirCk_;
};

}  // namespace orbenta::CtPlugin
