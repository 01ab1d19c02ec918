// The settings dialog of the Duerr image drivers: the registered VistaScan Easy device (or only a
// device type), the scan mode and image filters of each kind of image, locking, and VistaScan's
// option that keeps its scan dialogs on top.
#pragma once

#include <QComboBox>
#include <QDialog>

#include <functional>

#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanCfg.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VsScanModes.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace orbenta::ObDrvAcqDuerr {

// A combo that tells when its list opens and closes.
class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;
    void showPopup() override;
    void hidePopup() override;
};

// One kind of image's scan mode and filters.
class TVsEasyFiltersV4Cfg : public QWidget {
public:
    explicit TVsEasyFiltersV4Cfg(QWidget* Parent);

    void Load(const TVsEasyFilterV4Cfg& Record);
    // False (the record unchanged) with the field's name in Problem when a number cannot be read.
    bool Save(TVsEasyFilterV4Cfg& Record, std::string& Problem) const;
    void FillScanModes(const TVsScanModesV4& Modes, int32_t Mask, int32_t Wanted);
    // The selected mode's number; without a selection the combo's text as a number (0 when none).
    int32_t SelectedScanMode() const;

    QComboBox* ScanModeCombo;
    QCheckBox* NoiseFilterCheck;
    QLineEdit* StrengthEdit;
    QLineEdit* GammaEdit;
    QGroupBox* CustomGroup;
    QCheckBox* CustomCheck;
    QComboBox* RotationCombo;
    QComboBox* MirrorCombo;
};

class TVistaScanCfgDlg : public QDialog {
public:
    explicit TVistaScanCfgDlg(QWidget* Parent);
    ~TVistaScanCfgDlg() override;

    // True on OK, with Cfg updated; a number that cannot be read keeps the dialog open.
    bool Execute(TVistaScanCfg& Cfg);

    // The steps of the dialog, reached by its controls.
    void Load(const TVistaScanCfg& Cfg);
    bool Store(TVistaScanCfg& Cfg);
    void Refresh(bool WithVersions);
    void DeviceDropDown();
    void DeviceCloseUp();
    void DeviceSelected(int Index);

    // The ini of VistaScan's own options in the machine-wide data folder.
    static std::string VistaScanConfigIni();
    // The network scanners' scan-mode defaults installed beside the package library.
    static std::string NetDefIni();

    TDropDownCombo* DeviceSelectCombo;
    QComboBox* DeviceTypeComboBox;
    QListWidget* VersionsList;
    QCheckBox* LockingCheck;
    QLineEdit* LockNameEdit;
    QCheckBox* StayOnTopCheck;
    QTabWidget* Pages;
    TVsEasyFiltersV4Cfg* IntraFrame;
    TVsEasyFiltersV4Cfg* OcclFrame;
    TVsEasyFiltersV4Cfg* PanFrame;
    TVsEasyFiltersV4Cfg* CephFrame;
    TVsEasyFiltersV4Cfg* EndoFrame;

private:
    void FillDevices(const std::string& SelectedUid);
    void accept() override;

    TVistaScanCfg* cfg_ = nullptr;
    TVistaScanCfg working_{""};
    TVsScanModesV4 modes_;
    TVsRegisteredDevicesV4 devices_;
    bool loading_ = false;
};

// Device type combo index of a device type ("VSCAN" 0, "IMDA" 1, "VRAY" 2, "VIDEO" 3, "VPANO" 4;
// others 0) and back.
int32_t DeviceTypeIndex(const std::string& DeviceType);
std::string DeviceTypeOfIndex(int32_t Index);

}  // namespace orbenta::ObDrvAcqDuerr
