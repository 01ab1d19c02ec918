/*
 * Keeps a list of records and an edit panel in step. A node carries the address of its record,
 * while the page behind the virtual methods owns the records and their storage. A change of the
 * current node arrives in CurrentChanged, which has SaveChanges settle an open edit and then loads
 * the new record through ReloadEdit. SetState fits the panel and buttons to the edit state.
 * moving_ is set around changes the code itself makes to the list, so that CurrentChanged ignores
 * them. A node must go before the record it points to.
 */
#include "acquisition/config/ui/ConfigListFrame.h"

#include <QBrush>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

constexpr int kRecordRole = Qt::UserRole;
const QColor kSortColumnColour(0xF7, 0xF7, 0xF7);

// The address is kept as an integer in column 0 and cast back to TObject*, the type it was stored
// from. No node gives nullptr, which callers read as no record.
TObject* RecordOf(const QTreeWidgetItem* Node)
{
    return Node ? reinterpret_cast<TObject*>(Node->data(0, kRecordRole).value<quintptr>()) : nullptr;
}

}  // namespace

// A node sorts by its page's comparison of the records.
class TConfigListFrame::TNode : public QTreeWidgetItem {
public:
    TNode(const TConfigListFrame& Frame, TObject* Record) : frame_(Frame)
    {
        setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(Record)));
    }
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        // A node outside a tree has no sort column and compares by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return frame_.Less(column, RecordOf(this), RecordOf(&Other));
    }

private:
    const TConfigListFrame& frame_;
};

// With a width of 400, Whole 4 and Parts {1, 0, 1}, columns 0 and 2 get 100 each and column 1 the
// remaining 200. If heading 0 needs 130, column 0 takes 130 and column 1 shrinks to 170.
void TConfigListFrame::SpreadColumns(int Whole, const std::vector<int>& Parts)
{
    const int width = List->viewport()->width();
    const QHeaderView& header = *List->header();
    int used = 0;
    int rest = -1;
    for (int column = 0; column < static_cast<int>(Parts.size()); ++column) {
        if (Parts[column] == 0) {
            rest = column;
            continue;
        }
        const int size = std::max(width * Parts[column] / Whole, header.sectionSizeHint(column));
        List->setColumnWidth(column, size);
        used += size;
    }
    // Set last, because what is left is known once the other columns have their final sizes.
    if (rest >= 0) List->setColumnWidth(rest, std::max(width - used, header.sectionSizeHint(rest)));
}

TConfigListFrame::TConfigListFrame(const std::vector<int>& HeaderTexts, int HintText, QWidget* Parent) : QWidget(Parent)
{
    HintLabel = new QLabel(LangText(HintText), this);
    HintLabel->setObjectName("HintLabel");
    List = new QTreeWidget(this);
    List->setObjectName("List");
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    QStringList headers;
    for (int id : HeaderTexts) headers << LangText(id);
    List->setHeaderLabels(headers);
    List->header()->setSectionsClickable(true);
    // Lets eventFilter see the list's key presses before the list does.
    List->installEventFilter(this);
    EditPanel = new QWidget(this);
    EditPanel->setObjectName("EditPanel");
    EditLayout = new QVBoxLayout(EditPanel);
    NewBtn = DialogButton("document-new", LangText(11), "NewBtn", this);
    DeleteBtn = DialogButton("edit-delete", LangText(12), "DeleteBtn", this);
    SaveBtn = DialogButton("document-save", LangText(964), "SaveBtn", this);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {NewBtn, DeleteBtn, SaveBtn, CancelBtn}) buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HintLabel);
    layout->addWidget(List, 1);
    layout->addWidget(EditPanel);
    layout->addLayout(buttons);

    connect(List, &QTreeWidget::currentItemChanged, this, &TConfigListFrame::CurrentChanged);
    connect(List->header(), &QHeaderView::sectionClicked, this, &TConfigListFrame::HeaderClicked);
    connect(NewBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { NewClicked(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { DeleteClicked(); }); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { SaveClicked(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { CancelClicked(); }); });
    // Needs the panel and buttons made above. The list stays empty until the page calls Refill,
    // since the page's virtual methods can't be used during this constructor.
    SetState(esNone);
}

void TConfigListFrame::SetState(TEditState State)
{
    state_ = State;
    const bool edited = State == esChanged || State == esNew;
    EditPanel->setVisible(State != esNone);
    EditPanel->setEnabled(State != esNone && State != esStoring);
    // A page that stores new records at once can offer New in every state. A drafting page has one
    // edit copy for the draft, so New waits until the open edit is settled.
    NewBtn->setEnabled(!DraftNew || State == esNone || State == esSelected);
    DeleteBtn->setEnabled(State == esSelected || State == esChanged);
    SaveBtn->setEnabled(edited);
    CancelBtn->setEnabled(edited);
}

void TConfigListFrame::Modified()
{
    // A draft stays esNew while it is typed into, so that saving it creates a record instead of
    // storing into a selected one.
    if (state_ == esSelected) SetState(esChanged);
}

void TConfigListFrame::Report(TObject* Record, TConfigChange Kind)
{
    if (OnChange) OnChange(*this, Record, Kind);
}

bool TConfigListFrame::SaveChanges(bool Ask)
{
    // A call that arrives while a save is running must not start a second one.
    if (state_ == esStoring) return false;
    if (state_ != esChanged && state_ != esNew) return true;
    if (Ask) {
        const TModalResult answer = MessageDlg(Format(GetLangStr(1031), EditName()), TMsgDlgType::mtConfirmation,
                                               {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0);
        // Closing the question without an answer counts as Cancel: the edit stays open.
        if (answer == mrCancel || answer == mrNone) return false;
        if (answer == mrNo) {
            ReloadEdit();
            return true;
        }
    }
    // Remembered for two reasons: it tells a draft from a changed record, and it is the state to
    // return to when storing throws, so that the edit stays open and can be saved again.
    const TEditState before = state_;
    SetState(esStoring);
    if (before == esNew) {
        TObject* record = nullptr;
        try {
            record = CreateRecord();
        } catch (...) {
            SetState(before);
            throw;
        }
        // Must precede AddNode, which makes the node current and so runs CurrentChanged. That
        // calls SaveChanges(true), which has to find nothing left to save.
        SetState(esNone);
        AddNode(record);
        Report(record, ccAdded);
        return true;
    }
    try {
        StoreEdit();
    } catch (...) {
        SetState(before);
        throw;
    }
    // The edit is closed before the report, so a handler that calls SaveChanges gets true at once.
    SetState(esSelected);
    Report(selected_, ccChanged);
    RepaintNode(selected_);
    return true;
}

void TConfigListFrame::ReloadEdit()
{
    // Without a selected record there is only a draft to undo: it is emptied and the panel hidden.
    // In other states there is nothing to reload.
    if (selected_ == nullptr) {
        if (state_ != esNew) return;
        CopyToEdit(nullptr);
        ShowEdit();
        SetState(esNone);
        return;
    }
    CopyToEdit(selected_);
    ShowEdit();
    SetState(esSelected);
}

void TConfigListFrame::ClearAll()
{
    // The nodes go first because they hold plain pointers to the records that ClearRecords frees.
    // With moving_ set, an open edit is dropped without a question.
    moving_ = true;
    List->clear();
    moving_ = false;
    selected_ = nullptr;
    SetState(esNone);
    ClearRecords();
}

bool TConfigListFrame::PassesFilter(const std::string& LocationID) const
{
    return !filterEnabled_ || SameText(LocationID, filterID_);
}

void TConfigListFrame::SetLocationFilter(bool Enabled, const std::string& LocationID)
{
    if (Enabled == filterEnabled_ && SameText(LocationID, filterID_)) return;
    // While the filter stays off, a new ID changes nothing in the list and is just remembered
    // below. Otherwise the save comes before the new filter is set, so a save that throws leaves
    // the old filter in force.
    if (Enabled || Enabled != filterEnabled_) {
        SaveChanges(false);
        filterEnabled_ = Enabled;
        filterID_ = LocationID;
        Refill();
        return;
    }
    filterID_ = LocationID;
}

void TConfigListFrame::Refill()
{
    SaveChanges(false);
    // Covers clearing, filling and sorting; CurrentChanged must not act on a half-built list.
    moving_ = true;
    List->clear();
    selected_ = nullptr;
    SetState(esNone);
    for (TObject* record : Records()) {
        if (!Listed(record)) continue;
        auto* node = new TNode(*this, record);
        FillNode(*node, record);
        List->addTopLevelItem(node);
    }
    // Until a heading is clicked sortColumn_ is -1 and the nodes keep the order of Records().
    if (sortColumn_ >= 0) List->sortItems(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    PaintSortColumn();
    moving_ = false;
    // Done with moving_ off, so that CurrentChanged loads the first record into the panel.
    if (List->topLevelItemCount() > 0) List->setCurrentItem(List->topLevelItem(0));
}

QTreeWidgetItem* TConfigListFrame::NodeOf(TObject* Record) const
{
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (RecordOf(List->topLevelItem(i)) == Record) return List->topLevelItem(i);
    return nullptr;
}

std::vector<TObject*> TConfigListFrame::ListedRecords() const
{
    std::vector<TObject*> records;
    for (int i = 0; i < List->topLevelItemCount(); ++i) records.push_back(RecordOf(List->topLevelItem(i)));
    return records;
}

void TConfigListFrame::SelectFirst(const std::function<bool(TObject* Record)>& Matches)
{
    // Works on a copy of the list's records and stops at the first match. Without a match the
    // selection stays as it is.
    for (TObject* record : ListedRecords())
        if (Matches(record)) {
            Select(record);
            return;
        }
}

void TConfigListFrame::Select(TObject* Record)
{
    if (QTreeWidgetItem* node = NodeOf(Record)) {
        // Runs CurrentChanged at once, so an open edit may bring up the question, and Cancel there
        // puts the old node back.
        List->setCurrentItem(node);
        List->scrollToItem(node);
        List->setFocus();
    }
}

void TConfigListFrame::AddNode(TObject* Record)
{
    auto* node = new TNode(*this, Record);
    FillNode(*node, Record);
    // The node goes to the end of the list, whatever the sort column, until the next sort. Select
    // then loads it with moving_ off.
    moving_ = true;
    List->addTopLevelItem(node);
    moving_ = false;
    PaintSortColumn();
    Select(Record);
}

void TConfigListFrame::RemoveNode(TObject* Record)
{
    QTreeWidgetItem* node = NodeOf(Record);
    if (node == nullptr) return;
    // Taken while the node still exists; it decides which neighbour is selected afterwards.
    const int index = List->indexOfTopLevelItem(node);
    moving_ = true;
    delete node;
    // Deleting the current node may make a neighbour current while moving_ hides it. Clearing the
    // current node makes the later setCurrentItem a real change, so that CurrentChanged loads the
    // record.
    List->setCurrentItem(nullptr);
    moving_ = false;
    // Forgets the record and its open edit, so that selecting the neighbour can't try to save into
    // it.
    if (Record == selected_) {
        selected_ = nullptr;
        SetState(esNone);
    }
    if (selected_ != nullptr) {
        // Another record went: the selection stays.
        moving_ = true;
        List->setCurrentItem(NodeOf(selected_));
        moving_ = false;
        return;
    }
    const int count = List->topLevelItemCount();
    // The node that moved up takes the selection, or the new last one: removing index 2 of three
    // nodes gives min(2, 1) = 1.
    if (count > 0) List->setCurrentItem(List->topLevelItem(std::min(index, count - 1)));
}

void TConfigListFrame::RepaintNode(TObject* Record)
{
    if (QTreeWidgetItem* node = NodeOf(Record)) {
        FillNode(*node, Record);
        // An empty brush returns the row to the default text colour once the driver is no longer
        // missing.
        const QBrush brush = HasMissingDriver(Record) ? QBrush(Qt::red) : QBrush();
        for (int column = 0; column < List->columnCount(); ++column) node->setForeground(column, brush);
    }
}

void TConfigListFrame::PaintSortColumn()
{
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = List->topLevelItem(i);
        const QBrush missing = HasMissingDriver(RecordOf(node)) ? QBrush(Qt::red) : QBrush();
        for (int column = 0; column < List->columnCount(); ++column) {
            node->setBackground(column, column == sortColumn_ ? QBrush(kSortColumnColour) : QBrush());
            node->setForeground(column, missing);
        }
    }
}

void TConfigListFrame::HeaderClicked(int Column)
{
    // A second click on the same heading turns the order round; another heading starts ascending.
    descending_ = Column == sortColumn_ ? !descending_ : false;
    sortColumn_ = Column;
    moving_ = true;
    List->sortItems(Column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    moving_ = false;
    PaintSortColumn();
}

void TConfigListFrame::CurrentChanged(QTreeWidgetItem* Current, QTreeWidgetItem* Previous)
{
    if (moving_) return;
    TObject* record = RecordOf(Current);
    // The record is already loaded; loading it again would overwrite an open edit.
    if (record == selected_ && record != nullptr) return;
    bool allowed = true;
    try {
        // Errors are caught here because this runs inside a Qt signal, which exceptions must not
        // pass through.
        allowed = SaveChanges(true);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        // A drafting page stays with its edit after a failed save. Other pages move on, and the
        // failed edit is overwritten by the next record.
        allowed = !DraftNew;
    }
    if (!allowed) {
        moving_ = true;
        // Puts the list back on the node it came from, so that it agrees with the panel; for a
        // draft that is no node.
        List->setCurrentItem(Previous);
        moving_ = false;
        return;
    }
    selected_ = nullptr;
    SetState(esNone);
    if (record == nullptr) return;
    selected_ = record;
    ReloadEdit();
}

void TConfigListFrame::NewClicked()
{
    if (!SaveChanges(true)) return;
    if (DraftNew) {
        // The open edit was settled above, so the list can lose its current node unseen by
        // CurrentChanged, which would otherwise reset the state.
        moving_ = true;
        List->setCurrentItem(nullptr);
        moving_ = false;
        selected_ = nullptr;
        CopyToEdit(nullptr);
        ShowEdit();
        SetState(esNew);
        return;
    }
    // Here the record is stored at once and then edited like any other in the list.
    TObject* record = CreateRecord();
    if (record == nullptr) return;
    AddNode(record);
    Report(record, ccAdded);
}

void TConfigListFrame::DeleteClicked()
{
    // The Delete key gets here even when the button is disabled. A draft has no selected record
    // and is left alone.
    if (state_ == esNone || selected_ == nullptr) return;
    TObject* record = selected_;
    if (MessageDlg(Format(GetLangStr(544), NameOf(record)), TMsgDlgType::mtConfirmation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    Drop(record);
}

void TConfigListFrame::Drop(TObject* Record)
{
    // Reported first, while the record can still be read by the handler; the node then goes before
    // the record it points to.
    Report(Record, ccDeleted);
    RemoveNode(Record);
    DestroyRecord(Record);
}

void TConfigListFrame::SaveClicked() { SaveChanges(false); }

void TConfigListFrame::CancelClicked()
{
    if (state_ == esChanged || state_ == esNew) ReloadEdit();
}

bool TConfigListFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == List && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        ShowingErrors([this] { DeleteClicked(); });
        // The key is used up here, so the list doesn't handle it as well.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
