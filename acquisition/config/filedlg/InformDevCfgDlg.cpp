/*
 * Lists the devices of the manager's current profile, one row per device, and opens a device's own
 * dialog on a double click or through the button. Fill keeps the manager and walks its slots;
 * AddDevice collects the category codes of a device in categories_, and the tree reads them back
 * through FillNode and Less. The map must therefore be up to date before a row is added or
 * repainted. Until Fill has run there is no manager, so configuring does nothing and OK closes
 * without saving.
 */
#include "acquisition/config/filedlg/InformDevCfgDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "acquisition/config/InformConfig.h"
#include "acquisition/config/filedlg/InstanceTree.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

// Counted in bytes of the std::string; AddDevice cuts a longer text off at this length.
constexpr size_t kCategoriesLength = 100;

std::string ModuleDescriptionOf(IXrayDeviceInstance& Instance)
{
    const IntfPtr<IXRayModule> module = Instance.GetModule();
    return module ? module->GetModuleDescription() : std::string();
}

}  // namespace

TInformDevCfgDlg::TInformDevCfgDlg(QWidget* Parent, TShowHelp ShowHelp) : QDialog(Parent)
{
    setObjectName("InformDevCfgDlg");
    setWindowTitle(LangText(1486));
    // Both callbacks run during AddNode and Repaint, not just on a header click, and they reach
    // into categories_ through this.
    vtInstances = new TInstanceTree(
        {LangText(1364), LangText(259), LangText(1487)},
        [this](int Column, IXrayDeviceInstance& A, IXrayDeviceInstance& B) { return Less(Column, A, B); },
        [this](TInstanceNode& Node) { FillNode(Node); }, this);
    vtInstances->setObjectName("vtInstances");
    bnConfigure = DialogButton("preferences-system", LangText(296, "..."), "bnConfigure", this);
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = MakeHelpButton(LangText(29), std::move(ShowHelp), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bnConfigure);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vtInstances, 1);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnConfigure, &QPushButton::clicked, this, [this] { ConfigureSelected(); });
    connect(vtInstances, &QTreeWidget::itemDoubleClicked, this, [this] { ConfigureSelected(); });
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

// Clear releases the devices held by the nodes while the members still exist; the tree itself is a
// child widget and goes later, in the base class.
TInformDevCfgDlg::~TInformDevCfgDlg()
{
    Clear();
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

void TInformDevCfgDlg::Clear()
{
    // The keys of categories_ are bare pointers, and the nodes hold the references that belong to
    // them. Both are emptied together, or a new device at a reused address would take over an old
    // text.
    vtInstances->clear();
    categories_.clear();
}

void TInformDevCfgDlg::Fill(TMxXRayModuleManager& Manager)
{
    Clear();
    manager_ = &Manager;
    // The intra-oral category has four positions; the categories from 1 on have one slot each and
    // pass position 0.
    for (int position = 0; position < 4; ++position)
        AddDevice(Manager.GetIntraOralInstance(position), TXrayDeviceCategory::dtIntraOral, position);
    for (int category = 1; category < XrayDeviceCategoryCount; ++category)
        AddDevice(Manager.GetSlotInstance(category), static_cast<TXrayDeviceCategory>(category), 0);
}

void TInformDevCfgDlg::AddDevice(IXrayDeviceInstance* Device, TXrayDeviceCategory Category, int32_t Position)
{
    if (Device == nullptr) return;
    // Looked up first, as a device met again must extend its text and not get a second row. A
    // device in intra-oral positions 0 and 1 has one code after the first call and both, joined by
    // ", ", after the second.
    TInstanceNode* node = vtInstances->NodeOf(Device);
    std::string& text = categories_[Device];
    if (!text.empty()) text += ", ";
    if (const TInformConfig* profile = manager_->GetCurrentInformConfig()) text += profile->GetCategoryCode(Category, Position);
    if (text.size() > kCategoriesLength) text.resize(kCategoriesLength);
    // Comes after the text is complete, because AddNode fills and sorts the row at once.
    if (node == nullptr) vtInstances->AddNode(IntfPtr<IXrayDeviceInstance>(Device));
    else vtInstances->Repaint();
}

std::string TInformDevCfgDlg::CategoriesOf(IXrayDeviceInstance* Instance) const
{
    const auto it = categories_.find(Instance);
    return it == categories_.end() ? std::string() : it->second;
}

void TInformDevCfgDlg::FillNode(TInstanceNode& Node)
{
    IXrayDeviceInstance& device = *Node.Instance;
    // Names and descriptions come from the modules and their settings: shown as plain text.
    Node.setText(0, QString::fromStdString(ModuleDescriptionOf(device) + ": " + device.GetDeviceID()));
    Node.setText(1, QString::fromStdString(device.GetDescription()));
    Node.setText(2, QString::fromStdString(CategoriesOf(&device)));
}

bool TInformDevCfgDlg::Less(int Column, IXrayDeviceInstance& A, IXrayDeviceInstance& B) const
{
    switch (Column) {
    // Column 0 is ordered by the device ID alone, although the cell shows the module description
    // before it.
    case 0: return A.GetDeviceID() < B.GetDeviceID();
    case 1: return A.GetDescription() < B.GetDescription();
    default: return CategoriesOf(&A) < CategoriesOf(&B);
    }
}

bool ConfigureDeviceInstance(TMxXRayModuleManager& Manager, IXrayDeviceInstance* Device)
{
    // Held only while its dialog is open.
    const IntfPtr<IXrayDeviceInstance> device(Device);
    if (!device) return false;
    try {
        TInstanceAssignments assignments{};
        Manager.GetInstanceAssignments(device.get(), assignments);
        // A cancelled dialog ends here and nothing is saved.
        if (!device->ShowConfigDialog(0, assignments)) return false;
        Manager.SaveModuleSettings(true, false);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

void TInformDevCfgDlg::ConfigureSelected()
{
    // Without a selected row the device is null and ConfigureDeviceInstance returns false. After a
    // confirmed change the rows are filled again, since the description may be a new one.
    if (manager_ != nullptr && ConfigureDeviceInstance(*manager_, vtInstances->SelectedInstance())) vtInstances->Repaint();
}

void TInformDevCfgDlg::accept()
{
    try {
        if (ObSettingsMgr && manager_ != nullptr) {
            const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
            if (ini) {
                // Only the current profile is written, into the section of its own number; the
                // other profiles in the ini stay untouched.
                if (const TInformConfig* profile = manager_->GetCurrentInformConfig())
                    profile->SaveToIni(*ini, InformSectionName(manager_->GetCurrentInformIndex()));
                ini->UpdateFile();
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        // Returns without closing, so the dialog stays open after a failed save and the user can
        // try again or cancel.
        return;
    }
    QDialog::accept();
}

}  // namespace orbenta
