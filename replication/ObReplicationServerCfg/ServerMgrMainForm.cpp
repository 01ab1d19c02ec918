/*
 * Builds the manager's main window and runs its actions on the service instances. The constructor
 * prepares texts and keys and fills the list; from then on a one-second timer keeps the state
 * column current. instances_ and the rows of the tree share one index, so adding or removing an
 * instance changes both together. Button actions run inside RunStep, which shows the message of an
 * exception, so the methods here report failure by throwing. The settings dialog works through the
 * same administration object.
 */
#include "replication/ObReplicationServerCfg/ServerMgrMainForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/util/SystemFolders.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/MessageDialog.h"
#include "replication/ObReplicationServerCfg/ObServiceCfgDlg.h"

namespace orbenta {

namespace {

constexpr int32_t FirstPort = 31000;

QPushButton* Button(QWidget* Parent, const char* Name, int32_t Text, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), Q(GetLangStr(Text)), Parent);
    button->setObjectName(Name);
    // A push button in a QDialog is auto-default otherwise, and Enter in the list could then press
    // it.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// admin_ is built from setup_, not from the parameter, which has been moved from by then; this
// needs setup_ to be declared before admin_.
TServerMgrMainForm::TServerMgrMainForm(TServerManagerSetup Setup, QWidget* Owner)
    : QDialog(Owner), setup_(std::move(Setup)), admin_(setup_.Paths, setup_.BusAddress)
{
    // Has to come before the first GetLangStr below, since the captions are looked up once, while
    // the controls are made.
    StartServerManager();
    // The storage settings it writes hold the database password, sealed with the keys every
    // program of the installation uses.
        LoadProgramInstallationKeys(SystemFolderPath(TSystemFolder::CommonData));
    setObjectName("ServerMgrMainForm");
    setWindowTitle(Q("Orbenta Replication Server Manager - " + ServerManagerVersionText()));
    ServerInstancesTreeView = new QTreeWidget(this);
    ServerInstancesTreeView->setObjectName("ServerInstancesTreeView");
    ServerInstancesTreeView->setRootIsDecorated(false);
    ServerInstancesTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ServerInstancesTreeView->setHeaderLabels(
        {Q(GetLangStr(259)), Q(GetLangStr(318)), Q(GetLangStr(3201)), Q(GetLangStr(1852))});
    for (const auto& [column, width] : {std::pair{0, 140}, std::pair{1, 70}, std::pair{2, 80}, std::pair{3, 215}})
        ServerInstancesTreeView->setColumnWidth(column, width);
    NewBtn = Button(this, "NewBtn", 11, "list-add");
    EditBtn = Button(this, "EditBtn", 123, "document-properties");
    DeleteBtn = Button(this, "DeleteBtn", 12, "list-remove");
    CloseBtn = Button(this, "CloseBtn", 371, "window-close");
    Timer = new QTimer(this);
    Timer->setInterval(1000);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {NewBtn, EditBtn, DeleteBtn}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto* list = new QVBoxLayout;
    list->addWidget(new QLabel("Instances", this));
    list->addWidget(ServerInstancesTreeView, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    resize(640, 320);

    connect(NewBtn, &QPushButton::clicked, this, [this] { RunStep([this] { NewBtnClick(); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { RunStep([this] { EditBtnClick(); }); });
    connect(ServerInstancesTreeView, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunStep([this] { EditBtnClick(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { RunStep([this] { DeleteBtnClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ServerInstancesTreeView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(Timer, &QTimer::timeout, this, [this] { TimerTick(); });

    RunStep([this] { FillList(); });
    UpdateButtons();
}

// Replaces the whole list. An item is appended before ShowRow runs because ShowRow looks the item
// up by its index.
void TServerMgrMainForm::FillList()
{
    instances_ = admin_.EnumInstances();
    ServerInstancesTreeView->clear();
    for (size_t i = 0; i < instances_.size(); ++i) {
        instances_[i].ProgramPath = setup_.ServerProgram;
        ServerInstancesTreeView->addTopLevelItem(new QTreeWidgetItem);
        ShowRow(static_cast<int>(i));
    }
    Timer->start();
}

void TServerMgrMainForm::ShowRow(int Row)
{
    const TReplicationSvrInst& instance = instances_[static_cast<size_t>(Row)];
    QTreeWidgetItem* item = ServerInstancesTreeView->topLevelItem(Row);
    item->setText(0, Q(instance.DisplayName));
    item->setText(1, Q(ServiceStateText(instance.State)));
    item->setText(2, QString::number(instance.Port));
    item->setText(3, Q(instance.SharedFolder));
}

// Returns -1 when nothing is selected; callers test for it before they index instances_.
int TServerMgrMainForm::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ServerInstancesTreeView->selectedItems();
    return selected.isEmpty() ? -1 : ServerInstancesTreeView->indexOfTopLevelItem(selected.front());
}

void TServerMgrMainForm::UpdateButtons()
{
    const bool row = SelectedRow() >= 0;
    EditBtn->setEnabled(row);
    DeleteBtn->setEnabled(row);
}

void TServerMgrMainForm::TimerTick()
{
    // Stopped for the length of the pass: an error message may wait for the user in its own event
    // loop, and a running timer would then start a second pass inside this one.
    Timer->stop();
    for (size_t i = 0; i < instances_.size(); ++i) {
        std::string error;
        const int32_t state = admin_.GetServiceState(instances_[i].ServiceName, error);
        if (!error.empty()) ShowErrorMsg(error);
        if (state != instances_[i].State) {
            instances_[i].State = state;
            ShowRow(static_cast<int>(i));
        }
    }
    Timer->start();
}

TNewInstanceEntry TServerMgrMainForm::Proposals()
{
    // An instance whose service is stopped does not hold its port open, so the list is asked as
    // well as the system.
    auto portUsed = [this](int32_t port) {
        return std::any_of(instances_.begin(), instances_.end(), [port](const auto& i) { return i.Port == port; });
    };
    TNewInstanceEntry proposal;
    proposal.Port = FirstPort;
    while (proposal.Port < 65535 && (portUsed(proposal.Port) || !IsPortFree(proposal.Port))) ++proposal.Port;
    // The first instance keeps an empty InstanceName, which makes it the default instance.
    if (instances_.empty()) {
        proposal.Description = "Orbenta Replication Server";
        return proposal;
    }
    // Ends by itself, since n instances can hold at most n of these names. With the default
    // instance and instance_0 listed, 0 is taken and 1 is free, giving instance_1 and Orbenta
    // Service 1.
    for (int number = 0;; ++number) {
        const std::string name = Format("instance_%d", number);
        if (std::none_of(instances_.begin(), instances_.end(), [&](const auto& i) { return i.InstanceName == name; })) {
            proposal.InstanceName = name;
            proposal.Description = Format("%s %d", "Orbenta Service", number);
            return proposal;
        }
    }
}

// The proposals are worked out before the dialog opens. It calls back into InstallNewInstance, and
// an exception from there keeps the dialog open.
void TServerMgrMainForm::NewBtnClick()
{
    TNewObServiceForm form(this, Proposals(), [this](const TNewInstanceEntry& Entry) { InstallNewInstance(Entry); });
    form.exec();
}

void TServerMgrMainForm::InstallNewInstance(const TNewInstanceEntry& Entry)
{
    // Both checks run before anything is installed. For one instance the port is compared first,
    // so an entry that matches it in both is refused with the port message.
    for (const TReplicationSvrInst& other : instances_) {
        if (other.Port == Entry.Port)
            throw Exception(Format("Port %d is already used for '%s'", Entry.Port, other.DisplayName));
        if (other.InstanceName == Entry.InstanceName)
            throw Exception(Format("Configuration instance %s already exists", other.DisplayName));
    }
    TReplicationSvrInst instance;
    instance.ProgramPath = setup_.ServerProgram;
    instance.InstanceName = Entry.InstanceName;
    instance.ServiceName = InstanceUnitName(Entry.InstanceName);
    instance.DisplayName = Entry.Description;
    instance.Port = Entry.Port;
    instance.SharedFolder = Entry.SharedFolder;
    instance.ServiceDescription = "Orbenta Replication Service";
    std::string error;
    // A failed installation leaves here before the list is touched.
    if (!admin_.InstallInstance(instance, error)) throw Exception(error);
    // A state that cannot be read does not undo the installation; the next timer pass asks again.
    error.clear();
    instance.State = admin_.GetServiceState(instance.ServiceName, error);
    instances_.push_back(instance);
    ServerInstancesTreeView->addTopLevelItem(new QTreeWidgetItem);
    const int row = static_cast<int>(instances_.size()) - 1;
    ShowRow(row);
    ServerInstancesTreeView->setCurrentItem(ServerInstancesTreeView->topLevelItem(row));
    // Asked once the new-instance dialog has closed.
    QTimer::singleShot(0, this, [this, service = instance.ServiceName] { RunStep([&] { OfferStart(service); }); });
}

// Runs from the event loop with its own copy of the service name. The state column is left alone;
// a later timer pass shows the new state.
void TServerMgrMainForm::OfferStart(const std::string& ServiceName)
{
    if (MessageDlg("Would you like to start the replication service?", TMsgDlgType::mtInformation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    std::string error;
    if (!admin_.StartInstanceService(ServiceName, error)) throw Exception(error);
}

void TServerMgrMainForm::EditBtnClick()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // The reference holds across the modal dialog because timer passes change State in place and
    // neither add nor remove elements.
    TReplicationSvrInst& instance = instances_[static_cast<size_t>(row)];
    ShowServiceCfgDlg(this, setup_, admin_, instance.ServiceName, instance.InstanceName, instance.DisplayName);
    std::string error;
    instance.State = admin_.GetServiceState(instance.ServiceName, error);
    bool changed = false;
    // The dialog has saved by now, so the settings are read back. The changed flag is not looked
    // at, as the row is redrawn either way.
    admin_.ReadInstanceSettings(instance, changed);
    ShowRow(row);
}

void TServerMgrMainForm::DeleteBtnClick()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const TReplicationSvrInst instance = instances_[static_cast<size_t>(row)];
    if (MessageDlg(Format("Are you sure you want to uninstall service '%s'", instance.DisplayName),
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    std::string error;
    // Uninstalling comes first: if it fails, the instance stays listed.
    if (!admin_.UninstallInstance(instance.ServiceName, instance.InstanceName, error)) throw Exception(error);
    instances_.erase(instances_.begin() + row);
    // takeTopLevelItem only detaches the item, so it is deleted here. Vector and tree lose the
    // same row, which keeps later indexes matched.
    delete ServerInstancesTreeView->takeTopLevelItem(row);
    UpdateButtons();
}

}  // namespace orbenta
