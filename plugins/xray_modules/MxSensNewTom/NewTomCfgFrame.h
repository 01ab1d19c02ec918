// The settings frame of a configured NewTom device, shown in the device dialog: the NNTScan
// configuration (NntScanConfigs.h) and the path of the bridge program with a file chooser.
// Main thread only.
#pragma once

#include <string>

#include "plugins/xray_modules/common/ConfigDialogs.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace orbenta::MxSensNewTom {

using namespace MxModuleBase;

class TNewTomCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TNewTomCfgFrame(QWidget* Owner);

    // Lists the NNTScan configurations and selects the device's (item 0 for one not listed);
    // only for a TNewTomDevice.
    void LoadFromObject() override;
    void SaveToObject() override;
    // The file dialog; the chosen file replaces the path.
    void SelectProgramBtnClick();

    QComboBox* NntScanConfigCombo;
    QLineEdit* ExePathEdit;
    QToolButton* SelectProgramBtn;
};

}  // namespace orbenta::MxSensNewTom
