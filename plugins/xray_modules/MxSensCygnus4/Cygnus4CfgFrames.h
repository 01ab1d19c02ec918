// The settings frames of the Cygnus 4 module's configured devices, shown in the device dialog
// below its common part: TCygnus4SensorCfgFrame for the MPSe sensor (the box's addresses and the
// filters of each CCD type), TProgenySdkCfgFrame for a device of the vendor's suite named by the
// user and TProgenySdkFixedCfgFrame for the VisionDX 500, VisionDX 600 and ClearVision. The SDK
// frames' buttons and device lists use the library's one SDK driver.
#pragma once

#include <array>
#include <string>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "foundation/ui/BrowseFolder.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace orbenta::MxSensCygnus4 {

using namespace MxModuleBase;

// The super filter's track bars: positions to values and back (ties to the even position).
double SuperFilterSdOfPosition(int Position);
double SuperFilterAmOfPosition(int Position);
int PositionOfSuperFilterSd(double Sd);
int PositionOfSuperFilterAm(double Am);

class TCygnus4SensorCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TCygnus4SensorCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    void SaveToObject() override;

    // One page per CCD type, in the order CCD38, CCD78, CCD76.
    struct TCcdPage {
        int32_t CcdType = 0;
        QWidget* Page = nullptr;
        QCheckBox* HiResSensorCk = nullptr;  // none on the CCD38 page
        QCheckBox* EnableNoiseFilterCk = nullptr;
        QLineEdit* FilterStrengthEdit = nullptr;
        QCheckBox* EnableMedianFilterCk = nullptr;
        QCheckBox* EnableSuperFilterCk = nullptr;
        QSlider* SfSdTb = nullptr;
        QSlider* SfAmTb = nullptr;
    };

    QTabWidget* PageControl;
    QLineEdit* MPS4HostIPEdit;
    QLineEdit* LocalIpEdit;
    QLineEdit* MPS4HostPortEdit;
    QLineEdit* LocalPortEdit;
    QSpinBox* seResponseTimeOut;
    QListWidget* fileversionslb;
    std::array<TCcdPage, 3> Pages;

private:
    TCcdPage MakePage(int32_t CcdType, const char* Number, bool HighRes);
};

// The SDK folder row, the filter switch, the device list and the options button both SDK frames
// share.
class TProgenySdkFrameBase : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TProgenySdkFrameBase(QWidget* Owner);

    QLabel* SdkPathLabel;
    QLineEdit* SdkPathEdit;
    QToolButton* SelectDbPathBtn;
    QCheckBox* cbUseFilters;
    QLabel* lbDevice;
    QComboBox* cbDevices;
    QPushButton* bnSetDeviceOptions;
    TBrowseFolder BrowseFolder;

    // The driver's device names into the list (the SDK folder of the last acquisition).
    void cbDevicesDropDown();
    void SelectDbPathBtnClick();

protected:
    // Steps the library's driver down to initialised and up to loaded; false when it stays
    // unloaded.
    static bool ReloadDriver();
};

class TProgenySdkCfgFrame : public TProgenySdkFrameBase {
public:
    explicit TProgenySdkCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    void SaveToObject() override;
    void bnSetDeviceOptionsClick();

    QGroupBox* CalibrationGroup;
    QLineEdit* PixelSizeXEdit;
    QLineEdit* PixelSizeYEdit;
};

class TProgenySdkFixedCfgFrame : public TProgenySdkFrameBase {
public:
    explicit TProgenySdkFixedCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    void SaveToObject() override;
    void bnSetDeviceOptionsClick();
    // With the calibration file chosen (the open-file dialog's answer).
    void InstallCalibration(const std::string& FileName);
    void InstallCalibrationBtnClick();
    // The pre-filter dialog on the device's list: OK keeps the edited sets in it at once.
    void FiltersBtnClick();

    QPushButton* InstallCalibrationBtn;
    QPushButton* FiltersBtn;
    std::string DefaultNameV1;
    std::string DefaultNameV2;
    // The device's pre-filter list, not owned.
    TPreFiltersCfgList* Filters = nullptr;

private:
    // The default device name of the SDK the driver loaded; the error box when it has none.
    bool SelectDefaultDevice();
};

}  // namespace orbenta::MxSensCygnus4
