// The settings frame of a configured RSV3 sensor in the device dialog: the calibration and SDK
// folders, the warning for a sensor without calibration, the two parameter sets (one tab per
// sensor size, each value "Default" or the sensor's own choice), the sensor's information and
// calibration, and the pre-filters. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace orbenta::MxSensRsv {

using namespace MxModuleBase;

// The value of a number edit: -1 ("Default") for an empty text, "Default" or a text that is no
// integer; Valid false for the last.
int32_t ParameterFromText(const std::string& Text, bool& Valid);

class TE2vUsbCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TE2vUsbCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    void SaveToObject() override;

    QLineEdit *CalibrationPathEdit, *SdkPathEdit;
    QCheckBox* WarnIfNotCalibratedCk;
    QTabBar* tbSensorSize;
    QComboBox *IntegerModeCb, *BinningModeCb, *TriggerModeCb, *TriggerLevelCb, *ChainOffsetSelectionCb, *AutoRearmCb,
        *GainCb;
    QLineEdit *IntegrationTimeEdit, *ManualChainOffsetEdit;
    QPushButton *DefaultBtn, *LoadBtn, *InstallCalibrationBtn, *DeviceInfoBtn, *SensorInfoBtn, *CalibrateBtn, *FiltersBtn;

    // The working copies of the two sets (index 0 "Size #1").
    std::array<E2vIo::TE2vSensorParameters, 2> Sets;

private:
    QComboBox* List(int Index) const;
    QLineEdit* NumberEdit(int Index) const;
    void ShowSet(int Tab);
    void ReadSet(int Tab);
    // The shared driver with the frame's folders, for the sensor buttons.
    void PrepareDriver(bool WithSdk);
    void LoadParameters();
    void ShowDeviceInfo();
    void ShowSensorInfo();
    void Calibrate();
    void InstallCalibration();
    void EditFilters();

    int currentTab_ = 0;
    std::unique_ptr<TPreFiltersCfgList> filters_ = std::make_unique<TPreFiltersCfgList>();
};

}  // namespace orbenta::MxSensRsv
