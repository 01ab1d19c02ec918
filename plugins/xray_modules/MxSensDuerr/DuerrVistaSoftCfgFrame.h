// The settings frame of a configured VistaSoft device, shown in the device dialog: the imaging
// program's VDDS section (the registered ones offered when the list drops down), the VDDS mode
// with the waits of polling, and the pre-filters. Main thread only.
#pragma once

#include "links/vdds/ui/VddsIdComboBox.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orbenta {
class TPreFiltersCfgList;
}

namespace orbenta::MxSensDuerr {

using namespace MxModuleBase;

class TDuerrVddsVistaSoftCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TDuerrVddsVistaSoftCfgFrame(QWidget* Owner);

    // Only for a TDuerrVistaSoftDevice.
    void LoadFromObject() override;
    // A wait that is no number takes its default.
    void SaveToObject() override;
    // Both waits can be edited exactly while polling is chosen.
    void UpdateModeControls();

    TVddsIdComboBox* cbImageServer;
    QRadioButton* UseVddsNewRadioButton;
    QRadioButton* PollForImagesRadioButton;
    QLineEdit* FirstWaitTimeEdit;
    QLineEdit* PollIntervalEdit;
    QPushButton* FiltersBtn;

private:
    TPreFiltersCfgList* preFilters_ = nullptr;
};

}  // namespace orbenta::MxSensDuerr
