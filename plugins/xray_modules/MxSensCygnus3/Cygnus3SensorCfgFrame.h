// The settings frame of a configured Cygnus 3 sensor, shown in the device dialog: a General page
// (simulation, histogram stretch, full range, gamma, the advanced acquisition values and the
// versions of the capture library's files) and one page per sensor type with its filters.
// Main thread only.
#pragma once

#include <array>
#include <string>

#include "plugins/xray_modules/MxSensCygnus3/Cr3Session.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QTabWidget;

namespace orbenta::MxSensCygnus3 {

using namespace MxModuleBase;

class TCygnus3SensorCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TCygnus3SensorCfgFrame(QWidget* Owner);

    // Only for a TMpsSensor.
    void LoadFromObject() override;
    void SaveToObject() override;

    // The controls of one sensor type's page; HiResSensorCk is none on the CCD38 page.
    struct TSensorTypePage {
        QWidget* Page = nullptr;
        QCheckBox* EnableNoiseFilterCk = nullptr;
        QLineEdit* FilterStrengthEdit = nullptr;
        QCheckBox* EnableMedianFilterCk = nullptr;
        QCheckBox* EnableSuperFilterCk = nullptr;
        QSlider* SfSdTb = nullptr;
        QSlider* SfAmTb = nullptr;
        QLabel* SfSdValueLabel = nullptr;
        QLabel* SfAmValueLabel = nullptr;
        QCheckBox* HiResSensorCk = nullptr;
    };

    QTabWidget* PageControl;
    QCheckBox *SimulateCk, *HistStretchCk, *FullRangeCk;
    QLineEdit* GammaEdit;
    QGroupBox* AdvancedGrp;
    QGroupBox* AcqModeGrp;
    QButtonGroup* AcqModeButtons;
    QLineEdit *PixelThresholdEdit, *IntegrationEdit, *MaxPowerTimeEdit, *HoldOffTimeEdit;
    QListWidget* FileVersionsLb;
    // Indexed by sensor type (0 CCD38, 1 CCD76, 2 CCD78); the pages show CCD38, CCD78, CCD76.
    std::array<TSensorTypePage, Cr3SensorTypeCount> Pages;

private:
    QWidget* MakeGeneralPage();
    TSensorTypePage MakeSensorTypePage(int Type);
    void ListFileVersions();
    // The value labels of Page from its track bars.
    void ShowTrackBarValues(const TSensorTypePage& Page);
};

}  // namespace orbenta::MxSensCygnus3
