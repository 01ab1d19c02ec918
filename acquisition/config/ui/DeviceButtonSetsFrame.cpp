/*
 * Lists toolbars and edits the selected one through edit_, a copy that StoreEdit writes to the
 * storage and then into the set held by sets_. The combo boxes carry combination addresses in
 * their entries; they hold just the current choice until opened, when ButtonDropDown builds the
 * full selection. Setup must run first, as it supplies the storage and the source of combinations.
 * Changes on the combinations page enter through CombinationChanged, which updates sets_ and the
 * storage directly and refreshes edit_ where needed. filling_ marks changes the code makes to the
 * edit fields.
 */
#include "acquisition/config/ui/DeviceButtonSetsFrame.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTreeWidget>

#include "acquisition/config/CfgDeviceCombination.h"
#include "acquisition/config/ui/ButtonSetDrawing.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "foundation/lang/HvxLang.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int kCombinationsColumn = 1;

// An entry holds the combination's address as an integer, and 0 for the empty entry, which
// CombinationOf turns back into nullptr.
QVariant CombinationData(const TCfgDeviceCombination* Combination)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(Combination));
}

TCfgDeviceCombination* CombinationOf(const QVariant& Data)
{
    return reinterpret_cast<TCfgDeviceCombination*>(Data.value<quintptr>());
}

// The buttons' display texts, as the list's combinations column reads.
std::string ButtonTexts(const TCfgButtonSet& Set)
{
    std::string texts;
    for (int button = 0; button < TCfgButtonSet::kButtons; ++button)
        if (const TCfgDeviceCombination* combination = Set.GetCombination(button)) {
            // Buttons without a combination leave no gap: texts A on button 1 and B on button 3
            // give "A;B".
            if (!texts.empty()) texts += ";";
            texts += combination->GetDisplayText();
        }
    return texts;
}

}  // namespace

TDeviceButtonSetsFrame::TDeviceButtonSetsFrame(QWidget* Parent) : TConfigListFrame({1819, 1821, 259}, 1826, Parent)
{
    setObjectName("DeviceButtonSetsFrame");
    List->setItemDelegateForColumn(kCombinationsColumn, new TButtonSetDelegate(
                                                            [](const QModelIndex& Index) -> const TCfgButtonSet* {
                                                                // The address sits in column 0 whichever column is
                                                                // drawn. It becomes TObject* first, the type the
                                                                // node stored, and only then the set, so that the
                                                                // cast can adjust the pointer.
                                                                return static_cast<TCfgButtonSet*>(reinterpret_cast<TObject*>(
                                                                    Index.siblingAtColumn(0).data(Qt::UserRole).value<quintptr>()));
                                                            },
                                                            List));
    auto* grid = new QGridLayout;
    for (int button = 0; button < TCfgButtonSet::kButtons; ++button) {
        const size_t b = static_cast<size_t>(button);
        QLabel* image = InformImages[b] = new QLabel(EditPanel);
        image->setObjectName(Q("Inform" + std::to_string(button + 1) + "Image"));
        image->setPixmap(*ButtonPictures()[b]);
        TDropDownCombo* combo = InformComboBoxes[b] = new TDropDownCombo(EditPanel);
        combo->setObjectName(Q("Inform" + std::to_string(button + 1) + "ComboBox"));
        combo->setToolTip(Q(GetLangStr(1835)));
        grid->addWidget(image, button, 0);
        grid->addWidget(combo, button, 1);
        // The entries depend on the other buttons and on the location filter, so they are built
        // each time the box opens.
        combo->OnDropDown = [this, button] { ButtonDropDown(button); };
        // activated comes from the user's choice and not from setCurrentIndex, so filling a box
        // doesn't count as an edit.
        connect(combo, &QComboBox::activated, this, [this, button](int Index) { ButtonChosen(button, Index); });
    }
    auto* descriptionLabel = new QLabel(Q(GetLangStr(259) + ":"), EditPanel);
    DescriptionEdit = new QLineEdit(EditPanel);
    DescriptionEdit->setObjectName("DescriptionEdit");
    DescriptionEdit->setMaxLength(50);
    descriptionLabel->setBuddy(DescriptionEdit);
    grid->addWidget(descriptionLabel, TCfgButtonSet::kButtons, 0);
    grid->addWidget(DescriptionEdit, TCfgButtonSet::kButtons, 1);
    grid->setColumnStretch(1, 1);
    EditLayout->addLayout(grid);
    connect(DescriptionEdit, &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (filling_) return;
        Modified();
        edit_.Description = Text.toStdString();
        edit_.Invalidate();
    });
}

TDeviceButtonSetsFrame::~TDeviceButtonSetsFrame() = default;

void TDeviceButtonSetsFrame::Setup(IntfPtr<IO3DbMxSettingsConnection> Storage,
                                   std::function<std::vector<TCfgDeviceCombination*>()> AllCombinations)
{
    storage_ = std::move(Storage);
    combinations_ = std::move(AllCombinations);
    // Empties sets_ and ends any open edit before loading. Done later it would throw away the
    // loaded sets, and an open edit could be saved by Refill into the new storage.
    ClearAll();
    storage_->GetButtonSets(sets_);
    // The source is asked at once, so the combinations page must have its list before Setup is
    // called. The sets get their combinations before Refill, because the nodes' texts are made
    // from them.
    const std::vector<TCfgDeviceCombination*> all = combinations_();
    for (int32_t i = 0; i < sets_.GetCount(); ++i) sets_.GetSet(i).ResolveCombinations(all);
    Refill();
}

// The cast holds because every record this page hands to the base comes from sets_. nullptr stays
// nullptr, so SelectedSet gives nullptr when nothing is selected.
TCfgButtonSet* TDeviceButtonSetsFrame::SetAt(TObject* Record) const { return static_cast<TCfgButtonSet*>(Record); }

TCfgButtonSet* TDeviceButtonSetsFrame::SelectedSet() const { return SetAt(Selected()); }

std::vector<TObject*> TDeviceButtonSetsFrame::Records() const
{
    std::vector<TObject*> records;
    // The addresses of the sets themselves, not of copies, so that nodes and selection can be
    // compared by pointer.
    for (int32_t i = 0; i < sets_.GetCount(); ++i) records.push_back(&sets_.GetSet(i));
    return records;
}

std::string TDeviceButtonSetsFrame::LocationOf(TObject* Record) const { return SetAt(Record)->GetLocationID(); }

void TDeviceButtonSetsFrame::FillNode(QTreeWidgetItem& Node, TObject* Record) const
{
    const TCfgButtonSet& set = *SetAt(Record);
    Node.setText(0, Q(set.GetLocationName()));
    // Drawn by the column's delegate; the text is what a screen reader and a search find.
    Node.setText(kCombinationsColumn, Q(set.IsEmpty() ? "(no buttons)" : ButtonTexts(set)));
    Node.setText(2, Q(set.Description));
}

bool TDeviceButtonSetsFrame::Less(int Column, TObject* A, TObject* B) const
{
    const TCfgButtonSet& a = *SetAt(A);
    const TCfgButtonSet& b = *SetAt(B);
    // Equal values give false in both directions, as sorting requires. The combinations column has
    // its own comparison and doesn't sort by the text shown.
    switch (Column) {
    case 0: return CompareText(a.GetLocationName(), b.GetLocationName()) < 0;
    case kCombinationsColumn: return a.CompareCombinations(b) < 0;
    default: return CompareText(a.Description, b.Description) < 0;
    }
}

bool TDeviceButtonSetsFrame::HasMissingDriver(TObject* Record) const { return SetAt(Record)->HasMissingDriver(); }

std::string TDeviceButtonSetsFrame::NameOf(TObject* Record) const { return SetAt(Record)->GetDisplayName(); }

// Record must not be nullptr. The base passes nullptr just for drafts, and this page leaves
// DraftNew false.
void TDeviceButtonSetsFrame::CopyToEdit(TObject* Record) { edit_.Assign(*SetAt(Record)); }

void TDeviceButtonSetsFrame::ShowEdit()
{
    // Keeps the handlers from taking this filling for the user's edits, which would mark the
    // record changed.
    filling_ = true;
    for (int button = 0; button < TCfgButtonSet::kButtons; ++button) {
        TDropDownCombo& combo = *InformComboBoxes[static_cast<size_t>(button)];
        combo.clear();
        const TCfgDeviceCombination* combination = edit_.GetCombination(button);
        // One entry is enough to show the current choice; a button without a combination gets an
        // empty one.
        combo.addItem(combination ? Q(combination->GetDisplayText()) : QString(), CombinationData(combination));
        combo.setCurrentIndex(0);
    }
    DescriptionEdit->setText(Q(edit_.Description));
    filling_ = false;
}

void TDeviceButtonSetsFrame::ButtonDropDown(int Button)
{
    TDropDownCombo& combo = *InformComboBoxes[static_cast<size_t>(Button)];
    const TCfgDeviceCombination* current = edit_.GetCombination(Button);
    // The toolbar's other buttons fix its location.
    const bool located = !edit_.IsEmpty();
    // This button's own combination counts too. With button 1 alone filled, its box offers that
    // combination's location; choosing the empty entry first opens the others again.
    const std::string location = edit_.GetLocationID();
    filling_ = true;
    combo.clear();
    // Lets the user take the combination off the button. It also stays chosen when the current
    // combination isn't among the entries below.
    combo.addItem(QString(), CombinationData(nullptr));
    for (TCfgDeviceCombination* combination : combinations_()) {
        if (!PassesFilter(combination->GetLocationID())) continue;
        if (located && !SameText(combination->GetLocationID(), location)) continue;
        combo.addItem(Q(combination->GetDisplayText()), CombinationData(combination));
        // The entry just added is the last one, so its index is the count less one.
        if (combination == current) combo.setCurrentIndex(combo.count() - 1);
    }
    filling_ = false;
}

void TDeviceButtonSetsFrame::ButtonChosen(int Button, int Index)
{
    if (filling_) return;
    Modified();
    // The empty entry's data gives nullptr, which clears the button. Picking the entry already
    // shown still marks the toolbar as changed.
    edit_.SetCombination(Button, CombinationOf(InformComboBoxes[static_cast<size_t>(Button)]->itemData(Index)));
}

void TDeviceButtonSetsFrame::StoreEdit()
{
    edit_.Invalidate();
    // The storage comes first: if it throws, the listed set keeps its old values and SaveChanges
    // reopens the edit. SelectedSet can't be nullptr here, since esChanged is reached from a
    // selected record.
    storage_->UpdateButtonSet(edit_);
    SelectedSet()->Assign(edit_);
}

// Writes a set changed outside the edit panel, so it bypasses edit_ and the edit state.
void TDeviceButtonSetsFrame::Save(TCfgButtonSet& Set)
{
    storage_->UpdateButtonSet(Set);
    Report(&Set, ccChanged);
    RepaintNode(&Set);
}

TObject* TDeviceButtonSetsFrame::CreateRecord()
{
    auto set = std::make_unique<TCfgButtonSet>();
    // Stored before it joins sets_, so a failed insert frees the set and leaves the list
    // untouched. The toolbar starts without buttons.
    storage_->InsertButtonSet(*set);
    // Taken before the move, which leaves set empty.
    TCfgButtonSet* added = set.get();
    sets_.Add(std::move(set));
    return added;
}

void TDeviceButtonSetsFrame::DestroyRecord(TObject* Record)
{
    const TCfgButtonSet* set = SetAt(Record);
    // The ID is read from the set before Remove takes the set out of sets_.
    storage_->DeleteButtonSet(set->ButtonSetID);
    sets_.Remove(set);
}

void TDeviceButtonSetsFrame::AddForCombination(TCfgDeviceCombination& Combination)
{
    auto set = std::make_unique<TCfgButtonSet>();
    // Index 0 is button 1.
    set->SetCombination(0, &Combination);
    storage_->InsertButtonSet(*set);
    TCfgButtonSet* added = set.get();
    sets_.Add(std::move(set));
    // Makes the new toolbar current, so an edit open on this page is settled through
    // CurrentChanged first.
    AddNode(added);
    Report(added, ccAdded);
}

void TDeviceButtonSetsFrame::CombinationChanged(TCfgDeviceCombination* Combination, TConfigChange Kind)
{
    if (Kind == ccAdded) {
        if (Combination != nullptr) AddForCombination(*Combination);
        return;
    }
    // An unsaved edit must not keep a combination that is gone.
    if (Kind == ccDeleted && edit_.RemoveCombination(Combination)) ShowEdit();
    // Runs backwards because Drop takes a set out of sets_. Dropping index 1 of three moves the
    // last one to 1, which has been visited, and the loop goes on with 0.
    for (int32_t i = sets_.GetCount(); i-- > 0;) {
        TCfgButtonSet& set = sets_.GetSet(i);
        // For a deleted combination the test does the work as well: RemoveCombination takes it off
        // the buttons and tells whether it was there.
        const bool affected = Kind == ccChanged ? set.ReferencesCombination(Combination) : set.RemoveCombination(Combination);
        if (!affected) continue;
        // The edit copy takes the set's new contents, which also replaces unsaved changes and
        // returns the state to unchanged.
        if (&set == SelectedSet()) ReloadEdit();
        if (Kind == ccDeleted && set.IsEmpty()) {
            // Reports, unlists and deletes the set, which must not be used afterwards; hence no
            // Save for it.
            Drop(&set);
            continue;
        }
        Save(set);
    }
}

void TDeviceButtonSetsFrame::SelectFirstHoldingCombination(const TCfgDeviceCombination* Combination)
{
    SelectFirst([&](TObject* Record) { return SetAt(Record)->ContainsCombination(Combination); });
}

void TDeviceButtonSetsFrame::SelectFirstUsingConnection(const TCfgDeviceConnection* Connection)
{
    SelectFirst([&](TObject* Record) { return SetAt(Record)->UsesConnection(Connection); });
}

void TDeviceButtonSetsFrame::resizeEvent(QResizeEvent* Event)
{
    TConfigListFrame::resizeEvent(Event);
    std::vector<int> parts{1, 1, 1};
    parts[kCombinationsColumn] = 0;
    // The combinations column gets what the two quarters leave: a list 400 wide is split into 100,
    // 200 and 100, if the headings fit.
    SpreadColumns(4, parts);
}

}  // namespace orbenta
