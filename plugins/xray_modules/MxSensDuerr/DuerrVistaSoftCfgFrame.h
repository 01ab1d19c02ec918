// The settings frame of a configured VistaSoft device, shown in the device dialog: the imaging
// program's VDDS section (the registered ones offered when the list drops down), the VDDS mode
// with the waits of polling, and the pre-filters. Main thread only.
#pragma once

#include <QComboBox>
#include <QString>

#include "plugins/xray_modules/common/ConfigDialogs.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orbenta {
class TPreFiltersCfgList;
}

namespace orbenta::MxSensDuerr {

using namespace MxModuleBase;

// The imaging programs' combo box: lists the registered programs when it drops down, and keeps
// the text it had when the drop-down closes on the empty item or on none.
class TVddsProgramCombo : public QComboBox {
public:
    explicit TVddsProgramCombo(QWidget* Parent);
    void showPopup() override;
    void hidePopup() override;

private:
    QString textBefore_;
};

class TDuerrVddsVistaSoftCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TDuerrVddsVistaSoftCfgFrame(QWidget* Owner);

    // Only for a TDuerrVistaSoftDevice.
    void LoadFromObject() override;
    // A wait that is no number takes its default.
    void SaveToObject() override;
    // Both waits can be edited exactly while polling is chosen.
    void UpdateModeControls();

    TVddsProgramCombo* cbImageServer;
    QRadioButton* UseVddsNewRadioButton;
    QRadioButton* PollForImagesRadioButton;
    QLineEdit* FirstWaitTimeEdit;
    QLineEdit* PollIntervalEdit;
    QPushButton* FiltersBtn;

private:
    TPreFiltersCfgList* preFilters_ = nullptr;
};

}  // namespace orbenta::MxSensDuerr
