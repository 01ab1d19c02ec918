/*
 * Edits copies of a device's settings and writes them back only after OK. Execute loads the copies
 * and the controls from the device, runs the dialog, then stores everything or nothing. The
 * mappings and presets dialogs opened from here work on the members Mappings and Presets, so their
 * own OK changes just these copies. The device pointer is set only while Execute runs.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcqConfigForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyTaskQueue.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcquisitionDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyFilterPresetsForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappingsForm.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqKodak {
TTrophyAcqConfigForm::TTrophyAcqConfigForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("TrophyAcqConfigForm");
    setWindowTitle("Carestream configuration (Trophy Acquisition)");
    auto* grid = new QGridLayout(this);
    edSdkLocation = new QLineEdit(this);
    edSdkLocation->setObjectName("edSdkLocation");
    SelectSdkPathBtn = FolderButton(this, "SelectSdkPathBtn");
    grid->addWidget(new QLabel(LangText(1727, ":"), this), 0, 0);
    grid->addLayout(FieldWithButton(edSdkLocation, SelectSdkPathBtn), 0, 1, 1, 2);
    StopstateComboBox = new QComboBox(this);
    StopstateComboBox->setObjectName("StopstateComboBox");
    // The position of an entry is the value that gets stored: choosing "Loaded" saves 1.
    // Reordering or inserting entries would change the meaning of settings already saved.
    StopstateComboBox->addItems({"Unloaded", "Loaded", "Initialized"});
    grid->addWidget(new QLabel("Driver stop state:", this), 1, 0);
    grid->addWidget(StopstateComboBox, 1, 1);
    AsyncModeCk = new QCheckBox(LangText(1047), this);
    AsyncModeCk->setObjectName("AsyncModeCk");
    grid->addWidget(AsyncModeCk, 2, 0, 1, 2);
    DeviceMappingsBtn = new QPushButton(LangText(1820, "..."), this);
    DeviceMappingsBtn->setObjectName("DeviceMappingsBtn");
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // open the mappings dialog instead of confirming.
    DeviceMappingsBtn->setAutoDefault(false);
    PresetsBtn = new QPushButton(LangText(1985, "..."), this);
    PresetsBtn->setObjectName("PresetsBtn");
    PresetsBtn->setAutoDefault(false);
    grid->addWidget(DeviceMappingsBtn, 3, 0);
    grid->addWidget(PresetsBtn, 3, 1);
    grid->addWidget(OkCancelButtons(*this), 4, 0, 1, 3);
    // The buttons are looked up by object name, so this has to follow the OkCancelButtons call
    // that makes them.
    OKBtn = findChild<QPushButton*>("OKBtn");
    CancelBtn = findChild<QPushButton*>("CancelBtn");
    connect(SelectSdkPathBtn, &QToolButton::clicked, this, &TTrophyAcqConfigForm::SelectSdkPathClick);
    connect(DeviceMappingsBtn, &QPushButton::clicked, this, &TTrophyAcqConfigForm::DeviceMappingsClick);
    connect(PresetsBtn, &QPushButton::clicked, this, &TTrophyAcqConfigForm::PresetsClick);
}

void TTrophyAcqConfigForm::SelectSdkPathClick()
{
    // The library driver takes only the name of an SDK folder of the installation: the choice
    // starts among them and keeps the chosen folder's name.
    const std::filesystem::path vendor = std::filesystem::path(VendorSdkFolder(TrophySdkFolder)).parent_path();
    // An empty field opens the chooser at the common parent folder; a filled one opens it at the
    // folder named there.
    const std::string start =
        edSdkLocation->text().isEmpty() ? vendor.string() : (vendor / edSdkLocation->text().toStdString()).string();
    const std::string chosen = ChooseFolder(this, GetLangStr(1727), start);
    // Only the last path component is kept: choosing "<parent>/SdkA" puts "SdkA" in the field. An
    // empty result leaves the field alone.
    if (!chosen.empty())
        edSdkLocation->setText(QString::fromStdString(std::filesystem::path(chosen).filename().string()));
}

void TTrophyAcqConfigForm::DeviceMappingsClick()
{
    // Outside Execute there is no device to ask for its modalities.
    if (device_ == nullptr) return;
    std::vector<std::string> modalities;
    // Called for its effect, not its result: Info() below reads what this call prepares.
    // Categories with an empty name are left out of the list.
    device_->GetDriverInfo();  // made on first use
    if (TAcquireDriverInfo* info = device_->Info())
        if (const IntfPtr<IPersistentValues> categories = info->GetSupportedCategories())
            for (int32_t i = 0; i < categories->GetCount(); ++i)
                if (const std::string name = categories->GetStringAt(i, ""); !name.empty()) modalities.push_back(name);
    TTrophyModalityMappingsForm form(this);
    form.Execute(modalities, Mappings);
}

void TTrophyAcqConfigForm::PresetsClick()
{
    TKodakTrophyFilterPresetsForm form(this);
    form.Execute(&Presets);
}

bool TTrophyAcqConfigForm::Execute(TTrophyAcquisitionDevice& Device)
{
    // Must be set before exec, since the mappings button reads the modalities through it.
    device_ = &Device;
    ObDrvAcqBase::RestoreFormPlacement(*this);
    Device.LoadModalityMappings(Mappings);
    Presets = Device.GetPresets();
    edSdkLocation->setText(QString::fromStdString(Device.GetSdkLocation()));
    const int32_t stopState = Device.GetStopState();
    // A stored value outside 0 to 2 selects nothing: 7 gives index -1, and on OK the check for a
    // negative index then skips SetStopState, so 7 stays stored.
    StopstateComboBox->setCurrentIndex(stopState >= 0 && stopState <= 2 ? stopState : -1);
    AsyncModeCk->setChecked(Device.GetAsyncMode());
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        Device.SaveModalityMappings(Mappings);
        Device.SetPresets(Presets);
        Device.SetSdkLocation(edSdkLocation->text().toStdString());
        // A state another tool stored and the list does not show stays as it was.
        if (StopstateComboBox->currentIndex() >= 0) Device.SetStopState(StopstateComboBox->currentIndex());
        Device.SetAsyncMode(AsyncModeCk->isChecked());
    }
    // The placement is kept after Cancel as well.
    ObDrvAcqBase::StoreFormPlacement(*this);
    // The pointer refers to the caller's object and must not outlast this call.
    device_ = nullptr;
    return ok;
}

}  // namespace orbenta::ObDrvAcqKodak
