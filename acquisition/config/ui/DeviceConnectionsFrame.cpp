/*
 * Lists the stored device connections, edits the location of one and configures its device through
 * the dialog of its driver module. Setup supplies the scopes and the storage and must run before
 * any editing. As on the combinations page, changes collect in edit_ until StoreEdit writes them
 * to the storage and the listed record. Configure is the longest path: it passes the edit copy to
 * the module as a small ini, shows the dialog and, once confirmed, turns the module's saved ini
 * back into settings.
 */
#include "acquisition/config/ui/DeviceConnectionsFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

#include "acquisition/config/AvailableScopes.h"
#include "acquisition/config/DeviceInstanceIni.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "model/storage_api/ObMemIniFile.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

std::string Unassigned() { return "(" + GetLangStr(1836) + ")"; }

// Unchecked like its counterpart on the combinations page: the records come from connections_
// alone, and null stays null.
TCfgDeviceConnection* AsConnection(TObject* Record) { return static_cast<TCfgDeviceConnection*>(Record); }

}  // namespace

// The edit copy starts without scopes because they arrive only with Setup, which passes them on to
// it.
TDeviceConnectionsFrame::TDeviceConnectionsFrame(const TMxModulesCache& Cache, TMxXRayModuleManager& Manager,
                                                 QWidget* Parent)
    : TConfigListFrame({1819, 1482, 259}, 1824, Parent), cache_(Cache), manager_(Manager), edit_(nullptr, &Cache)
{
    setObjectName("DeviceConnectionsFrame");
    List->header()->setSectionResizeMode(QHeaderView::Stretch);
    auto* locationLabel = new QLabel(Q(GetLangStr(1819) + ":"), EditPanel);
    LocationComboBox = new TDropDownCombo(EditPanel);
    LocationComboBox->setObjectName("LocationComboBox");
    locationLabel->setBuddy(LocationComboBox);
    ConfigureBtn = new QPushButton(QIcon::fromTheme("preferences-system"), Q(GetLangStr(296) + "..."), EditPanel);
    ConfigureBtn->setObjectName("ConfigureBtn");
    ConfigureBtn->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(locationLabel);
    row->addWidget(LocationComboBox, 1);
    row->addWidget(ConfigureBtn);
    EditLayout->addLayout(row);

    LocationComboBox->OnDropDown = [this] { LocationDropDown(); };
    connect(LocationComboBox, &QComboBox::activated, this, &TDeviceConnectionsFrame::LocationChosen);
    // The button and a double click in the list share this handler. Configure reports its failures
    // by throwing, and they must become messages here rather than reach Qt's event loop.
    const auto configure = [this] {
        try {
            Configure();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
    };
    connect(ConfigureBtn, &QPushButton::clicked, this, configure);
    connect(List, &QTreeWidget::itemDoubleClicked, this, configure);
}

TDeviceConnectionsFrame::~TDeviceConnectionsFrame() = default;

void TDeviceConnectionsFrame::Setup(const TAvailableScopes& Scopes, IntfPtr<IO3DbMxSettingsConnection> Storage)
{
    // Only the address is kept, and the connections get the same one, so the scopes have to
    // outlive the frame's use of them.
    scopes_ = &Scopes;
    storage_ = std::move(Storage);
    ClearAll();
    edit_.SetScopes(scopes_);
    IntfPtr<IObDbDataSet> rows;
    storage_->GetDeviceConnections(rows);
    for (; rows && !rows->Eof(); rows->Next()) {
        auto connection = std::make_unique<TCfgDeviceConnection>(scopes_, &cache_);
        rows->ReadCurrent(*connection);
        connections_.push_back(std::move(connection));
    }
    rows = nullptr;
    Refill();
}

std::vector<TCfgDeviceConnection*> TDeviceConnectionsFrame::AllConnections() const
{
    return PointersOf<TCfgDeviceConnection>(connections_);
}

std::vector<TObject*> TDeviceConnectionsFrame::Records() const { return PointersOf<TObject>(connections_); }

std::string TDeviceConnectionsFrame::LocationOf(TObject* Record) const { return AsConnection(Record)->LocationID(); }

void TDeviceConnectionsFrame::FillNode(QTreeWidgetItem& Node, TObject* Record) const
{
    const TCfgDeviceConnection& connection = *AsConnection(Record);
    const std::string type = connection.GetFullName(true);
    Node.setText(0, Q(connection.GetLocationName()));
    // A connection whose type name is empty shows a bracketed text instead of a blank cell.
    Node.setText(1, Q(type.empty() ? "(" + GetLangStr(1834) + ")" : type));
    Node.setText(2, Q(connection.Description));
}

bool TDeviceConnectionsFrame::Less(int Column, TObject* A, TObject* B) const
{
    const TCfgDeviceConnection& a = *AsConnection(A);
    const TCfgDeviceConnection& b = *AsConnection(B);
    // The description column ignores the location. The type column groups by location first and
    // compares driver descriptions only within one location, so its order is not purely
    // alphabetical.
    if (Column == 2) return a.Description < b.Description;
    const int byLocation = a.GetLocationName().compare(b.GetLocationName());
    if (Column == 0 || byLocation != 0) return byLocation < 0;
    return a.GetDriverDescription() < b.GetDriverDescription();
}

bool TDeviceConnectionsFrame::HasMissingDriver(TObject* Record) const
{
    return AsConnection(Record)->GetDriverInfo() == nullptr;
}

std::string TDeviceConnectionsFrame::NameOf(TObject* Record) const { return AsConnection(Record)->GetDisplayName(); }

TCfgDeviceConnection* TDeviceConnectionsFrame::SelectedConnection() const { return AsConnection(Selected()); }

void TDeviceConnectionsFrame::CopyToEdit(TObject* Record) { edit_.AssignFromConfig(*AsConnection(Record)); }

// Puts just the present location in the combo; LocationDropDown builds the whole list when it is
// opened. Without a location, the single entry carries no data, which reads back as a null
// pointer.
void TDeviceConnectionsFrame::ShowEdit()
{
    LocationComboBox->clear();
    const TCfgLocation* location = edit_.GetLocation();
    if (location != nullptr)
        LocationComboBox->addItem(Q(edit_.GetLocationName()), QVariant::fromValue(reinterpret_cast<quintptr>(location)));
    else
        LocationComboBox->addItem(Q(Unassigned()));
    LocationComboBox->setCurrentIndex(0);
}

void TDeviceConnectionsFrame::LocationDropDown()
{
    TStringList locations;
    if (scopes_ != nullptr) scopes_->FillLocationList(locations);
    LocationComboBox->clear();
    // Stays 0, the first entry, when the edit copy has no location or its location is not in the
    // list.
    int current = 0;
    for (int i = 0; i < locations.Count(); ++i) {
        const auto* location = static_cast<const TCfgLocation*>(locations.Objects(i));
        LocationComboBox->addItem(Q(locations[i]), QVariant::fromValue(reinterpret_cast<quintptr>(location)));
        // Locations are compared by address, which works because the list and the edit copy take
        // them from the same scopes.
        if (location != nullptr && location == edit_.GetLocation()) current = i;
    }
    LocationComboBox->setCurrentIndex(current);
}

void TDeviceConnectionsFrame::LocationChosen(int Index)
{
    const auto* location = reinterpret_cast<const TCfgLocation*>(LocationComboBox->itemData(Index).value<quintptr>());
    // The first entry and an entry without a location object both clear the location by setting an
    // empty ID.
    edit_.SetLocationID(Index <= 0 || location == nullptr ? std::string() : location->ID);
    Modified();
}

void TDeviceConnectionsFrame::StoreEdit()
{
    // Storage first, so a failed write leaves the listed record as it was.
    storage_->UpdateDeviceConnection(edit_, dpAll);
    SelectedConnection()->AssignFromConfig(edit_);
}

// Asks for the driver first, with that of the selected connection passed to the form as a starting
// point. Null means the user chose none, and then nothing has been inserted.
TObject* TDeviceConnectionsFrame::CreateRecord()
{
    const TCfgDeviceConnection* selected = SelectedConnection();
    TAddDeviceConnectionForm form(cache_, this);
    const TMxDriverInfo* driver = form.Execute(selected ? selected->GetDriverInfo() : nullptr);
    if (driver == nullptr || driver->Owner == nullptr) return nullptr;
    auto connection = std::make_unique<TCfgDeviceConnection>(scopes_, &cache_);
    // The driver ID and module name together identify the driver; Configure later looks up the
    // package by the one and the driver by the other.
    connection->DeviceID = driver->DriverID;
    connection->ModuleName = driver->Owner->ModuleName;
    // Inserted before it joins the list, so a failure leaves no listed connection without a stored
    // row.
    storage_->InsertDeviceConnection(*connection);
    connections_.push_back(std::move(connection));
    return connections_.back().get();
}

void TDeviceConnectionsFrame::DestroyRecord(TObject* Record)
{
    const TCfgDeviceConnection* connection = AsConnection(Record);
    storage_->DeleteDeviceConnection(connection->ConnectionID());
    // Frees the connection, so its ID has to be used before this and Record not at all after it.
    std::erase_if(connections_, [&](const auto& c) { return c.get() == connection; });
}

// Checks the package, the driver and the module in turn, so the message names the first thing that
// is missing. Until the dialog is confirmed all work is done on a local copy, and cancelling
// leaves edit_ as it was.
void TDeviceConnectionsFrame::Configure()
{
    if (EditState() == esNone) return;
    TMxModuleInfo* info = cache_.FindModule(edit_.ModuleName);
    if (info == nullptr)
        throw Exception(Format("Driver package with ID '%s' not found in folder '%s'", edit_.ModuleName, cache_.ModuleFolder()));
    if (info->FindDriver(edit_.DeviceID) == nullptr)
        throw Exception(Format("Driver %s not found in package %s", edit_.DeviceID, info->FileName()));
    // A module the manager already holds is reused. A newly created one is added to the manager
    // and stays there after the dialog, so the next call finds it.
    IntfPtr<IXRayModule> module = manager_.FindModuleByName(info->ModuleName);
    if (!module) {
        module = info->CreateModule(&manager_);
        if (module) manager_.AddModule(module, *info);
    }
    if (!module) throw Exception(Format("Driver module %s could not be loaded", info->FileName()));

    // An unchanged connection starts from what is stored, a changed one from its edits.
    TCfgDeviceConnection device(scopes_, &cache_);
    device.AssignFromConfig(edit_);
    if (EditState() == esSelected) storage_->LoadDeviceConnection(device.ConnectionID(), device, dpSettingsOnly);
    // Uses the name as the cache has it, because the section names below are built from that same
    // spelling.
    device.ModuleName = info->ModuleName;
    TObMemIniFile ini;
    AddDeviceInstance(device, 0, ini);
    // The ini describes one instance, number 0. For a module named "Abc" the count "1" goes in
    // section "Abc" and the texts go in section "Abc;0".
    const std::string section = Format("%s;%d", info->ModuleName, 0);
    ini.WriteString(info->ModuleName, "InstanceCount", "1");
    ini.WriteString(section, "Description", device.Description);
    ini.WriteString(section, "LocationDescription", device.GetLocationName());
    module->LoadConfigFromIni(ini, true, true, nullptr);
    // The instance is looked up by the connection's ID as text, so connection 12 is found as "12".
    const IntfPtr<IXrayDeviceInstance> instance = module->GetDeviceInstanceByID(std::to_string(device.ConnectionID()));
    if (!instance) throw Exception(Format("Driver instance %d could not be loaded", device.ConnectionID()));
    IntfPtr<IXrayDeviceInstanceConfig> ownDialog;
    TInstanceAssignments assignments{};
    // An instance with a configuration dialog of its own shows that one; the general dialog is
    // used only when this interface is not supported.
    const bool confirmed = Supports(instance.get(), ownDialog) ? ownDialog->ShowInstanceConfig()
                                                               : instance->ShowConfigDialog(1, assignments);
    if (!confirmed) return;

    // Emptied so that the settings are taken from what the module saves now, not mixed with the
    // values it was given.
    ini.Clear();
    module->SaveConfigToIni(ini, true);
    IntfPtr<IXrayDeviceIdentifier> identifier;
    std::string description;
    // Also fills description, so it must run before the lines that copy both results. A device
    // without the identifier interface passes an empty identifier.
    const std::string settings = ConnectionSettingsOf(
        ini, info->ModuleName, Supports(instance.get(), identifier) ? identifier->GetDeviceIdentifier() : "", description);
    edit_.Description = description;
    edit_.SetSettings(settings);
    // Reached only after a confirmed dialog and a complete result, so a cancelled or failed
    // configuration does not mark the record as modified.
    Modified();
}

}  // namespace orbenta
