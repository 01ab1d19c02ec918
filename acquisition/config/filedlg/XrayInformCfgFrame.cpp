/*
 * Shows the devices of one profile and writes the user's changes straight into it. ShowProfile
 * borrows the profile from the manager and adds its devices to the tree, which gets FillNode as
 * the callback for a node's texts and check mark. The handlers for checking, enabling and deleting
 * change the profile first and then call OnProfileChanged. filling_ marks changes made by the
 * code, because Qt signals those like the user's own. manager_ and profile_ are not owned, so the
 * manager must outlive their use here.
 */
#include "acquisition/config/filedlg/XrayInformCfgFrame.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "acquisition/config/InformConfig.h"
#include "acquisition/config/filedlg/InstanceTree.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/base/HvxApp.h"
#include "foundation/ui/DialogParts.h"

namespace orbenta {

namespace {

// The categories are a bit set, so a device can support others besides intra-oral. A device
// without connection data counts as not intra-oral.
bool SupportsIntraOral(IXrayDeviceInstance& Instance)
{
    const IntfPtr<IXRayDeviceInfo> connection = Instance.GetDeviceInfo();
    return connection && (connection->GetSupportedCategories() & CategoryBit(TXrayDeviceCategory::dtIntraOral)) != 0;
}

// The device list keeps the order the profile gives: the positions, then the categories.
bool KeepOrder(int, IXrayDeviceInstance&, IXrayDeviceInstance&) { return false; }

}  // namespace

// Separates two ways of being enabled: these devices are on by being the profile's current
// intra-oral index, the others by a mark of their own.
bool IsIntraOralWithSensorSelection(IXrayDeviceInstance& Instance)
{
    const IntfPtr<IXRayDeviceInfo> connection = Instance.GetDeviceInfo();
    return connection && SupportsIntraOral(Instance) && connection->SupportsSensorSelection();
}

TXrayInformCfgFrame::TXrayInformCfgFrame(QWidget* Parent) : QWidget(Parent)
{
    lbModuleLabel = new QLabel(LangText(1483, ":"), this);
    lbModuleLabel->setObjectName("lbModuleLabel");
    lbModule = new QLabel(this);
    lbModule->setObjectName("lbModule");
    lbModule->setTextFormat(Qt::PlainText);
    cbEnabled = new QCheckBox(LangText(1426), this);
    cbEnabled->setObjectName("cbEnabled");
    bnTest = new QPushButton(QIcon::fromTheme("media-playback-start"), LangText(1061, "..."), this);
    bnTest->setObjectName("bnTest");
    // Push buttons in a dialog are auto-default, so without this Enter could start a test.
    bnTest->setAutoDefault(false);
    vtInstances = new TInstanceTree({LangText(1426), QStringLiteral("?Intra button"), LangText(1364)}, KeepOrder,
                                    [this](TInstanceNode& Node) { FillNode(Node); }, this);
    vtInstances->setObjectName("vtInstances");
    // Key presses go to the tree while it has the focus, so the page has to filter them to see the
    // Delete key.
    vtInstances->installEventFilter(this);
    vtInstances->header()->setSectionsClickable(false);

    auto* top = new QHBoxLayout;
    top->addWidget(lbModuleLabel);
    top->addWidget(lbModule, 1);
    top->addWidget(cbEnabled);
    top->addWidget(bnTest);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(vtInstances, 1);

    // clicked comes only from the user. With toggled, the setChecked in ShowProfile would be taken
    // for a change of the profile.
    connect(cbEnabled, &QCheckBox::clicked, this, [this](bool Checked) { EnabledClicked(Checked); });
    connect(bnTest, &QPushButton::clicked, this, [this] { TestClicked(); });
    connect(vtInstances, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int Column) {
        if (!filling_ && Column == 0) CheckChanged(*static_cast<TInstanceNode*>(Item));
    });
    connect(vtInstances, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_ || !OnInstanceSelected) return;
        if (IXrayDeviceInstance* selected = SelectedInstance()) OnInstanceSelected(*this, selected);
    });
    connect(vtInstances, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (IXrayDeviceInstance* selected = SelectedInstance(); selected && OnInstanceDoubleClicked)
            OnInstanceDoubleClicked(*this, selected);
    });
    ShowModule();
}

TXrayInformCfgFrame::~TXrayInformCfgFrame() { Clear(); }

void TXrayInformCfgFrame::Clear()
{
    index_ = -1;
    profile_ = nullptr;
    // Emptying the tree can signal a selection change, which must not reach the owner, least of
    // all when the destructor calls this.
    filling_ = true;
    vtInstances->clear();
    filling_ = false;
    module_.reset();
}

void TXrayInformCfgFrame::ShowProfile(TMxXRayModuleManager& Manager, int Index)
{
    Clear();
    manager_ = &Manager;
    index_ = Index;
    if (Index >= 0) {
        // profile_ and module_ must be set before devices are added, because FillNode reads both
        // to decide on the check mark.
        profile_ = &Manager.GetInformConfig(Index);
        profile_->Normalize();
        module_ = Manager.FindModuleByName(profile_->ModuleName);
    }
    cbEnabled->setChecked(profile_ != nullptr && profile_->Enabled);
    if (profile_ != nullptr) {
        for (const std::string& id : profile_->IntraOralIDs) AddDevice(Manager.GetModuleDeviceInstance(profile_->ModuleName, id));
        // Category 0 is left out of this loop; the intra-oral sensors come from IntraOralIDs
        // above.
        for (int category = 1; category < XrayDeviceCategoryCount; ++category)
            AddDevice(Manager.GetModuleDeviceInstance(profile_->ModuleName,
                                                      profile_->Entries[static_cast<size_t>(category)].InstanceID));
    }
    ShowModule();
}

void TXrayInformCfgFrame::ShowModule()
{
    lbModule->setText(module_ ? QString::fromStdString(module_->GetModuleDescription()) : QString());
    bnTest->setEnabled(module_ != nullptr);
    cbEnabled->setEnabled(module_ != nullptr);
}

void TXrayInformCfgFrame::AddDevice(const IntfPtr<IXrayDeviceInstance>& Device)
{
    // A device that serves several categories is listed once, at its first place. An entry for
    // which the manager has no device is passed over.
    if (!Device || vtInstances->NodeOf(Device.get()) != nullptr) return;
    filling_ = true;
    TInstanceNode* node = vtInstances->AddNode(Device);
    // The first device added is selected while filling_ is on, so OnInstanceSelected isn't called
    // for it.
    if (vtInstances->topLevelItemCount() == 1) vtInstances->SelectNode(node);
    filling_ = false;
}

void TXrayInformCfgFrame::FillNode(TInstanceNode& Node)
{
    IXrayDeviceInstance& device = *Node.Instance;
    const IntfPtr<IXRayDeviceInfo> connection = device.GetDeviceInfo();
    const bool intraWithSelection = IsIntraOralWithSensorSelection(device);
    // A check mark needs a module with start mode 0. A negative device number rules it out except
    // for an intra-oral device with sensor selection: number -1 without selection gets no box,
    // number 0 gets one.
    const bool checkable = profile_ != nullptr && module_ && module_->GetDeviceStartMode() == 0 &&
                           !(connection && connection->GetDeviceNumber() < 0 && !intraWithSelection);
    // The old value is kept and restored, because AddDevice may already have set filling_. Plain
    // clearing would end its protection too early.
    const bool wasFilling = std::exchange(filling_, true);
    if (checkable) {
        Node.setFlags(Node.flags() | Qt::ItemIsUserCheckable);
        Node.setCheckState(0, profile_->IsInstanceEnabled(device.GetInstanceID()) ? Qt::Checked : Qt::Unchecked);
    } else {
        Node.setFlags(Node.flags() & ~Qt::ItemIsUserCheckable);
        // Qt draws a check box as long as the item holds a check state, so removing the flag alone
        // would leave a box that can't be clicked.
        Node.setData(0, Qt::CheckStateRole, QVariant());
    }
    // The number of the intra-oral button the sensor is on.
    const int position = intraWithSelection && profile_ != nullptr ? profile_->IndexOfIntraOralInstance(device.GetInstanceID()) : -1;
    // Index 0 is shown as button 1; a sensor without a position shows nothing.
    Node.setText(1, position >= 0 ? QString::number(position + 1) : QString());
    Node.setText(2, QString::fromStdString(DeviceInstanceCaption(&device)));
    filling_ = wasFilling;
}

void TXrayInformCfgFrame::CheckChanged(TInstanceNode& Node)
{
    if (profile_ == nullptr) return;
    IXrayDeviceInstance& device = *Node.Instance;
    const bool checked = Node.checkState(0) == Qt::Checked;
    if (IsIntraOralWithSensorSelection(device)) {
        if (checked) {
            profile_->SetCurrentIntraOralIndex(profile_->IndexOfIntraOralInstance(device.GetInstanceID()));
            // At most one intra-oral sensor is the current one.
            filling_ = true;
            for (int i = 0; i < vtInstances->topLevelItemCount(); ++i) {
                TInstanceNode* other = vtInstances->NodeAt(i);
                // Nodes without a check box are passed over, since setting a state would give them
                // one.
                if (other != &Node && (other->flags() & Qt::ItemIsUserCheckable) && SupportsIntraOral(*other->Instance))
                    other->setCheckState(0, Qt::Unchecked);
            }
            filling_ = false;
        } else {
            profile_->SetCurrentIntraOralIndex(-1);
        }
    } else {
        profile_->SetInstanceEnabled(device.GetInstanceID(), checked);
    }
    if (OnProfileChanged) OnProfileChanged(*this, &device);
}

void TXrayInformCfgFrame::EnabledClicked(bool Checked)
{
    if (profile_ != nullptr) profile_->Enabled = Checked;
    if (OnProfileChanged) OnProfileChanged(*this, nullptr);
}

void TXrayInformCfgFrame::DeleteSelected()
{
    const QList<QTreeWidgetItem*> selected = vtInstances->selectedItems();
    if (selected.isEmpty() || profile_ == nullptr) return;
    auto* node = static_cast<TInstanceNode*>(selected.first());
    // This reference keeps the device alive for OnProfileChanged, after its node is gone.
    const IntfPtr<IXrayDeviceInstance> device = node->Instance;
    profile_->RemoveInstance(device->GetInstanceID());
    // When the removal leaves the profile without a module name, the page drops its module too,
    // and ShowModule turns off testing and enabling.
    if (profile_->ModuleName.empty()) {
        module_.reset();
        ShowModule();
    }
    filling_ = true;
    vtInstances->DeleteSelectingNeighbour(node);
    filling_ = false;
    if (OnProfileChanged) OnProfileChanged(*this, device.get());
}

void TXrayInformCfgFrame::TestClicked()
{
    if (!module_ || manager_ == nullptr) return;
    try {
        if (!module_->IsModuleOpen()) module_->OpenModule();
        // A refused selection ends the test without calling OnProfileTested. An exception is shown
        // and the call still follows.
        if (!manager_->SelectInform(index_)) return;
        if (RunTestForm) RunTestForm(*manager_);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    if (OnProfileTested) OnProfileTested(*this);
}

bool TXrayInformCfgFrame::SelectInstance(IXrayDeviceInstance* Instance)
{
    TInstanceNode* node = vtInstances->NodeOf(Instance);
    if (node == nullptr) return false;
    // filling_ stays off here, unlike in AddDevice, so a changed selection is passed on to
    // OnInstanceSelected.
    vtInstances->SelectNode(node);
    return true;
}

IXrayDeviceInstance* TXrayInformCfgFrame::SelectedInstance() const { return vtInstances->SelectedInstance(); }

bool TXrayInformCfgFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtInstances && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        // Exceptions must not pass through Qt's event handling, so a failed deletion is shown
        // here. The key counts as handled either way.
        try {
            DeleteSelected();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
