// The settings frame of a configured scanner: the scanner library's version, the noise filter's
// radius and the dialog's closing delay on the first page, and per image kind the scanner's
// parameter set (from the scanner installation's ini file), its noise filter and, read-only,
// whether the set bins 2x2.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace orbenta {
class TMemIniFile;
}

namespace orbenta::MxSensVistaScanD {

class TVistaScanDInstFrame : public MxModuleBase::TXrayDeviceInstanceCfgFrame {
public:
    explicit TVistaScanDInstFrame(QWidget* Owner);
    ~TVistaScanDInstFrame() override;

    void LoadFromObject() override;
    void SaveToObject() override;

    struct TKindPage {
        QWidget* Page = nullptr;
        QComboBox* ScanModeCb = nullptr;
        QCheckBox* NoiseFilterCk = nullptr;
        QCheckBox* BinningCk = nullptr;
    };
    QTabWidget* PageControl;
    QListWidget* VersionsLb;
    QLineEdit* GaussianRadiusEdit;
    QLineEdit* DeviceTimeoutEdit;
    // In the order of the parameter-set kinds.
    std::array<TKindPage, VistaScanParamKindCount> Pages;

private:
    TKindPage MakeKindPage(size_t Kind);
    void ListParamSets(std::array<TVistaScanParamSet, VistaScanParamKindCount>& Sets);
    void ShowBinning(size_t Kind);

    std::unique_ptr<TMemIniFile> scannerIni_;
};

}  // namespace orbenta::MxSensVistaScanD
