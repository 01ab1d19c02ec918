// The settings dialog of the Trophy still-image devices: SDK folder, the library driver's state
// after an acquisition, asynchronous mode, and the device's modality mappings and presets, which
// reach the device only on OK.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orbenta::ObDrvAcqKodak {

class TTrophyAcquisitionDevice;

class TTrophyAcqConfigForm : public QDialog {
public:
    explicit TTrophyAcqConfigForm(QWidget* Parent);
    bool Execute(TTrophyAcquisitionDevice& Device);

    QLineEdit* edSdkLocation;
    QToolButton* SelectSdkPathBtn;
    QComboBox* StopstateComboBox;
    QCheckBox* AsyncModeCk;
    QPushButton* DeviceMappingsBtn;
    QPushButton* PresetsBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    TTrophyModalityMappings Mappings;
    std::vector<std::string> Presets;

private:
    void SelectSdkPathClick();
    void DeviceMappingsClick();
    void PresetsClick();

    TTrophyAcquisitionDevice* device_ = nullptr;
};

}  // namespace orbenta::ObDrvAcqKodak
