// The settings frame of a configured remote X-ray device, shown in the device dialog: server host
// and port, time-outs (whole seconds, 5 to 1000), two switches, and per modality the server's
// driver configuration, whose list is fetched from the server each time the drop-down opens.
//
// While an acquisition request holds the module's server connection the frame does not connect:
// the drop-down then offers only the stored choice. Main thread only.
#pragma once

#include <QComboBox>

#include <array>
#include <functional>
#include <vector>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "plugins/xray_modules/MxSensRemote/RemoteXrayCfg.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTimer;

namespace orbenta::MxSensRemote {

// A drop-down list that says when it is about to open.
class TDropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
    std::function<void()> OnDropDown;
};

class TRemoteXrayInstFrame : public MxModuleBase::TXrayDeviceInstanceCfgFrame {
public:
    explicit TRemoteXrayInstFrame(QWidget* Owner);
    ~TRemoteXrayInstFrame() override;

    void LoadFromObject() override;
    void SaveToObject() override;
    // Connects the module's server connection with the frame's settings; false when the frame
    // may not (a request holds the connection) or could not (the error was shown). Raises "Host
    // required" and "Port required".
    bool ConnectToServer();

    QGroupBox *XrayServerGrp, *AdvancedGrp;
    QLabel *HostLabel, *PortLabel, *lbWaitForAbortDlgTime, *lbWaitForDataTimeOut, *lbReadTimeout, *lbWriteTimeOut,
        *ConfigLabel;
    QLineEdit *HostEdit, *PortEdit;
    QSpinBox *seWaitForAbortDlgTime, *seWaitForDataTimeOut, *seReadTimeout, *seWriteTimeOut;
    QCheckBox *DisableMultiCk, *EnableLocalLockCk;
    QPushButton *DefaultBtn, *EditDriverCfgsBtn, *TestBtn;
    QTabBar* TabControl;
    TDropDownList* ConfigurationSelect;
    QTimer* DropDownTimer;

private:
    void StoreSelection(int Tab);
    void LoadTab(int Tab);
    // Id: the "SettingsID" to select (none when empty).
    void FillDropDown(const std::string& Id);
    void FetchConfigurations();
    void DefaultBtnClick();
    void TestBtnClick();
    // The port of PortEdit; false (and the error box) when it is no integer.
    bool ParsePort(int32_t& Port) const;

    std::array<TRemoteXrayCfg, 5> configs_;
    bool ownsApi_ = false;
    bool dropDownBusy_ = false;
    int currentTab_ = 0;
    std::vector<IntfPtr<IPersistentValues>> items_;
};

}  // namespace orbenta::MxSensRemote
