// The configuration dialog of the USB-SDK driver: the folders, the stop state, the calibration
// warning and, on one tab per sensor size, the nine parameter overrides ("Default" keeps the
// sensor's own value), with the device actions that use the shared sensor driver.
#pragma once

#include <QDialog>

#include <array>
#include <memory>

#include "plugins/driver_packages/ObDrvAcqE2V/E2VUsbSettings.h"
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace orbenta::ObDrvAcqBase {
class TDriver;
}

namespace orbenta::ObDrvAcqE2V {

class TE2vUsbCfgDlg : public QDialog {
public:
    explicit TE2vUsbCfgDlg(QWidget* Parent);
    ~TE2vUsbCfgDlg() override;

    // True when OK was pressed; the values are then stored in Driver's settings.
    bool ShowConfig(ObDrvAcqBase::TDriver& Driver);

    void LoadSettings();
    void SaveSettings();
    // The current tab's record into its controls, and back.
    void ShowParameters();
    void ReadParameters();

    QLineEdit* CalPathEdit;
    QLineEdit* SdkPathEdit;
    QComboBox* StopStateComboBox;
    QCheckBox* WarnIfNotCalibratedCk;
    QTabBar* tbSensorType;
    QComboBox* IntegerModeCb;
    QLineEdit* IntegrationTimeEdit;
    QComboBox* BinningModeCb;
    QComboBox* TriggerModeCb;
    QComboBox* TriggerLevelCb;
    QComboBox* ChainOffsetSelectionCb;
    QLineEdit* ManualChainOffsetEdit;
    QComboBox* AutoRearmCb;
    QComboBox* GainCb;
    QPushButton* bnDefault;
    QPushButton* LoadFromDriverBtn;
    QPushButton* CalibrateBtn;
    QPushButton* ImportCalibrationBtn;
    QPushButton* DeviceInfoBtn;
    QPushButton* SensorInfoBtn;

    // Tab 0 the small sensor, tab 1 the large one.
    std::array<E2vIo::TE2vSensorParameters, 2> Records;

private:
    E2vIo::TE2vSensorParameters& Current() { return Records[shownTab_ == 1 ? 1 : 0]; }
    // Whether the current tab is the large sensor's.
    bool Large() const;
    QComboBox* List(int Index) const;
    QLineEdit* NumberEdit(int Index) const;
    // The folders into the shared driver; a changed SDK choice unloads it first.
    void PrepareDriver(bool UnloadOnNewSdk);
    void LoadFromDriver();
    void Calibrate();
    void DeviceInfo();
    void SensorInfo();
    void ImportCalibration();
    void SelectFolder(QLineEdit& Edit, const char* Title);

    std::unique_ptr<TE2VUsbSettings> settings_;
    int shownTab_ = 0;
};

}  // namespace orbenta::ObDrvAcqE2V
