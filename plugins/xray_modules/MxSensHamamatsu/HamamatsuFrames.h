// The settings frames of the two Hamamatsu device kinds, shown in the device dialog, and the
// information dialog of the DCam unit. Time-outs are edited in seconds and kept in milliseconds;
// the USB product id is edited as hexadecimal ("0x4400", "$4400" or "4400"). A text that is no
// number is refused with a warning and the stored value is kept. Main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <string>

#include "plugins/xray_modules/common/ConfigDialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace orbenta {
class TPreFiltersCfgList;
}

namespace orbenta::MxSensHamamatsu {

using namespace MxModuleBase;

// The product id of its text: a leading "0x" (any case), then a leading "$", dropped, the rest
// read as hexadecimal. False for a text that is none.
bool ParseProductId(const std::string& Text, int32_t& Value);

class THamamatsuSensorCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit THamamatsuSensorCfgFrame(QWidget* Owner);

    // Only for a THamamatsuDevice.
    void LoadFromObject() override;
    void SaveToObject() override;
    void DefaultClick();
    void InfoClick();

    struct TPortPage {
        QWidget* Page = nullptr;
        QSpinBox *seGain = nullptr, *seOffset = nullptr, *seTimeOut = nullptr, *seCaptureTimeOut = nullptr;
        QComboBox *cbDriveMode = nullptr, *cbModel = nullptr, *cbTriggerMode = nullptr, *cbTriggerPolarity = nullptr,
                  *cbBinning = nullptr;
        QCheckBox *ckDoGamma = nullptr, *CkEnableMedianFilter = nullptr;
        QLineEdit* edGamma = nullptr;
        std::string LastGamma = "1";
    };

    QTabWidget* PageControl;
    std::array<TPortPage, 2> Ports;
    QPushButton *bnDefault, *bnInfo;
    // Whether the model lists name CCD types (else model numbers).
    bool CcdTypes = false;

private:
    TPortPage MakePage(int Number);
    // A gamma text that is no number goes back to the last accepted one, after the warning.
    void CheckGamma(TPortPage& Page);
};

class THamamatsuCmosSensorCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit THamamatsuCmosSensorCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    void SaveToObject() override;
    void DefaultClick();
    void FiltersClick();

    struct TPortPage {
        QWidget* Page = nullptr;
        QComboBox* IntegrationModeCombo = nullptr;
        QLineEdit *IncidentThresholdEdit = nullptr, *IntegrationEndThresholdEdit = nullptr, *IntegrationTimeEdit = nullptr;
    };

    QLineEdit* edSdkLocation;
    QPushButton* SdkFolderBtn;
    QLineEdit* UsbProductIDEdit;
    QTabWidget* PageControl;
    std::array<TPortPage, 2> Ports;
    QPushButton *bnDefault, *FiltersBtn;

private:
    TPortPage MakePage(int Number);
    TPreFiltersCfgList* preFilters_ = nullptr;
};

// The unit's identification, read through the DCam driver.
class THamamatsuInfoForm : public QDialog {
public:
    explicit THamamatsuInfoForm(QWidget* Owner);

    // Climbs the driver to hsOpened, fills the edits, shows the dialog modally and takes the
    // driver back to hsLoaded when it was below hsOpened before (also when a step raises).
    static void Execute(QWidget* Owner);

    QLineEdit *edUnitType, *edUnitSerialNumber, *edUnitVersion, *edSensorSerialNumber, *edFirmwareVersion,
        *edDriverVersion;
    QPushButton* bnClose;
};

}  // namespace orbenta::MxSensHamamatsu
