/*
 * Builds one dialog for all device types and adapts it when it is shown. The constructor lays out
 * the widgets and fills in the vendor folder and the version list; Execute closes the scanner,
 * loads the settings, enables what the device type offers, runs the dialog and writes the enabled
 * fields back. The OK button goes through Confirm, which keeps the dialog open on a bad address.
 * Restore runs on the normal and on the exception path, so the shared drivers get their window and
 * scanner state back.
 */
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraCfgDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraSettings.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/MxSensDigora/DsdModels.h"

namespace orbenta::ObDrvAcqDigora {

using namespace MxSensDigora;

namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The vendor folder's libraries with the version each one notes.
void ListVersions(const std::string& Folder, QListWidget& List)
{
    // Errors go into a code instead of an exception: a missing or unreadable folder gives an empty
    // list, and the dialog still opens.
    std::error_code error;
    for (std::filesystem::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != ".so") continue;
        std::string problem;
        const std::optional<TPluginNote> note = ReadPluginNote(it->path().string(), problem);
        // A library without a readable note, or with an empty version in it, is left out of the
        // list.
        if (!note || note->Version.empty()) continue;
        List.addItem(QString::fromStdString(it->path().filename().string() + ": version " + note->Version));
    }
}

}  // namespace

TDigoraCfgDlg::TDigoraCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    // The package tests find the dialog and its fields by these object names, so a renamed one has
    // to be renamed there too.
    setObjectName("DigoraCfgDlg");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    IPLabel = new QLabel(Lang(1489) + ":", this);
    IPEdit = new QLineEdit(this);
    IPEdit->setObjectName("IPEdit");
    form->addRow(IPLabel, IPEdit);
    AutoScanCk = new QCheckBox(Lang(1307), this);
    AutoScanCk->setObjectName("AutoScanCk");
    form->addRow(AutoScanCk);
    auto* closeRow = new QHBoxLayout;
    CloseIfNotUsedCk = new QCheckBox("Close when not used for", this);
    CloseIfNotUsedCk->setObjectName("CloseIfNotUsedCk");
    CloseIfNotUsedSe = new QSpinBox(this);
    CloseIfNotUsedSe->setObjectName("CloseIfNotUsedSe");
    // Whole seconds, while the settings hold milliseconds. The spin box pulls a value outside 5 to
    // 120 to the nearer end.
    CloseIfNotUsedSe->setRange(5, 120);
    CloseIfNotUsedSe->setValue(60);
    CloseIfNotUsedLabel = new QLabel("seconds", this);
    closeRow->addWidget(CloseIfNotUsedCk);
    closeRow->addWidget(CloseIfNotUsedSe);
    closeRow->addWidget(CloseIfNotUsedLabel);
    form->addRow(closeRow);
    UseLockingCk = new QCheckBox("Use locking", this);
    UseLockingCk->setObjectName("UseLockingCk");
    form->addRow(UseLockingCk);
    LockDirectoryEdit = new QLineEdit(this);
    LockDirectoryEdit->setObjectName("LockDirectoryEdit");
    form->addRow(Lang(1370) + ":", LockDirectoryEdit);
    layout->addLayout(form);
    auto* programs = new QHBoxLayout;
    SetupBtn = new QPushButton("Setup", this);
    SetupBtn->setObjectName("SetupBtn");
    ServiceBtn = new QPushButton("Service", this);
    ServiceBtn->setObjectName("ServiceBtn");
    programs->addWidget(SetupBtn);
    programs->addWidget(ServiceBtn);
    layout->addLayout(programs);
    auto* vendor = new QFormLayout;
    DsdDirEdit = new QLineEdit(this);
    DsdDirEdit->setObjectName("DsdDirEdit");
    DsdDirEdit->setReadOnly(true);
    vendor->addRow("DSD directory:", DsdDirEdit);
    VersionsLb = new QListWidget(this);
    VersionsLb->setObjectName("VersionsLb");
    vendor->addRow(Lang(2) + ":", VersionsLb);
    layout->addLayout(vendor);
    auto* buttons = new QHBoxLayout;
    bnOK = new QPushButton(Lang(118), this);
    bnOK->setObjectName("bnOK");
    bnOK->setDefault(true);
    bnCancel = new QPushButton(Lang(119), this);
    bnCancel->setObjectName("bnCancel");
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);
    connect(bnOK, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both lambdas read deviceType_ at the click, so they act on the type Execute has set and not
    // on the 0 it holds during construction.
    connect(SetupBtn, &QPushButton::clicked, this, [this] { DsdDrivers().ShowSetup(deviceType_, this); });
    connect(ServiceBtn, &QPushButton::clicked, this, [this] { DsdDrivers().ShowService(deviceType_, this); });

    DsdDirEdit->setText(QString::fromStdString(DsdBridgeFolder()));
    ListVersions(DsdBridgeFolder(), *VersionsLb);
}

bool TDigoraCfgDlg::Execute(uint8_t DeviceType, IntfPtr<IPersistentValues> Values, const std::string& Caption)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    deviceType_ = DeviceType;
    TDsdDrivers& drivers = DsdDrivers();
    // The window and the open state are read before CloseDriver, because Restore has to bring back
    // what was there before the dialog.
    const TObHandle parent = drivers.ParentWindow();
    const bool wasOpen = drivers.GetState(DeviceType) > dsdLocked;
    drivers.CloseDriver(DeviceType, dsdUnloaded);
    bool confirmed = false;
    try {
        TDigoraSettings settings(Values);
        setWindowTitle(QString::fromStdString(Caption));
        const bool network = IsDsdNetworkDevice(DeviceType);
        IPLabel->setEnabled(network);
        IPEdit->setEnabled(network);
        IPEdit->setText(network ? QString::fromStdString(settings.GetIpAddress()) : QString());
        // For the device types other than these two the box is shown disabled and unchecked,
        // whatever the settings hold.
        const bool autoScan = DeviceType == dsdFmx || DeviceType == dsdPct;
        AutoScanCk->setEnabled(autoScan);
        AutoScanCk->setChecked(autoScan && settings.GetAutoScanImagePlates());
        CloseIfNotUsedCk->setEnabled(network);
        CloseIfNotUsedCk->setChecked(network && settings.GetCloseIfNotUsed());
        CloseIfNotUsedSe->setEnabled(network);
        CloseIfNotUsedLabel->setEnabled(network);
        // Whole-number division: 60000 shows as 60 and 45500 as 45, while 200 gives 0, which the
        // box raises to 5. Confirming that last one stores 5000.
        if (network) CloseIfNotUsedSe->setValue(settings.GetCloseIfNotUsedTimeOut() / 1000);
        LockDirectoryEdit->setText(QString::fromStdString(settings.GetLockDirectory()));
        UseLockingCk->setChecked(settings.GetUseLocking());
        confirmed = exec() == QDialog::Accepted;
        if (confirmed) {
            // The enabled state set above decides what is written, so a disabled field leaves its
            // stored value, or the lack of one, alone. The address is trimmed as in Confirm, so
            // the text stored is the text that was checked.
            if (IPEdit->isEnabled()) settings.SetIpAddress(IPEdit->text().trimmed().toStdString());
            if (AutoScanCk->isEnabled()) settings.SetAutoScanImagePlates(AutoScanCk->isChecked());
            if (CloseIfNotUsedCk->isEnabled()) settings.SetCloseIfNotUsed(CloseIfNotUsedCk->isChecked());
            if (CloseIfNotUsedSe->isEnabled()) settings.SetCloseIfNotUsedTimeOut(CloseIfNotUsedSe->value() * 1000);
            settings.SetLockDirectory(LockDirectoryEdit->text().toStdString());
            settings.SetUseLocking(UseLockingCk->isChecked());
        }
    } catch (...) {
        // Restored before the exception goes on, since the caller only shows its message and knows
        // nothing of the former scanner state.
        Restore(parent, wasOpen);
        throw;
    }
    Restore(parent, wasOpen);
    return confirmed;
}

void TDigoraCfgDlg::Restore(TObHandle Parent, bool WasOpen)
{
    TDsdDrivers& drivers = DsdDrivers();
    // Closed first, whatever the Setup and Service buttons did with the scanner in the meantime.
    // The window goes back before Activate, so that the scanner opens with the earlier window in
    // place.
    drivers.CloseDriver(deviceType_, dsdUnloaded);
    if (Parent != nullptr) drivers.SetParentWindow(Parent);
    if (WasOpen) drivers.Activate(deviceType_, dsdConnected);
    ObDrvAcqBase::StoreFormPlacement(*this);
}

// An empty address passes, and so does any text in a disabled field, because Execute does not
// write that one. On a refused address the return skips accept(), so exec() keeps running and the
// user can correct the entry.
void TDigoraCfgDlg::Confirm()
{
    const std::string address = IPEdit->text().trimmed().toStdString();
    // The address reaches the vendor's settings and names the device's lock file.
    if (IPEdit->isEnabled() && !address.empty() && !IsValidDsdIpAddress(address)) {
        ShowErrorMsg(Format("The %s IP address '%s' is not valid", DsdDeviceTypeName(deviceType_), address));
        return;
    }
    accept();
}

}  // namespace orbenta::ObDrvAcqDigora
