// The devices of the module manager's current input-form configuration (profile), each once with
// the categories it is assigned to ("INTRA 1, INTRA 2, OPG"), and the way to a device's own
// configuration dialog. The input form opens it when its profile uses more than one device.
// Main thread only.
#pragma once

#include <QDialog>

#include <map>
#include <string>

#include "acquisition/config/filedlg/HelpButton.h"
#include "acquisition/interfaces/MxIntf.h"

class QPushButton;

namespace orbenta {

class TInstanceNode;
class TInstanceTree;
class TMxXRayModuleManager;

// Opens Device's own configuration dialog with its assignments in Manager; a confirmed change
// saves the module settings with the devices. Errors end with an error box. Whether the dialog
// was confirmed.
bool ConfigureDeviceInstance(TMxXRayModuleManager& Manager, IXrayDeviceInstance* Device);

class TInformDevCfgDlg : public QDialog {
public:
    TInformDevCfgDlg(QWidget* Parent, TShowHelp ShowHelp);
    ~TInformDevCfgDlg() override;

    // Empties the list, keeps Manager and lists the devices of its current profile.
    void Fill(TMxXRayModuleManager& Manager);
    // Empties the list.
    void Clear();
    // The categories text of Instance's node; empty when it is not listed.
    std::string CategoriesOf(IXrayDeviceInstance* Instance) const;

    // Writes the current profile into the computer's settings, then closes with OK.
    void accept() override;

    TInstanceTree* vtInstances;
    QPushButton* bnConfigure;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    void AddDevice(IXrayDeviceInstance* Device, TXrayDeviceCategory Category, int32_t Position);
    void FillNode(TInstanceNode& Node);
    bool Less(int Column, IXrayDeviceInstance& A, IXrayDeviceInstance& B) const;
    void ConfigureSelected();

    TMxXRayModuleManager* manager_ = nullptr;
    std::map<const IXrayDeviceInstance*, std::string> categories_;
};

}  // namespace orbenta
