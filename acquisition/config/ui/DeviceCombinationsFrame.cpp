/*
 * Lists the stored device combinations and edits one at a time through eight slot rows. Setup has
 * to run first, since it supplies the storage and the source of connections and then reads the
 * combinations. CopyToEdit fills edit_ from a listed record, ShowEdit paints edit_ into the rows,
 * and the row handlers write the user's choices to edit_ alone until StoreEdit puts them in the
 * storage and the record. ConnectionChanged goes the other way: it alters and saves the records
 * when a connection is added, changed or deleted. Combinations refer to connection objects that
 * this frame does not own.
 */
#include "acquisition/config/ui/DeviceCombinationsFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>

#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/StoredBinding.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The cast is unchecked; it holds because Records hands out nothing but objects from
// combinations_. A null record stays null.
TCfgDeviceCombination* AsCombination(TObject* Record) { return static_cast<TCfgDeviceCombination*>(Record); }

QVariant ConnectionData(const TCfgDeviceConnection* Connection)
{
    // The pointer travels as a plain integer, so a combo entry neither owns nor tracks the
    // connection. Null is stored as 0 and ConnectionOf turns it back into null, which is how the
    // empty entry is recognised.
    return QVariant::fromValue(reinterpret_cast<quintptr>(Connection));
}

TCfgDeviceConnection* ConnectionOf(const QVariant& Data)
{
    return reinterpret_cast<TCfgDeviceConnection*>(Data.value<quintptr>());
}

std::string RowLabel(TXrayDeviceCategory Category, int32_t Slot)
{
    // Slots count from 0 but are labelled from 1, so slot 2 ends in "3:". The other categories
    // have a single row and ignore Slot.
    switch (Category) {
    case TXrayDeviceCategory::dtIntraOral: return Format("%s %d:", GetLangStr(1188), Slot + 1);
    case TXrayDeviceCategory::dtPan: return GetLangStr(622) + ":";
    case TXrayDeviceCategory::dtCeph: return GetLangStr(1273) + ":";
    case TXrayDeviceCategory::dtTomo: return GetLangStr(1279) + ":";
    default: return "Occlusal:";
    }
}

// The module manager of Properties: its one configuration is the combination's, kept in section
// "inform" of its settings and the tooth status in sections without prefix, as a combination
// stores them. Its modules are shut down with it.
class TMyMxXRayModuleManager final : public TMxXRayModuleManager {
public:
    using TMxXRayModuleManager::TMxXRayModuleManager;
    // A derived destructor runs before that of its base, so the modules are shut down while the
    // manager's base part is still intact.
    ~TMyMxXRayModuleManager() override { ShutdownXrayModules(); }

    // Index 0 and negative indexes share the one section; from 1 upwards the name is empty, as
    // there is no second configuration to find.
    std::string InformSection(int Index) const override { return Index <= 0 ? "inform" : std::string(); }
    std::string ToothStatusPrefix(int) const override { return {}; }
};

}  // namespace

TDeviceCombinationsFrame::TDeviceCombinationsFrame(const TMxModulesCache& Cache, TSettingsFormRunner ShowSettingsForm,
                                                   const TProgramSettings* Settings, QWidget* Parent)
    : TConfigListFrame({1819, 1841}, 1825, Parent),
      cache_(Cache),
      showSettingsForm_(std::move(ShowSettingsForm)),
      settings_(Settings),
      edit_(&Cache)
{
    setObjectName("DeviceCombinationsFrame");
    List->header()->setStretchLastSection(true);
    // The position in this table is both the index in Rows and the line in the grid. It must list
    // exactly kRows places: a shorter list would still compile and leave zeroed entries at the
    // end, giving extra intra-oral rows for slot 0.
    const std::array<std::pair<TXrayDeviceCategory, int32_t>, kRows> places = {{
        {TXrayDeviceCategory::dtIntraOral, 0},
        {TXrayDeviceCategory::dtIntraOral, 1},
        {TXrayDeviceCategory::dtIntraOral, 2},
        {TXrayDeviceCategory::dtIntraOral, 3},
        {TXrayDeviceCategory::dtPan, -1},
        {TXrayDeviceCategory::dtCeph, -1},
        {TXrayDeviceCategory::dtTomo, -1},
        {TXrayDeviceCategory::dtOcclusal, -1},
    }};
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < places.size(); ++i) {
        // The handlers below capture this reference. That works because Rows is an array inside
        // the frame, so a row keeps its address as long as the frame lives; a container that
        // reallocates would break them.
        TSlotRow& row = Rows[i];
        row.Category = places[i].first;
        row.Slot = places[i].second;
        const std::string key = XrayDeviceCategoryName(row.Category, row.Slot);
        row.Label = new QLabel(Q(RowLabel(row.Category, row.Slot)), EditPanel);
        row.Combo = new TDropDownCombo(EditPanel);
        row.Combo->setObjectName(Q(key + "Combo"));
        row.Label->setBuddy(row.Combo);
        row.AutoConnect = new QCheckBox(Q(GetLangStr(1829)), EditPanel);
        row.AutoConnect->setObjectName(Q(key + "AutoConnect"));
        const int line = static_cast<int>(i);
        grid->addWidget(row.Label, line, 0);
        grid->addWidget(row.Combo, line, 1);
        grid->addWidget(row.AutoConnect, line, 2);
        grid->setColumnStretch(1, 1);
        row.Combo->OnDropDown = [this, &row] { SlotDropDown(row); };
        // Qt emits activated and clicked for user actions, not when code sets the index or the
        // check mark, so painting the rows does not come back here as an edit.
        connect(row.Combo, &QComboBox::activated, this, [this, &row](int Index) { SlotChosen(row, Index); });
        connect(row.AutoConnect, &QCheckBox::clicked, this, [this, &row](bool Checked) { AutoConnectClicked(row, Checked); });
    }
    EditLayout->addLayout(grid);
    PropertiesBtn = new QPushButton(QIcon::fromTheme("document-properties"), Q(GetLangStr(13)), EditPanel);
    PropertiesBtn->setObjectName("PropertiesBtn");
    PropertiesBtn->setAutoDefault(false);
    PropertiesBtn->setEnabled(static_cast<bool>(showSettingsForm_));
    EditLayout->addWidget(PropertiesBtn, 0, Qt::AlignLeft);
    // An exception must not escape into Qt's event loop, so a failure while opening the form ends
    // here as a message.
    connect(PropertiesBtn, &QPushButton::clicked, this, [this] {
        try {
            PropertiesBtnClick();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
    });
}

TDeviceCombinationsFrame::~TDeviceCombinationsFrame() = default;

// Loads in two passes: first the rows of all combinations, then the settings and connections of
// each. The connections page must have its list by now, because the combinations are matched
// against what AllConnections returns.
void TDeviceCombinationsFrame::Setup(IntfPtr<IO3DbMxSettingsConnection> Storage,
                                     std::function<std::vector<TCfgDeviceConnection*>()> AllConnections)
{
    storage_ = std::move(Storage);
    connections_ = std::move(AllConnections);
    ClearAll();
    IntfPtr<IObDbDataSet> rows;
    storage_->GetDeviceCombinations(rows);
    // A null data set counts as an empty one and leaves the list without combinations.
    for (; rows && !rows->Eof(); rows->Next()) {
        auto combination = std::make_unique<TCfgDeviceCombination>(&cache_);
        rows->ReadCurrent(*combination);
        combinations_.push_back(std::move(combination));
    }
    // The data set is released before the loop below sends further requests to the same storage.
    rows = nullptr;
    // The connection keys as the combination-connection table has them.
    const std::vector<TCfgDeviceConnection*> all = connections_();
    for (const auto& combination : combinations_) {
        // Needs the CombinationID that ReadCurrent filled in. The settings come before
        // LoadConnections, the same order PropertiesBtnClick keeps when it replaces the settings
        // of the edit copy.
        storage_->LoadDeviceCombination(combination->CombinationID, *combination, dpSettingsOnly);
        combination->LoadConnections(all);
    }
    Refill();
}

std::vector<TCfgDeviceCombination*> TDeviceCombinationsFrame::AllCombinations() const
{
    return PointersOf<TCfgDeviceCombination>(combinations_);
}

std::vector<TObject*> TDeviceCombinationsFrame::Records() const { return PointersOf<TObject>(combinations_); }

std::string TDeviceCombinationsFrame::LocationOf(TObject* Record) const { return AsCombination(Record)->GetLocationID(); }

void TDeviceCombinationsFrame::FillNode(QTreeWidgetItem& Node, TObject* Record) const
{
    const TCfgDeviceCombination& combination = *AsCombination(Record);
    const std::string& text = combination.GetDisplayText();
    Node.setText(0, Q(combination.GetLocationName()));
    // A combination without a text gets a bracketed placeholder, so its cell is not left blank.
    Node.setText(1, Q(text.empty() ? "(" + GetLangStr(1836) + ")" : text));
}

bool TDeviceCombinationsFrame::Less(int Column, TObject* A, TObject* B) const
{
    const TCfgDeviceCombination& a = *AsCombination(A);
    const TCfgDeviceCombination& b = *AsCombination(B);
    const int byLocation = a.GetLocationName().compare(b.GetLocationName());
    // Column 0 compares locations alone, so two combinations at one location are equal there. The
    // other column still sorts by location first and uses the text only within a location: "A"
    // with text "Z" comes before "B" with text "C".
    if (Column == 0 || byLocation != 0) return byLocation < 0;
    return a.GetDisplayText() < b.GetDisplayText();
}

bool TDeviceCombinationsFrame::HasMissingDriver(TObject* Record) const { return AsCombination(Record)->HasMissingDriver(); }

std::string TDeviceCombinationsFrame::NameOf(TObject* Record) const { return AsCombination(Record)->GetCaption(); }

TCfgDeviceCombination* TDeviceCombinationsFrame::SelectedCombination() const { return AsCombination(Selected()); }

// edit_ is a separate object, so edits stay out of the listed record until StoreEdit copies them
// back.
void TDeviceCombinationsFrame::CopyToEdit(TObject* Record) { edit_.AssignFromConfig(*AsCombination(Record)); }

// Gives each combo a single entry, the slot's present connection or an empty one. The full choice
// is built by SlotDropDown when the user opens the list, so it reflects the connections and edits
// of that moment.
void TDeviceCombinationsFrame::ShowEdit()
{
    // While this is set, SlotChosen and AutoConnectClicked return at once and the repaint cannot
    // mark the record as modified.
    filling_ = true;
    for (TSlotRow& row : Rows) {
        row.Combo->clear();
        const TCfgDeviceConnection* connection = edit_.GetConnection(row.Category, row.Slot);
        row.Combo->addItem(connection ? Q(connection->GetDisplayName()) : QString(), ConnectionData(connection));
        row.Combo->setCurrentIndex(0);
        // One index covers all intra-oral slots, so at most one of their boxes is ticked: index 2
        // ticks slot 2, and -1 ticks none. The other categories each have a flag of their own.
        row.AutoConnect->setChecked(row.Category == TXrayDeviceCategory::dtIntraOral
                                        ? row.Slot == edit_.GetCurrentIntraOralIndex()
                                        : edit_.IsCategoryEnabled(row.Category));
    }
    filling_ = false;
}

// Leaves the combos alone, unlike ShowEdit, because a click on a box changes no connection.
void TDeviceCombinationsFrame::ShowIntraOralFlags()
{
    filling_ = true;
    for (TSlotRow& row : Rows)
        if (row.Category == TXrayDeviceCategory::dtIntraOral)
            row.AutoConnect->setChecked(row.Slot == edit_.GetCurrentIntraOralIndex());
    filling_ = false;
}

void TDeviceCombinationsFrame::SlotDropDown(TSlotRow& Row)
{
    const TCfgDeviceConnection* current = edit_.GetConnection(Row.Category, Row.Slot);
    // With a free choice, any module's connection that passes the list's filter is offered.
    // Otherwise the slot has to match what the combination already holds, so only connections of
    // the same location and module are listed.
    const bool free = edit_.IsFreeSlotChoice(Row.Category, Row.Slot) || edit_.ModuleName.empty() || !edit_.HasConnections();
    Row.Combo->clear();
    // This entry lets the user empty the slot. Being the first one added, it also becomes the
    // current entry and stays so when the slot's connection is not among those offered.
    Row.Combo->addItem(QString(), ConnectionData(nullptr));
    for (TCfgDeviceConnection* connection : connections_()) {
        const TMxDriverInfo* driver = connection->GetDriverInfo();
        // A connection whose driver is not found has no known categories and is left out. The
        // categories are a bit mask, so one driver can appear in the rows of several categories.
        if (driver == nullptr || (driver->SupportedCategories & CategoryBit(Row.Category)) == 0) continue;
        const bool fits = free ? PassesFilter(connection->LocationID())
                               : SameText(connection->LocationID(), edit_.GetLocationID()) &&
                                     SameText(connection->ModuleName, edit_.ModuleName);
        if (!fits) continue;
        Row.Combo->addItem(Q(connection->GetDisplayName()), ConnectionData(connection));
        if (connection == current) Row.Combo->setCurrentIndex(Row.Combo->count() - 1);
    }
}

void TDeviceCombinationsFrame::SlotChosen(TSlotRow& Row, int Index)
{
    if (filling_) return;
    Modified();
    TCfgDeviceConnection* connection = ConnectionOf(Row.Combo->itemData(Index));
    // A combination keeps to one module and one location. A connection from elsewhere therefore
    // starts the edit copy afresh instead of joining the devices already there; emptying a slot
    // never does.
    const bool other = connection != nullptr && (connection->ModuleName != edit_.ModuleName ||
                                                 connection->LocationID() != edit_.GetLocationID());
    if (other) {
        edit_.Clear();
        // The module name is set again after Clear and before the connection goes in, so the later
        // drop-downs have a module to compare with.
        edit_.ModuleName = connection->ModuleName;
    }
    edit_.SetConnection(Row.Category, Row.Slot, connection);
    // Starting afresh affects the other slots too, so every row is painted again; otherwise they
    // would still show their former devices.
    if (other) ShowEdit();
}

void TDeviceCombinationsFrame::AutoConnectClicked(TSlotRow& Row, bool Checked)
{
    if (filling_) return;
    Modified();
    if (Row.Category != TXrayDeviceCategory::dtIntraOral) {
        edit_.SetCategoryEnabled(Row.Category, Checked);
        return;
    }
    // Ticking slot 2 stores 2 in place of the former index, and unticking stores -1, meaning that
    // no intra-oral slot is current. The refresh that follows unticks the box of the slot that was
    // current before.
    edit_.SetCurrentIntraOralIndex(Checked ? Row.Slot : -1);
    ShowIntraOralFlags();
}

void TDeviceCombinationsFrame::PropertiesBtnClick()
{
    if (!showSettingsForm_ || EditState() == esNone) return;
    // Called before the form opens, so the record counts as modified even if the user changes
    // nothing there.
    Modified();
    // The manager lives only for this call. Its destructor shuts the modules down on each way out,
    // including an exception from the form.
    TMyMxXRayModuleManager manager(settings_);
    manager.DbXraySettings = [this] { return storage_; };
    TObMemIniFile& settings = manager.ConfigIni();
    // The text is loaded first because the module entries are written into it next; loading it
    // afterwards would replace them.
    settings.SetText(edit_.Settings);
    // When the module is not known, the form still opens on the settings, but without a module
    // created for them.
    if (const TMxModuleInfo* module = edit_.GetModuleInfo()) {
        WriteCombinationModule(settings, manager.CurrentInformSection(), *module);
        CreateCombinationModule(*storage_, cache_, manager, module->ModuleName, settings);
    }
    manager.ApplyConfiguration(settings);
    // Selects the manager's only configuration, which InformSection places in section "inform".
    manager.SelectInform(0);
    showSettingsForm_(manager);
    // settings refers to the manager's own ini object, so this reads what the form left in it and
    // must happen while the manager exists.
    edit_.Settings = settings.GetText();
    // The form may have changed the devices of the slots too.
    edit_.LoadConnections(connections_());
    ShowEdit();
}

void TDeviceCombinationsFrame::StoreEdit()
{
    // The storage is written first: if that throws, the listed record keeps its old values and
    // edit_ still holds the edits.
    storage_->UpdateDeviceCombination(edit_, dpAll);
    SelectedCombination()->AssignFromConfig(edit_);
}

// Works on a listed record, not on edit_. The write comes before the report, so listeners are not
// told of a change that failed to reach the storage.
void TDeviceCombinationsFrame::Save(TCfgDeviceCombination& Combination)
{
    storage_->UpdateDeviceCombination(Combination, dpAll);
    Report(&Combination, ccChanged);
    RepaintNode(&Combination);
}

TObject* TDeviceCombinationsFrame::CreateRecord()
{
    auto combination = std::make_unique<TCfgDeviceCombination>(&cache_);
    // The record joins the list only after the insert has succeeded. combinations_ owns it, and
    // the returned pointer survives later growth of the vector because the elements are held by
    // unique_ptr.
    storage_->InsertDeviceCombination(*combination);
    combinations_.push_back(std::move(combination));
    return combinations_.back().get();
}

void TDeviceCombinationsFrame::DestroyRecord(TObject* Record)
{
    const TCfgDeviceCombination* combination = AsCombination(Record);
    storage_->DeleteDeviceCombination(combination->CombinationID);
    // This frees the object, so Record is dangling afterwards; the storage row goes first because
    // its key is read from the object.
    std::erase_if(combinations_, [&](const auto& c) { return c.get() == combination; });
}

void TDeviceCombinationsFrame::AddForConnection(TCfgDeviceConnection& Connection)
{
    auto combination = std::make_unique<TCfgDeviceCombination>(&cache_);
    combination->SetFromConnection(Connection);
    storage_->InsertDeviceCombination(*combination);
    combinations_.push_back(std::move(combination));
    TCfgDeviceCombination* added = combinations_.back().get();
    // CreateRecord leaves the node to its caller, whereas here the record arises from the other
    // page, so the node and the report are made on the spot.
    AddNode(added);
    Report(added, ccAdded);
}

void TDeviceCombinationsFrame::ConnectionChanged(TCfgDeviceConnection* Connection, TConfigChange Kind)
{
    if (Kind == ccAdded) {
        if (Connection != nullptr) AddForConnection(*Connection);
        return;
    }
    // An unsaved edit must not keep a connection that is gone.
    if (Kind == ccDeleted && edit_.RemoveConnection(Connection)) ShowEdit();
    // Runs backwards because Drop can shorten the list. With three combinations, dropping index 1
    // moves the former index 2, already handled, to 1, and the loop goes on with 0.
    for (size_t i = combinations_.size(); i-- > 0;) {
        TCfgDeviceCombination& combination = *combinations_[i];
        // For a deletion the test is also the action: RemoveConnection takes the connection out
        // and tells whether it was there.
        const bool affected =
            Kind == ccChanged ? combination.ContainsConnection(Connection) : combination.RemoveConnection(Connection);
        if (!affected) continue;
        // The edit copy of the selected combination predates this change, so it is reloaded before
        // the record is saved or dropped.
        if (&combination == SelectedCombination()) ReloadEdit();
        if (Kind == ccDeleted && !combination.HasConnections()) {
            Drop(&combination);
            // The record has been handed over for deletion, so the reference must not be used
            // again in this pass.
            continue;
        }
        // The keys are rewritten before Save, so that the stored combination no longer names the
        // deleted connection.
        if (Kind == ccDeleted) combination.RewriteConnectionKeys();
        Save(combination);
    }
}

void TDeviceCombinationsFrame::SelectFirstUsingConnection(const TCfgDeviceConnection* Connection)
{
    SelectFirst([&](TObject* Record) { return AsCombination(Record)->UsesConnection(Connection); });
}

void TDeviceCombinationsFrame::resizeEvent(QResizeEvent* Event)
{
    TConfigListFrame::resizeEvent(Event);
    SpreadColumns(3, {1, 0});
}

}  // namespace orbenta
