/*
 * Choosing a module lists its connections, and choosing a connection has the module create the
 * device at once, so that it can be configured before OK. created_ holds that device: a new
 * choice, Cancel and the destructor pass it to DiscardCreated, while OK moves it out to the
 * caller. assignments_ carries the proposed profile from DeviceChosen by way of the configuration
 * dialog to the manager. While filling_ is set, the combo box handlers ignore the changes that the
 * code itself makes.
 */
#include "acquisition/config/filedlg/XrayDevInstNewDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>


#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

TXrayDevInstNewDlg::TXrayDevInstNewDlg(QWidget* Parent, TShowHelp ShowHelp) : QDialog(Parent)
{
    setObjectName("XrayDevInstNewDlg");
    setWindowTitle(LangText(1492));
    ModuleLabel = new QLabel(LangText(1483, ":"), this);
    cb_Modules = new QComboBox(this);
    cb_Modules->setObjectName("cb_Modules");
    DeviceLabel = new QLabel(LangText(1364, ":"), this);
    cb_Devices = new QComboBox(this);
    cb_Devices->setObjectName("cb_Devices");
    bnConfigure = DialogButton("preferences-system", LangText(1084), "bnConfigure", this);
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = MakeHelpButton(LangText(29), std::move(ShowHelp), this);

    auto* grid = new QGridLayout;
    grid->addWidget(ModuleLabel, 0, 0);
    grid->addWidget(cb_Modules, 0, 1);
    grid->addWidget(DeviceLabel, 1, 0);
    grid->addWidget(cb_Devices, 1, 1);
    grid->addWidget(bnConfigure, 2, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnConfigure, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ConfigureClicked(); }); });
    connect(cb_Modules, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) ShowingErrors([this] { ModuleChosen(); });
    });
    connect(cb_Devices, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) ShowingErrors([this] { DeviceChosen(); });
    });
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TXrayDevInstNewDlg::~TXrayDevInstNewDlg()
{
    // An exception that leaves a destructor ends the program. The child widgets still exist at
    // this point, so DiscardCreated may use bnConfigure.
    try {
        DiscardCreated();
    } catch (...) {
        // A module's failure while the dialog goes away has nobody left to report to.
    }
}

bool TXrayDevInstNewDlg::Execute(TMxXRayModuleManager& Manager, int32_t& ProfileIndex,
                                 IntfPtr<IXrayDeviceInstance>& Instance)
{
    manager_ = &Manager;
    ProfileIndex = -1;
    Instance.reset();
    // DiscardCreated leaves the assignments alone, so they are cleared here and again for each
    // chosen device.
    for (TInstanceAssignment& assignment : assignments_) assignment = {};
    setWindowTitle(LangText(1492));
    cb_Modules->setEnabled(true);
    cb_Devices->setEnabled(true);
    bnConfigure->setEnabled(false);
    filling_ = true;
    cb_Modules->clear();
    cb_Devices->clear();
    modules_.clear();
    connections_.clear();
    for (int i = 0; i < Manager.GetModuleCount(); ++i) {
        modules_.emplace_back(Manager.GetModule(i));
        cb_Modules->addItem(QString::fromStdString(modules_.back()->GetModuleDescription()));
    }
    // The first item added to an empty combo box becomes current by itself. Going back to -1
    // leaves the choice of module to the user.
    cb_Modules->setCurrentIndex(-1);
    filling_ = false;

    if (exec() != QDialog::Accepted) {
        DiscardCreated();
        return false;
    }
    // The lowest assigned slot is the one reported: with slots 1 and 3 assigned, ProfileIndex
    // becomes 1. With none assigned it stays -1.
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i)
        if (assignments_[i].Assigned) {
            ProfileIndex = i;
            break;
        }
    // The manager must get the assignments before the move, which leaves created_ empty. Being
    // empty, it also keeps the destructor from deleting a device that now belongs to the caller.
    if (created_) Manager.SetInstanceAssignments(created_.get(), assignments_);
    Instance = std::move(created_);
    return true;
}

// OK calls this override, which keeps the dialog open while an enabled list has no choice. A
// module that offers no connection can't be confirmed, because cb_Devices then stays at -1.
void TXrayDevInstNewDlg::accept()
{
    if (cb_Modules->isEnabled() && cb_Modules->currentIndex() < 0) {
        MessageBoxDlg("Please select an X-ray driver", "Error", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    if (cb_Devices->isEnabled() && cb_Devices->currentIndex() < 0) {
        MessageBoxDlg("Please select an X-ray device", "Error", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    QDialog::accept();
}

IXRayModule* TXrayDevInstNewDlg::SelectedModule() const
{
    const int index = cb_Modules->currentIndex();
    // A combo box row is also the index into modules_, since Execute fills both in one loop. The
    // pointer is borrowed from that vector.
    return index >= 0 && index < static_cast<int>(modules_.size()) ? modules_[static_cast<size_t>(index)].get() : nullptr;
}

IXRayDeviceInfo* TXrayDevInstNewDlg::SelectedConnection() const
{
    const int index = cb_Devices->currentIndex();
    return index >= 0 && index < static_cast<int>(connections_.size()) ? connections_[static_cast<size_t>(index)].get()
                                                                      : nullptr;
}

void TXrayDevInstNewDlg::ModuleChosen()
{
    // The device belongs to the module chosen before, so it goes before the new module's
    // connections are listed.
    DiscardCreated();
    filling_ = true;
    cb_Devices->clear();
    connections_.clear();
    if (IXRayModule* module = SelectedModule()) {
        const int32_t count = module->GetDeviceInfoCount();
        for (int32_t i = 0; i < count; ++i) {
            IntfPtr<IXRayDeviceInfo> connection = module->GetDeviceInfo(i);
            // A missing connection is left out of both lists, which keeps rows and indexes equal:
            // if number 1 of three is missing, rows 0 and 1 stand for numbers 0 and 2.
            if (!connection) continue;
            cb_Devices->addItem(QString::fromStdString(connection->GetDescription()));
            connections_.push_back(std::move(connection));
        }
    }
    cb_Devices->setCurrentIndex(-1);
    filling_ = false;
    // The index goes from -1 to 0 with filling_ already off, so the signal fires and DeviceChosen
    // creates the device. With filling_ still on, nothing would be created.
    if (connections_.size() == 1) cb_Devices->setCurrentIndex(0);  // handled as the user's choice
}

void TXrayDevInstNewDlg::DeviceChosen()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    DiscardCreated();
    IXRayModule* module = SelectedModule();
    IXRayDeviceInfo* connection = SelectedConnection();
    if (module == nullptr || connection == nullptr) return;
    const std::string deviceID = connection->GetDeviceID();
    // created_ stays empty for a connection without an ID. The dialog can still be confirmed then,
    // and Execute hands out no instance.
    if (!deviceID.empty()) created_ = module->CreateDeviceInstance(deviceID);
    for (TInstanceAssignment& assignment : assignments_) assignment = {};
    if (created_) {
        int32_t position = 0;
        const int32_t slot = manager_->FindFreeInformSlot(created_.get(), position);
        // A slot outside 0 to InformCount - 1 leaves all assignments clear, and the device starts
        // without a profile.
        if (slot >= 0 && slot < TMxXRayModuleManager::InformCount) assignments_[slot] = {true, position};
    }
    bnConfigure->setEnabled(true);
}

void TXrayDevInstNewDlg::DiscardCreated()
{
    if (created_) {
        // created_ is emptied before the module is called, so if the deletion throws, a later call
        // doesn't try to delete the same device again.
        IntfPtr<IXrayDeviceInstance> device = std::move(created_);
        if (const IntfPtr<IXRayModule> module = device->GetModule()) module->DeleteDeviceInstance(device);
    }
    bnConfigure->setEnabled(false);
}

void TXrayDevInstNewDlg::ConfigureClicked()
{
    if (created_) created_->ShowConfigDialog(1, assignments_);
}

}  // namespace orbenta
