// The dialog behind the Add button of the X-ray device and profile configuration dialog: it
// creates a new configured device (device instance) of a chosen module and connection type and
// proposes the profile that should receive it. It owns the device it created until OK hands it
// to the caller; a device made for a module or connection type the user then changes, or for a
// cancelled dialog, is deleted again in its module. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "acquisition/config/filedlg/HelpButton.h"
#include "acquisition/interfaces/MxIntf.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orbenta {

class TMxXRayModuleManager;

class TXrayDevInstNewDlg : public QDialog {
public:
    TXrayDevInstNewDlg(QWidget* Parent, TShowHelp ShowHelp);
    ~TXrayDevInstNewDlg() override;

    // Shows the dialog for Manager's modules. True on OK: Instance is the new device (none when
    // the connection type made none), ProfileIndex the first profile it is assigned to (-1 for
    // none). False on Cancel, Instance none.
    bool Execute(TMxXRayModuleManager& Manager, int32_t& ProfileIndex, IntfPtr<IXrayDeviceInstance>& Instance);

    void accept() override;

    QLabel* ModuleLabel;
    QComboBox* cb_Modules;
    QLabel* DeviceLabel;
    QComboBox* cb_Devices;
    QPushButton* bnConfigure;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    void ModuleChosen();
    void DeviceChosen();
    void DiscardCreated();
    void ConfigureClicked();
    IXRayModule* SelectedModule() const;
    IXRayDeviceInfo* SelectedConnection() const;

    TMxXRayModuleManager* manager_ = nullptr;
    // The entries of the two combo boxes, in their order.
    std::vector<IntfPtr<IXRayModule>> modules_;
    std::vector<IntfPtr<IXRayDeviceInfo>> connections_;
    IntfPtr<IXrayDeviceInstance> created_;
    TInstanceAssignments assignments_{};
    bool filling_ = false;
};

}  // namespace orbenta
