/*
 * Fills the bindings page: a list of assignments, an edit panel for one of them and a row of
 * filters. Setup loads the rows into assignments_, which owns the records, while the base class
 * handles them as TObject pointers through the overridden hooks. The controls never touch a record
 * directly: they change the working copy edit_, which StoreEdit or CreateRecord writes to storage
 * and then into the list. Setup must run before anything that reaches storage_, scopes_ or the
 * directory. ButtonSetChanged and BindToComputer change bindings from outside the page, past the
 * edit panel.
 */
#include "acquisition/config/ui/AssignmentsFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>

#include "acquisition/config/AvailableScopes.h"
#include "acquisition/config/ui/ButtonSetDrawing.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/SelectStringForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/LogCategories.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The order matches the caption numbers given to the base constructor, so a new column needs an
// entry at the same place in both.
enum TColumn { coID = 0, coLocation, coToolbar, coComputer, coClient, coUser, coCount };

// An empty scope field is listed as "*", meaning that it does not restrict the binding.
QString ListText(const std::string& Text) { return Text.empty() ? QStringLiteral("*") : Q(Text); }

// The user wins when both are filled. The list text and the sort order both use this, so they
// agree.
std::string UserOrGroup(const TCfgAssignment& Assignment)
{
    return Assignment.GetUser().empty() ? Assignment.GetGroup() : Assignment.GetUser();
}

// Tells a directory ID from typed text by "CN=" anywhere in it, in either case: "cn=ws1,ou=lab" is
// one, "WS1" is not.
bool IsDistinguishedName(const std::string& ID) { return UpperCase(ID).find("CN=") != std::string::npos; }

// The item carries the bare address and owns nothing, so the set has to outlive the combo entry.
// SetOf is the exact inverse, and a null set travels as 0.
QVariant SetData(const TCfgButtonSet* Set) { return QVariant::fromValue(reinterpret_cast<quintptr>(Set)); }

TCfgButtonSet* SetOf(const QVariant& Data) { return reinterpret_cast<TCfgButtonSet*>(Data.value<quintptr>()); }

// Icon may be null for a button with text only. The parent owns the button.
QPushButton* SmallButton(const QString& Text, const char* Icon, const char* Name, QWidget* Parent)
{
    auto* button = Icon != nullptr ? new QPushButton(QIcon::fromTheme(Icon), Text, Parent) : new QPushButton(Text, Parent);
    button->setObjectName(Name);
    // Push buttons in a dialog are auto-default otherwise, and Enter in an edit could then press a
    // browse or clear button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TAssignmentsFrame::TAssignmentsFrame(QWidget* Parent) : TConfigListFrame({283, 1819, 1843, 1635, 1818, 1837}, 1827, Parent)
{
    setObjectName("AssignmentsFrame");
    DraftNew = true;
    // The view does not take ownership of a delegate, so List is passed as its parent to delete
    // it.
    List->setItemDelegateForColumn(coToolbar, new TButtonSetDelegate(
                                                  [](const QModelIndex& Index) -> const TCfgButtonSet* {
                                                      // The record's address sits in column 0 under
                                                      // UserRole, whichever column is painted. It is
                                                      // turned back into a TObject pointer first and only
                                                      // then cast down, because it was stored as a
                                                      // TObject.
                                                      const auto* assignment = static_cast<const TCfgAssignment*>(
                                                          reinterpret_cast<TObject*>(
                                                              Index.siblingAtColumn(0).data(Qt::UserRole).value<quintptr>()));
                                                      return assignment ? assignment->GetButtonSet() : nullptr;
                                                  },
                                                  List));

    auto* grid = new QGridLayout;
    ToolbarCombo = new TDropDownCombo(EditPanel);
    ToolbarCombo->setObjectName("ToolbarCombo");
    ToolbarCombo->setItemDelegate(new TButtonSetDelegate(
        [](const QModelIndex& Index) -> const TCfgButtonSet* { return SetOf(Index.data(Qt::UserRole)); }, ToolbarCombo));
    auto* toolbarLabel = new QLabel(Q(GetLangStr(1843) + ":"), EditPanel);
    toolbarLabel->setBuddy(ToolbarCombo);
    grid->addWidget(toolbarLabel, 0, 0);
    grid->addWidget(ToolbarCombo, 0, 1, 1, 3);
    // Builds one labelled row and hands the new widgets back through the references to the
    // members. Browse is a pointer to the member so that a row can do without the button; its grid
    // column then stays empty and the clear buttons remain aligned in column 3.
    const auto scopeRow = [&](int Line, int LabelText, const char* Name, QLineEdit*& Edit, QPushButton** Browse,
                              const char* BrowseName, QPushButton*& Clear, const char* ClearName) {
        auto* label = new QLabel(Q(GetLangStr(LabelText) + ":"), EditPanel);
        Edit = new QLineEdit(EditPanel);
        Edit->setObjectName(Name);
        label->setBuddy(Edit);
        grid->addWidget(label, Line, 0);
        grid->addWidget(Edit, Line, 1);
        if (Browse != nullptr) {
            *Browse = SmallButton("...", nullptr, BrowseName, EditPanel);
            grid->addWidget(*Browse, Line, 2);
        }
        Clear = SmallButton(QString(), "edit-clear", ClearName, EditPanel);
        grid->addWidget(Clear, Line, 3);
    };
    scopeRow(1, 1635, "ComputerEdit", ComputerEdit, &ComputerBrowseBtn, "ComputerBrowseBtn", ComputerClearBtn, "ComputerClearBtn");
    // Terminal clients are not directory objects that Pick knows, so this row has no browse
    // button.
    scopeRow(2, 1818, "ClientEdit", ClientEdit, nullptr, nullptr, ClientClearBtn, "ClientClearBtn");
    scopeRow(3, 1493, "UserEdit", UserEdit, &UserBrowseBtn, "UserBrowseBtn", UserClearBtn, "UserClearBtn");
    scopeRow(4, 1922, "GroupEdit", GroupEdit, &GroupBrowseBtn, "GroupBrowseBtn", GroupClearBtn, "GroupClearBtn");
    // A group enters only through PickUserOrGroup, so there is no textEdited handler for this
    // edit.
    GroupEdit->setReadOnly(true);
    grid->setColumnStretch(1, 1);
    EditLayout->addLayout(grid);

    // The filters sit under the list.
    auto* filters = new QWidget(this);
    filters->setObjectName("FilterPanel");
    auto* filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->addWidget(new QLabel(Q(GetLangStr(500) + ":"), filters));
    // Names the three widgets from one stem, for example "Client" gives ClientFilterCheck,
    // ClientFilterEdit and ClientFilterBrowseBtn.
    const auto filter = [&](int Text, const char* Name, QCheckBox*& Check, QLineEdit*& Edit, QPushButton*& Browse) {
        Check = new QCheckBox(Q(GetLangStr(Text) + ":"), filters);
        Check->setObjectName(Q(std::string(Name) + "FilterCheck"));
        Edit = new QLineEdit(filters);
        Edit->setObjectName(Q(std::string(Name) + "FilterEdit"));
        Browse = SmallButton("...", nullptr, (std::string(Name) + "FilterBrowseBtn").c_str(), filters);
        filterRow->addWidget(Check);
        filterRow->addWidget(Edit, 1);
        filterRow->addWidget(Browse);
        // The clicked signal comes from the user only, not from setChecked, so the pickers that
        // tick the box in code call Refill themselves. The inner lambda captures just this, as the
        // locals are gone when it runs.
        connect(Check, &QCheckBox::clicked, this, [this] { Refill(); });
    };
    filter(1818, "Client", ClientFilterCheck, ClientFilterEdit, ClientFilterBrowseBtn);
    filter(1635, "Computer", ComputerFilterCheck, ComputerFilterEdit, ComputerFilterBrowseBtn);
    filter(1837, "User", UserFilterCheck, UserFilterEdit, UserFilterBrowseBtn);
    // The cast and the index rely on the base class having a vertical box layout with the list
    // above position 2.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, filters);

    // The activated signal reports a user's choice only, so setCurrentIndex in ShowEdit and
    // ToolbarDropDown does not come back here as an edit.
    connect(ToolbarCombo, &QComboBox::activated, this, [this](int Index) {
        if (filling_) return;
        Modified();
        edit_.SetButtonSet(SetOf(ToolbarCombo->itemData(Index)));
    });
    ToolbarCombo->OnDropDown = [this] { ToolbarDropDown(); };
    // Typing names the scope by the text; a distinguished name's edit is disabled.
    connect(ComputerEdit, &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (filling_) return;
        Modified();
        // Typed text has no separate ID, so ID and name become the same string. A computer picked
        // from the directory has two different values here.
        edit_.ComputerID = edit_.ComputerName = Text.toStdString();
    });
    connect(UserEdit, &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (filling_) return;
        Modified();
        edit_.UserID = edit_.UserName = Text.toStdString();
    });
    connect(ClientEdit, &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (filling_) return;
        Modified();
        edit_.ClientID = edit_.ClientName = Text.toStdString();
    });
    // The member pointers let one handler serve all four scopes. ID and name are emptied together,
    // and ShowScope with the now empty ID also enables an edit that a distinguished name had
    // locked.
    const auto clear = [this](QPushButton* Button, std::string TCfgAssignment::*ID, std::string TCfgAssignment::*Name,
                              QLineEdit* Edit) {
        connect(Button, &QPushButton::clicked, this, [this, ID, Name, Edit] {
            Modified();
            (edit_.*ID).clear();
            (edit_.*Name).clear();
            ShowScope(*Edit, edit_.*ID);
        });
    };
    clear(ComputerClearBtn, &TCfgAssignment::ComputerID, &TCfgAssignment::ComputerName, ComputerEdit);
    clear(ClientClearBtn, &TCfgAssignment::ClientID, &TCfgAssignment::ClientName, ClientEdit);
    clear(UserClearBtn, &TCfgAssignment::UserID, &TCfgAssignment::UserName, UserEdit);
    clear(GroupClearBtn, &TCfgAssignment::GroupID, &TCfgAssignment::GroupName, GroupEdit);
    // Qt does not support exceptions leaving a slot, so failures such as the one Pick throws end
    // here as a message. The action is moved into the connection, which keeps it alive.
    const auto guarded = [this](QPushButton* Button, std::function<void()> Action) {
        connect(Button, &QPushButton::clicked, this, [Action = std::move(Action)] {
            try {
                Action();
            } catch (const std::exception& e) {
                ShowErrorMsg(e.what());
            }
        });
    };
    guarded(ComputerBrowseBtn, [this] { PickComputer(); });
    guarded(UserBrowseBtn, [this] { PickUserOrGroup(false); });
    guarded(GroupBrowseBtn, [this] { PickUserOrGroup(true); });
    guarded(ComputerFilterBrowseBtn, [this] { PickFilter("computer", *ComputerFilterCheck, *ComputerFilterEdit); });
    guarded(UserFilterBrowseBtn, [this] { PickFilter("usergroup", *UserFilterCheck, *UserFilterEdit); });
    guarded(ClientFilterBrowseBtn, [this] { PickClientFilter(); });
}

TAssignmentsFrame::~TAssignmentsFrame() = default;

// Reloads the page from storage. Scopes and ButtonSets are kept as pointers, so both must outlive
// the frame or the next Setup.
void TAssignmentsFrame::Setup(TBindingDirectory Directory, IntfPtr<IO3DbMxSettingsConnection> Storage,
                              const TAvailableScopes& Scopes, const TCfgButtonSets& ButtonSets)
{
    directory_ = std::move(Directory);
    storage_ = std::move(Storage);
    scopes_ = &Scopes;
    sets_ = &ButtonSets;
    // The client names come from the scope files; the directory offers its own pickers.
    ClientFilterBrowseBtn->setVisible(!directory_.Active());
    // Without an active directory these buttons stay visible but disabled; scopes can still be
    // typed.
    for (QPushButton* browse : {ComputerBrowseBtn, UserBrowseBtn, GroupBrowseBtn, ComputerFilterBrowseBtn, UserFilterBrowseBtn})
        browse->setEnabled(directory_.Active());
    // Drops the records of an earlier Setup before the new rows are appended.
    ClearAll();
    IntfPtr<IObDbDataSet> rows;
    storage_->GetAssignments(rows);
    for (; rows && !rows->Eof(); rows->Next()) {
        auto assignment = std::make_unique<TCfgAssignment>();
        rows->ReadCurrent(*assignment);
        // The toolbar has to be resolved first, because the location taken in the next line
        // follows from it.
        assignment->ResolveButtonSet(ButtonSets);
        assignment->LocationID = assignment->GetLocationID();
        assignments_.push_back(std::move(assignment));
    }
    Refill();
}

std::vector<TCfgAssignment*> TAssignmentsFrame::AllAssignments() const
{
    return PointersOf<TCfgAssignment>(assignments_);
}

std::vector<TObject*> TAssignmentsFrame::Records() const { return PointersOf<TObject>(assignments_); }

std::string TAssignmentsFrame::LocationOf(TObject* Record) const { return AssignmentAt(Record)->GetLocationID(); }

// A record must pass the base class's test and each ticked filter; an unticked one lets everything
// through. The whole name is compared without regard to case: a user filter "staff" keeps a
// binding for the group "STAFF" but not one for "Staff2". A ticked computer filter with empty text
// keeps the bindings that have no computer name.
bool TAssignmentsFrame::Listed(TObject* Record) const
{
    const TCfgAssignment& a = *AssignmentAt(Record);
    const auto passes = [](const QCheckBox* Check, const QLineEdit* Edit, std::initializer_list<const std::string*> Names) {
        if (!Check->isChecked()) return true;
        const std::string text = Edit->text().toStdString();
        return std::any_of(Names.begin(), Names.end(), [&](const std::string* name) { return SameText(*name, text); });
    };
    return TConfigListFrame::Listed(Record) && passes(ComputerFilterCheck, ComputerFilterEdit, {&a.ComputerName}) &&
           passes(UserFilterCheck, UserFilterEdit, {&a.UserName, &a.GroupName}) &&
           passes(ClientFilterCheck, ClientFilterEdit, {&a.ClientName});
}

void TAssignmentsFrame::FillNode(QTreeWidgetItem& Node, TObject* Record) const
{
    const TCfgAssignment& a = *AssignmentAt(Record);
    Node.setText(coID, QString::number(a.AssignmentID));
    Node.setText(coLocation, ListText(a.GetLocationName()));
    // Drawn by the column's delegate; the text is what a screen reader and a search find.
    const TCfgButtonSet* set = a.GetButtonSet();
    Node.setText(coToolbar, set == nullptr || set->IsEmpty() ? QStringLiteral("(no buttons)") : Q(a.GetButtonSetName()));
    Node.setText(coComputer, ListText(a.GetComputer()));
    Node.setText(coClient, ListText(a.GetClient()));
    Node.setText(coUser, ListText(UserOrGroup(a)));
}

// IDs compare as numbers, so 9 comes before 10, where their texts would sort the other way. The
// other columns compare without regard to case, and default stands for the user column.
bool TAssignmentsFrame::Less(int Column, TObject* A, TObject* B) const
{
    const TCfgAssignment& a = *AssignmentAt(A);
    const TCfgAssignment& b = *AssignmentAt(B);
    switch (Column) {
    case coID: return a.AssignmentID < b.AssignmentID;
    case coLocation: return CompareText(a.GetLocationName(), b.GetLocationName()) < 0;
    case coToolbar: return CompareText(a.GetButtonSetName(), b.GetButtonSetName()) < 0;
    case coComputer: return CompareText(a.GetComputer(), b.GetComputer()) < 0;
    case coClient: return CompareText(a.GetClient(), b.GetClient()) < 0;
    default: return CompareText(UserOrGroup(a), UserOrGroup(b)) < 0;
    }
}

// A binding without a toolbar has no driver that could be missing.
bool TAssignmentsFrame::HasMissingDriver(TObject* Record) const
{
    const TCfgButtonSet* set = AssignmentAt(Record)->GetButtonSet();
    return set != nullptr && set->HasMissingDriver();
}

std::string TAssignmentsFrame::NameOf(TObject* Record) const { return AssignmentAt(Record)->GetButtonSetName(); }

// Copies by value, so changes in the panel leave the record alone until StoreEdit.
void TAssignmentsFrame::CopyToEdit(TObject* Record) { edit_.AssignFromConfig(Record ? AssignmentAt(Record) : nullptr); }

// Falls back to the ID itself when there is no directory, no ID or no answer, so the edit still
// shows something. Quiet sends the reason to the log instead of a message box, which suits a mere
// refresh; the pickers pass false because the user is waiting for the result.
std::string TAssignmentsFrame::ScopeText(const std::string& ID, bool Quiet) const
{
    if (!directory_.Active() || !directory_.DisplayName || ID.empty()) return ID;
    std::string name, error;
    if (directory_.DisplayName(ID, name, error)) return name;
    if (Quiet) LogDevice(error, llError);
    else ShowErrorMsg(error);
    return ID;
}

// A distinguished name is locked against typing, because the textEdited handlers would overwrite
// the ID with the altered display name. The text set here does not raise textEdited.
void TAssignmentsFrame::ShowScope(QLineEdit& Edit, const std::string& ID)
{
    const bool dn = IsDistinguishedName(ID);
    Edit.setEnabled(!dn);
    Edit.setText(Q(dn ? ScopeText(ID, true) : ID));
}

// Shows edit_ in the controls. The combo gets only the current toolbar as its single entry; the
// full choice is built when it is dropped down.
void TAssignmentsFrame::ShowEdit()
{
    // While this is set, the edit handlers return at once, so filling the controls does not mark
    // the binding modified.
    filling_ = true;
    ToolbarCombo->clear();
    ToolbarCombo->addItem(Q(edit_.GetButtonSetName()), SetData(edit_.GetButtonSet()));
    ToolbarCombo->setCurrentIndex(0);
    ShowScope(*ComputerEdit, edit_.ComputerID);
    ShowScope(*UserEdit, edit_.UserID);
    // The group edit is read-only anyway, so it needs the display name but not ShowScope's
    // locking.
    GroupEdit->setText(Q(ScopeText(edit_.GroupID, true)));
    ClientEdit->setText(Q(edit_.ClientName));
    filling_ = false;
}

// Rebuilds the choice at each opening, so it follows the current toolbars and the location filter.
// The empty first entry carries a null set and takes the toolbar away from the binding.
void TAssignmentsFrame::ToolbarDropDown()
{
    filling_ = true;
    ToolbarCombo->clear();
    ToolbarCombo->addItem(QString(), SetData(nullptr));
    // Before Setup sets_ is null and the list holds just the empty entry.
    for (int32_t i = 0; sets_ != nullptr && i < sets_->GetCount(); ++i) {
        TCfgButtonSet& set = sets_->GetSet(i);
        if (!PassesFilter(set.GetLocationID())) continue;
        ToolbarCombo->addItem(Q(set.GetDisplayName()), SetData(&set));
        if (set.ButtonSetID == edit_.ButtonSetID) ToolbarCombo->setCurrentIndex(ToolbarCombo->count() - 1);
    }
    filling_ = false;
}

// Turns the directory's three outcomes into two and an exception: 0 gives true, 1 gives false, and
// a negative code is thrown with its system text. Callers therefore change nothing unless it
// returned true.
bool TAssignmentsFrame::Pick(const std::string& Kind, std::string& Dn, std::string& Name)
{
    if (!directory_.Active()) return false;
    const int32_t result = directory_.Pick(Kind, Dn, Name);
    if (result < 0) throw Exception(SysErrorMessage(result));
    return result == 0;
}

void TAssignmentsFrame::PickComputer()
{
    std::string dn, name;
    if (!Pick("computer", dn, name)) return;
    Modified();
    edit_.ComputerID = dn;
    edit_.ComputerName = name;
    // Decided on the ID, not on the name: the picked name may look like plain text while the ID
    // behind it must not be typed over.
    ComputerEdit->setEnabled(!IsDistinguishedName(dn));
    ComputerEdit->setText(Q(ScopeText(dn, false)));
}

// Stores the picked object on one side and empties the other, in edit_ as well as in the two
// edits.
void TAssignmentsFrame::PickUserOrGroup(bool Group)
{
    std::string dn, name;
    if (!Pick(Group ? "group" : "user", dn, name)) return;
    Modified();
    // A binding names a user or a group, not both.
    if (Group) {
        edit_.GroupID = dn;
        edit_.GroupName = name;
        edit_.UserID.clear();
        edit_.UserName.clear();
    } else {
        edit_.UserID = dn;
        edit_.UserName = name;
        edit_.GroupID.clear();
        edit_.GroupName.clear();
    }
    filling_ = true;
    const std::string shown = ScopeText(dn, false);
    (Group ? GroupEdit : UserEdit)->setText(Q(shown));
    (Group ? UserEdit : GroupEdit)->clear();
    // After a group pick the emptied user edit opens again, even if a former user's distinguished
    // name had locked it.
    UserEdit->setEnabled(Group || !IsDistinguishedName(dn));
    filling_ = false;
}

void TAssignmentsFrame::PickFilter(const std::string& Kind, QCheckBox& Check, QLineEdit& Edit)
{
    std::string dn, name;
    if (!Pick(Kind, dn, name)) return;
    // The filter takes the name and drops the distinguished name, because Listed compares names.
    Edit.setText(Q(name));
    Check.setChecked(true);
    Refill();
}

// Offers the client names known from the scopes, with the present filter text as the initial
// choice. Cancelling leaves the filter as it was.
void TAssignmentsFrame::PickClientFilter()
{
    TStringList names;
    scopes_->GetClientNames(names, false);
    std::vector<std::string> strings;
    for (int i = 0; i < names.Count(); ++i) strings.push_back(names[i]);
    std::string chosen = ClientFilterEdit->text().toStdString();
    TSelectStringForm form(this);
    if (!form.Execute(GetLangStr(1830), strings, chosen)) return;
    ClientFilterEdit->setText(Q(chosen));
    ClientFilterCheck->setChecked(true);
    Refill();
}

// Needs a selected record. Storage is written first, so if that throws, the listed record keeps
// its old values and edit_ keeps the user's input.
void TAssignmentsFrame::StoreEdit()
{
    edit_.LocationID = edit_.GetLocationID();
    storage_->UpdateAssignment(edit_);
    AssignmentAt(Selected())->AssignFromConfig(&edit_);
}

void TAssignmentsFrame::Update(TCfgAssignment& Assignment)
{
    Assignment.LocationID = Assignment.GetLocationID();
    storage_->UpdateAssignment(Assignment);
    // Reported only after the write has succeeded, so listeners do not hear of a change that
    // storage refused.
    Report(&Assignment, ccChanged);
    RepaintNode(&Assignment);
}

// The record joins assignments_ only once storage has accepted it; a failed insert frees it and
// leaves the list unchanged. The returned pointer stays valid when the vector grows, since the
// vector moves the owners and not the objects.
TObject* TAssignmentsFrame::CreateRecord()
{
    auto assignment = std::make_unique<TCfgAssignment>();
    assignment->AssignFromConfig(&edit_);
    try {
        storage_->InsertAssignment(*assignment);
    } catch (const EHvxDbException& e) {
        // Only the clash with an existing scope gets a message of its own; other database errors
        // pass through unchanged.
        if (e.ExceptionType != THvxDbExceptionType::Err_UniqueIndexConstraintViolation) throw;
        // Name the binding that holds this scope already.
        IntfPtr<IObDbDataSet> rows;
        storage_->LoadAssignments(assignment->LocationID, assignment->ComputerID, assignment->ClientID,
                                  assignment->UserID, rows);
        // Remains in the message when the lookup returns no row.
        std::string existing = "??";
        if (rows && !rows->Eof()) {
            TDbAssignment first;
            rows->ReadCurrent(first);
            existing = std::to_string(first.AssignmentID);
        }
        throw Exception(Format(GetLangStr(2035), existing));
    }
    assignments_.push_back(std::move(assignment));
    return assignments_.back().get();
}

// Deletes in storage first, so a failure there keeps the record. After the erase Record points to
// a freed object and must not be used again.
void TAssignmentsFrame::DestroyRecord(TObject* Record)
{
    const TCfgAssignment* assignment = AssignmentAt(Record);
    storage_->DeleteAssignment(assignment->AssignmentID);
    std::erase_if(assignments_, [&](const auto& a) { return a.get() == assignment; });
}

// Brings the bindings into line with a toolbar that was changed or deleted; an added one is
// ignored.
void TAssignmentsFrame::ButtonSetChanged(TCfgButtonSet* ButtonSet, TConfigChange Kind)
{
    if (Kind == ccAdded || ButtonSet == nullptr) return;
    // A draft or an edit must not keep a toolbar that is gone.
    if (Kind == ccDeleted && edit_.ReleaseButtonSet(ButtonSet)) ShowEdit();
    // Runs from the end so that removing an entry does not shift those still to be visited: with
    // three bindings i is 2, 1, 0. The decrement inside the condition stops the unsigned index
    // before it could wrap.
    for (size_t i = assignments_.size(); i-- > 0;) {
        TCfgAssignment& assignment = *assignments_[i];
        // For a deleted toolbar, ReleaseButtonSet both lets go of it and tells whether this
        // binding held it. For a changed one the pointers are just compared.
        const bool affected = Kind == ccChanged ? assignment.GetButtonSet() == ButtonSet
                                                : assignment.ReleaseButtonSet(ButtonSet);
        if (!affected) continue;
        if (&assignment == Selected()) ReloadEdit();
        if (Kind == ccDeleted) Drop(&assignment);
        else Update(assignment);
    }
    // The toolbar column is painted from the set itself and not from the node's text, so a repaint
    // is what shows changed buttons.
    List->viewport()->update();
}

// Works past edit_, so a draft in the panel is left untouched. The name serves as both ID and
// name, as if it had been typed. If the insert throws, nothing is listed.
void TAssignmentsFrame::BindToComputer(TCfgButtonSet& ButtonSet, const std::string& Computer)
{
    auto assignment = std::make_unique<TCfgAssignment>();
    assignment->ComputerID = Computer;
    assignment->ComputerName = Computer;
    assignment->SetButtonSet(&ButtonSet);
    storage_->InsertAssignment(*assignment);
    assignment->LocationID = assignment->GetLocationID();
    // Taken before the move, which leaves the unique_ptr empty.
    TCfgAssignment* added = assignment.get();
    assignments_.push_back(std::move(assignment));
    AddNode(added);
    Report(added, ccAdded);
}

void TAssignmentsFrame::resizeEvent(QResizeEvent* Event)
{
    TConfigListFrame::resizeEvent(Event);
    // A seventh of the width each, the toolbar's column the rest.
    std::vector<int> parts(coCount, 1);
    // Five columns get one part of seven each and 0 marks the toolbar column as taking what is
    // left: at 700 pixels five times 100, and 200 for the toolbar.
    parts[coToolbar] = 0;
    SpreadColumns(7, parts);
}

}  // namespace orbenta
