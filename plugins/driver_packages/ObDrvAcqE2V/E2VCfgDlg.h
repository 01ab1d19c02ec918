// The configuration dialog of the CCD driver: whether the small sensor is of the new type, the
// hold-off time, and per sensor kind (one tab each) resolution, integration time, gain and
// pre-amp gain.
#pragma once

#include <QDialog>

#include <memory>

#include "plugins/driver_packages/ObDrvAcqE2V/E2VSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace orbenta::ObDrvAcqBase {
class TDriver;
}

namespace orbenta::ObDrvAcqE2V {

class TE2VCfgDlg : public QDialog {
public:
    explicit TE2VCfgDlg(QWidget* Parent);
    ~TE2VCfgDlg() override;

    // True when OK was pressed; the values are then stored in Driver's settings.
    bool ShowConfig(ObDrvAcqBase::TDriver& Driver);

    // The current tab's record into its controls, and back.
    void ShowRecord();
    void ReadRecord();

    QCheckBox* ckSmallIsNewType;
    QLineEdit* UnstableTimeEdit;
    QTabBar* tbSensorType;
    QLabel* lbResolution;
    QRadioButton* rbUseBinning;
    QRadioButton* rbNoBinning;
    QComboBox* cbIntegrationTime;
    QComboBox* cbGain;
    QComboBox* cbPreAmp;
    QCheckBox* ckNoiseFilter;
    QPushButton* bnDefault;

    TE2vSensorRecords Records;

private:
    // Accepts when the hold-off time is a whole number of seconds; else says so and stays open.
    void Confirm();

    std::unique_ptr<TE2VSettings> settings_;
    int shownTab_ = 0;
};

}  // namespace orbenta::ObDrvAcqE2V
