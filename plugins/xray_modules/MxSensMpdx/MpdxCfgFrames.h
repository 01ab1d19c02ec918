// The MPDX settings frames: the module's frame with the SDK's own settings dialogs, which this
// system does not open (the buttons stay disabled with a note), and the sensor's frame, which
// picks the sensor description file of each USB port from those in the SDK's folder.
#pragma once

#include <string>
#include <vector>

#include "plugins/xray_modules/common/ConfigDialogs.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orbenta::MxSensMpdx {

// The names without extension of the sensor description files ("*.suni") in Folder, sorted.
std::vector<std::string> ListSensorFiles(const std::string& Folder);

class TMpdxModCfgFrame : public MxModuleBase::TXrayDeviceInstanceCfgFrame {
public:
    explicit TMpdxModCfgFrame(QWidget* Owner);

    QPushButton* MpdxSettingsBtn;
    QPushButton* MpdxNrSettingsBtn;
    QPushButton* MpdxBcgSettingsBtn;
    QPushButton* MpdxHiDefSettingsBtn;
    QPushButton* AddNewSensorFileBtn;
    QLabel* NoteLabel;
};

class TMpdxInstCfgFrame : public MxModuleBase::TXrayDeviceInstanceCfgFrame {
public:
    explicit TMpdxInstCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    void SaveToObject() override;

    QComboBox* MpdxPort1Cb;
    QComboBox* MpdxPort2Cb;
};

}  // namespace orbenta::MxSensMpdx
