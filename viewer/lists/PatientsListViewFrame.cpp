/*
 * Shows one clinic's patients in a tree view that reads its rows in windows, with sorting by
 * column, search by typing and a status menu. Connect fetches the database interfaces and must
 * come before LoadPatients, which fills model_ and focuses a row; scrolling then reads further
 * windows at either end. Changes of the current row pass through OnCurrentChanged, which updates
 * focusedPatientId_, the panels and the search text and then tells the owner. Keys and right
 * clicks are caught by eventFilter before the tree sees them. Reloads and sorting use
 * focusedPatientId_ to find the same patient again.
 */
#include "viewer/lists/PatientsListViewFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/PatientStatusMark.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

const QColor kSortColumnColor(0xE6, 0xF0, 0xF0);

// The pop-up menu's items: a status value and the name the menu shows for it; the box of a value
// is the patient status mark's.
struct TStatusLook {
    int32_t Value;
    // Number of a language text; it is looked up with GetLangStr at the time of use, so the table
    // itself holds no translated text.
    int32_t MenuText;
};

// The order is that of the menu and of StatusValues. The first entry also stands in for unknown
// values, so it has to stay in front.
const std::vector<TStatusLook>& StatusLooks()
{
    static const std::vector<TStatusLook> looks{
        {-999, 1221}, {300, 1223}, {350, 1444}, {400, 1225}, {500, 1224}, {600, 1222}, {700, 1504},
    };
    return looks;
}

// Matches exactly: 350 finds its own entry, while 450 is not in the table and gets the first one,
// -999.
const TStatusLook& LookOf(int32_t Value)
{
    for (const TStatusLook& look : StatusLooks())
        if (look.Value == Value) return look;
    return StatusLooks().front();
}

// Paints the status box in column 0 and the sort column's background.
class TPatientRowDelegate : public QStyledItemDelegate {
public:
    // The frame is the QObject parent because setItemDelegate does not take ownership.
    TPatientRowDelegate(TPatientsListViewFrame& Frame) : QStyledItemDelegate(&Frame), frame_(Frame) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // Filled before the text is painted over it; selected rows are left out so that their
        // selection colour stays visible.
        if (PatientColumnTag(Index.column()) == frame_.SortKey() && !(Option.state & QStyle::State_Selected))
            Painter->fillRect(Option.rect, kSortColumnColor);
        // An error row has no status box, so its column 0 is painted as ordinary text.
        if (Index.column() != 0 || frame_.Model().IsErrorRow(Index.row())) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        DrawStatusIndexBox(*Painter, Option.rect, Index.data(Qt::UserRole).toInt());
    }

private:
    TPatientsListViewFrame& frame_;
};

}  // namespace

// Built once from StatusLooks, so the two lists cannot drift apart.
const std::vector<int32_t>& TPatientsListViewFrame::StatusValues()
{
    static const std::vector<int32_t> values = [] {
        std::vector<int32_t> v;
        for (const TStatusLook& look : StatusLooks()) v.push_back(look.Value);
        return v;
    }();
    return values;
}

std::string TPatientsListViewFrame::StatusText(int32_t StatusIndex) { return GetLangStr(LookOf(StatusIndex).MenuText); }

TPatientsListViewFrame::TPatientsListViewFrame(QWidget* Parent)
    : QWidget(Parent), tree_(new QTreeView(this)), countPanel_(new QLabel), photoDbPanel_(new QLabel),
      statusMenu_(new QMenu(this)), countTimer_(new QTimer(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    countPanel_->setFixedWidth(200);
    photoDbPanel_->setFixedWidth(100);
    bar->addWidget(countPanel_);
    bar->addWidget(photoDbPanel_);
    layout->addWidget(bar);

    tree_->setRootIsDecorated(false);
    tree_->setUniformRowHeights(true);  // the view then asks only for the rows it shows
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // setModel also creates the selection model, so the connection to currentChanged below has to
    // come after it.
    tree_->setModel(&model_);
    tree_->setItemDelegate(new TPatientRowDelegate(*this));
    // Two filters are needed: key presses arrive at the tree itself, mouse presses at its
    // viewport.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    tree_->header()->setSectionsClickable(true);
    tree_->header()->setSortIndicatorShown(false);
    // The last column starts at width 0; LoadPatients widens it to 100 when a row calls for it.
    const int widths[] = {35, 85, 233, 123, 90, 120, 76, 0};
    for (int column = 0; column < 8; ++column) tree_->setColumnWidth(column, widths[column]);
    // Hidden until LoadPatients shows it; FetchAtEnd reads nothing before that.
    tree_->hide();

    // The next window is read when the view reaches the last row read.
    connect(tree_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FetchAtEnd(); });
    // A list reopened at a found row reads the rows before it as the user scrolls up to them
    // (after the scroll bar took its new value).
    connect(tree_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { QMetaObject::invokeMethod(this, [this] { FetchAtStart(); }, Qt::QueuedConnection); });
    connect(tree_->header(), &QHeaderView::sectionClicked, this,
            [this](int Column) { SetSortKey(PatientColumnTag(Column)); });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnCurrentChanged(); });
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
        if (const QModelIndex current = tree_->currentIndex(); current.isValid())
            if (OnOpenPatient) OnOpenPatient(clinicId_, current.row());
    });

    // OnCurrentChanged restarts this timer, so running through the list with an arrow key counts
    // images just for the row where the user rests for 200 ms.
    countTimer_->setSingleShot(true);
    countTimer_->setInterval(200);
    connect(countTimer_, &QTimer::timeout, this, [this] { ShowImageCount(); });

    auto* group = new QActionGroup(statusMenu_);
    for (const TStatusLook& look : StatusLooks()) {
        QAction* action = statusMenu_->addAction(QString::fromStdString(GetLangStr(look.MenuText)));
        action->setCheckable(true);
        action->setData(look.Value);
        group->addAction(action);
        // triggered, unlike toggled, is not sent by setChecked, so ticking the present status
        // before the menu opens writes nothing to the database.
        connect(action, &QAction::triggered, this, [this, value = look.Value] { ChooseStatus(value); });
    }
}

TPatientsListViewFrame::~TPatientsListViewFrame()
{
    // The tree goes first, while the frame is whole: its dying scroll bar and selection must not
    // reach a frame that is half destroyed.
    tree_->removeEventFilter(this);
    tree_->viewport()->removeEventFilter(this);
    disconnect(tree_->verticalScrollBar(), nullptr, this, nullptr);
    disconnect(tree_->selectionModel(), nullptr, this, nullptr);
    disconnect(tree_->header(), nullptr, this, nullptr);
    disconnect(tree_, nullptr, this, nullptr);
    // Deleting a child also takes it off the parent's list, so QWidget does not delete it again.
    // Left to QWidget, the tree would outlive model_, which is destroyed earlier as a member.
    delete tree_;
}

// Drops the old list and takes the interfaces of the new database, but loads nothing. A column is
// visible when its tag shares a bit with ColumnMask: with 478, tag 32 gives 0 and is hidden.
void TPatientsListViewFrame::Connect(TDbConnection& Database, int32_t ColumnMask, bool StatusEditable)
{
    Clear();
    columnMask_ = ColumnMask;
    statusEditable_ = StatusEditable;
    for (int column = 0; column < 8; ++column)
        tree_->setColumnHidden(column, (PatientColumnTag(column) & ColumnMask) == 0);
    properties_ = Database.GetInterface<IObDbProperties>();
    read_ = Database.GetInterface<IO3DbReadConnection>();
    selectList_ = Database.GetInterface<IO3DbSelectPatientListConnection>();
    readAdvanced_ = Database.GetInterface<IO3DbReadAdvancedConnection>();
    update_ = Database.GetInterface<IO3DbUpdateConnection>();
    hasExtPatID_ = properties_ && properties_->HasExtPatID();
}

void TPatientsListViewFrame::Clear()
{
    // A pending count would otherwise fire after its patient has left the list.
    countTimer_->stop();
    model_.Clear();
    countPanel_->clear();
    photoDbPanel_->clear();
    clinicId_ = 0;
    // LoadPatients keeps this ID to find the patient again; Clear forgets it, so a new connection
    // starts without a selection.
    focusedPatientId_.clear();
    searchText_.clear();
    tree_->hide();
    tree_->header()->setSortIndicatorShown(false);
}

// Fills the list for a clinic and focuses PatientID or, when that is empty, the patient focused so
// far; if neither is found, the first row is taken. With selectList_ the database sorts and the
// rows come in windows; with read_ alone they are all read and sorted here; with neither the list
// stays empty. A SortKey of 0 means pcPatientID.
void TPatientsListViewFrame::LoadPatients(int32_t ClinicID, const std::string& PatientID, int32_t SortKey)
{
    // Copied first, since the argument may be focusedPatientId_ itself and the focus changes
    // below.
    const std::string select = !PatientID.empty() ? PatientID : focusedPatientId_;
    const int32_t oldKey = model_.SortKey();
    countTimer_->stop();
    model_.Clear();
    clinicId_ = ClinicID;
    searchText_.clear();
    const int32_t key = SortKey == 0 ? pcPatientID : SortKey;
    IntfPtr<IObDbDataSet> rows;
    bool serverSorted = false;
    TPatientListModel::TKeyedSelect keyed;
    if (selectList_) {
        rows = selectList_->SelectPatientListEx(ClinicID, key, true);
        serverSorted = true;
        // Captured by value because the model keeps this function and calls it after LoadPatients
        // has returned, to read rows below or above a given key.
        keyed = [select = selectList_, ClinicID, key](const TPatientListKey& Key, bool Below) {
            return select->SelectPatientListFrom(ClinicID, key, Key, Below);
        };
    } else if (read_) {
        rows = read_->SelectPatientList(ClinicID);
    }
    model_.Open(rows, hasExtPatID_, serverSorted, key, std::move(keyed));
    UpdateSortColumnLook(oldKey);
    // Has to precede FetchAtEnd, which does nothing for an invisible tree.
    tree_->show();
    if (!rows) return;
    if (!serverSorted) {
        // A list sorted here needs all its rows first.
        model_.FetchUntil(INT32_MAX);
        model_.SortLocal(key);
    } else {
        // Reads just enough to have row 0, which is the first window.
        model_.FetchUntil(0);
    }
    int row = select.empty() ? -1 : model_.RowOfPatient(select);
    // The patient may lie beyond the first window. The stored record supplies the sort values with
    // which Locate can go to that place without reading everything before it. A list sorted here
    // is complete already, so a miss there is final.
    if (row < 0 && !select.empty() && serverSorted && read_) {
        TDbPatient stored;
        if (read_->SelectPatient(ClinicID, select, stored, true)) {
            TPatientInfo info;
            info.Fill(stored);
            row = model_.Locate(select, &info);
        }
    }
    if (row < 0 && model_.LoadedRows() > 0) row = 0;
    // Can be decided only now, because the answer comes from the rows read.
    tree_->setColumnWidth(7, model_.SomePhotoDb() ? 100 : 0);
    if (tree_->focusPolicy() != Qt::NoFocus) tree_->setFocus();
    if (row >= 0) FocusRow(row, false);
    // One window may be too short to fill the view, and with no scroll range the user could not
    // trigger the next read.
    FetchAtEnd();
}

// Reads on while the view stands at its end. If 40 rows fit and a window brought 25, the maximum
// stays 0 and equals the value, so a second window follows; with 50 rows the maximum rises above 0
// and the loop ends. Each pass must add rows or reach AtEnd, or the loop would not stop.
void TPatientsListViewFrame::FetchAtEnd()
{
    QScrollBar* bar = tree_->verticalScrollBar();
    // A hidden view has no scroll range yet: it would read every window.
    while (tree_->isVisible() && !model_.AtEnd() && bar->value() == bar->maximum()) {
        model_.FetchWindow();
        tree_->doItemsLayout();  // the scroll range follows the new rows now
    }
}

void TPatientsListViewFrame::FetchAtStart()
{
    QScrollBar* bar = tree_->verticalScrollBar();
    if (!tree_->isVisible() || model_.AtStart() || bar->value() != bar->minimum()) return;
    // New rows in front push the old ones down. If row 0 was on top and 50 rows were added, the
    // same patient is now row 50, so the view is scrolled there and does not jump.
    const int top = tree_->indexAt(QPoint(0, 0)).row();
    const int added = model_.FetchWindowBefore();
    tree_->doItemsLayout();
    if (added > 0 && top >= 0) tree_->scrollTo(model_.index(top + added, 1), QAbstractItemView::PositionAtTop);
}

void TPatientsListViewFrame::Reload(int32_t SortKey)
{
    LoadPatients(clinicId_, focusedPatientId_, SortKey);
}

// A list sorted by the database is queried again, since only part of it may be in memory; a list
// sorted here is rearranged in place. Either way the focused patient stays focused. Choosing the
// present key again does nothing.
void TPatientsListViewFrame::SetSortKey(int32_t Key)
{
    if (Key == model_.SortKey()) return;
    if (model_.ServerSorted() && clinicId_ != 0) {
        Reload(Key);
        return;
    }
    const int32_t oldKey = model_.SortKey();
    // Copied before sorting, because focusedPatientId_ follows the current row.
    const std::string focused = focusedPatientId_;
    model_.SortLocal(Key);
    UpdateSortColumnLook(oldKey);
    if (const int row = model_.RowOfPatient(focused); row >= 0) FocusRow(row, false);
}

// Called after the model has its new key, with the former one as OldKey. Search text typed for
// another sort column is dropped. Cells and header are separate widgets, so both are repainted.
void TPatientsListViewFrame::UpdateSortColumnLook(int32_t OldKey)
{
    // The model gives the sort column's caption in bold; the delegate paints its background.
    if (OldKey != model_.SortKey()) searchText_.clear();
    tree_->viewport()->update();
    tree_->header()->viewport()->update();
}

const TPatientInfo* TPatientsListViewFrame::AddPatient(const TDbPatient& Patient)
{
    const int row = model_.Append(Patient);
    FocusRow(row, false);
    return model_.Info(row);
}

// Removes the row from the list; the database is the caller's task. The row that moves up gets the
// focus: after deleting row 2 of 5 it is row 2 again, after deleting the last one, row 4, it is
// row 3. An emptied list gives -1 and no focus.
void TPatientsListViewFrame::DeleteFocused()
{
    const int row = tree_->currentIndex().row();
    if (!model_.Info(row)) return;
    model_.RemovePatientRow(row);
    const int next = row < model_.LoadedRows() ? row : row - 1;
    if (next >= 0) FocusRow(next, false);
}

void TPatientsListViewFrame::RefreshFocused()
{
    tree_->viewport()->update();
}

void TPatientsListViewFrame::RefillFocused(const TDbPatient& Patient)
{
    const int row = tree_->currentIndex().row();
    model_.RefillRow(row, Patient);
    // An edit can change the ID while the current row stays the same, so no currentChanged signal
    // would update it.
    if (const TPatientInfo* info = model_.Info(row)) focusedPatientId_ = info->PatientID;
}

const TPatientInfo* TPatientsListViewFrame::GetFocusedInfo() const
{
    const QModelIndex current = tree_->currentIndex();
    return current.isValid() ? model_.Info(current.row()) : nullptr;
}

// Makes a row current and visible. setCurrentIndex calls OnCurrentChanged before it returns, and
// that clears the search text unless moving_ is set; a jump made by the search itself therefore
// passes KeepSearch.
void TPatientsListViewFrame::FocusRow(int Row, bool KeepSearch)
{
    const std::string search = searchText_;
    moving_ = KeepSearch;
    const QModelIndex index = model_.index(Row, 1);
    tree_->scrollTo(index);
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    moving_ = false;
    if (KeepSearch) searchText_ = search;
}

void TPatientsListViewFrame::OnCurrentChanged()
{
    if (!moving_) SetSearchText({});
    const TPatientInfo* info = GetFocusedInfo();
    focusedPatientId_ = info ? info->PatientID : std::string();
    photoDbPanel_->setText(info && model_.SomePhotoDb()
                               ? QString::fromStdString(GetLangStr(144) + ": " + std::to_string(info->PhotoDb))
                               : QString());
    // Starting a running timer begins the 200 ms anew.
    if (readAdvanced_ && info)
        countTimer_->start();
    else
        countPanel_->clear();
    // Comes last, so the owner already finds the new patient and panel text.
    if (OnSelectionChange) OnSelectionChange();
}

void TPatientsListViewFrame::ShowImageCount()
{
    const TPatientInfo* info = GetFocusedInfo();
    // Tested again because the focus may have changed since the timer was started.
    if (!info || !readAdvanced_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int32_t count = readAdvanced_->PatientImageCount(clinicId_, info->PatientID);
    QApplication::restoreOverrideCursor();
    countPanel_->setText(QString("%1 images").arg(count));
}

void TPatientsListViewFrame::SetSearchText(const std::string& Text)
{
    if (Text == searchText_) return;
    searchText_ = Text;
    model_.SetSearchCaption(Text);
}

// Returns true when the key is used up and false when the tree should handle it too. Printable
// characters extend the search text, Left and Right change the sort column, and other keys are
// offered to OnListKey.
bool TPatientsListViewFrame::HandleKey(QKeyEvent& Key)
{
    const int column = PatientColumnOfTag(model_.SortKey());
    if (Key.key() == Qt::Key_Left || Key.key() == Qt::Key_Right) {
        // The neighbouring visible column becomes the sort column.
        const int next = column + (Key.key() == Qt::Key_Left ? -1 : 1);
        // A hidden neighbour is not skipped: the sort column then stays. The key is used up in any
        // case, so the tree does not scroll sideways.
        if (column >= 0 && next >= 0 && next < 8 && !tree_->isColumnHidden(next)) SetSortKey(PatientColumnTag(next));
        return true;
    }
    if (!model_.AtStart()) {
        // Moving up from the first row read, or home, first reads the rows before it.
        const bool up = Key.key() == Qt::Key_Up || Key.key() == Qt::Key_PageUp;
        if (Key.key() == Qt::Key_Home)
            while (!model_.AtStart()) model_.FetchWindowBefore();
        else if (up && tree_->currentIndex().row() <= 0)
            model_.FetchWindowBefore();
    }
    std::string text = searchText_;
    if (Key.key() == Qt::Key_Backspace) {
        if (text.empty()) return false;
        // Drop the last character (whole UTF-8 sequence).
        QString q = QString::fromStdString(text);
        q.chop(1);
        text = q.toStdString();
    } else if (const QString typed = Key.text(); !typed.isEmpty() && typed.at(0).unicode() > 31 &&
                                                  typed.at(0).unicode() != 127 && !(Key.modifiers() & Qt::ControlModifier)) {
        // With no search begun, a space is a command for the owner; later it is a character, so a
        // text such as "van d" can be typed.
        if (typed == " " && text.empty()) {
            if (const QModelIndex current = tree_->currentIndex(); current.isValid())
                if (OnListKey) OnListKey(clinicId_, Key.modifiers(), Key.key(), current.row());
            return true;
        }
        text += typed.toStdString();
    } else {
        // Delete (127), Enter (13), arrows and Ctrl combinations end here. During a search the
        // owner hears of them only with Ctrl held, so Delete does not reach it while text is being
        // typed.
        const QModelIndex current = tree_->currentIndex();
        if (current.isValid() && (searchText_.empty() || (Key.modifiers() & Qt::ControlModifier)))
            if (OnListKey) OnListKey(clinicId_, Key.modifiers(), Key.key(), current.row());
        return false;
    }
    SetSearchText(text);
    if (text.empty()) return true;
    // Without a match the row stays and the typed text remains, so Backspace can correct it.
    if (const int row = model_.Find(text); row >= 0) FocusRow(row, true);
    return true;
}

// Works on the row noted at the right click, because popup returns at once and the choice comes
// later. The stored record is read first, so that writing it back changes just the status; the
// list row follows after the write.
void TPatientsListViewFrame::ChooseStatus(int32_t Value)
{
    const TPatientInfo* info = model_.Info(statusMenuRow_);
    if (!info || !update_ || !read_) return;
    TDbPatient patient;
    read_->SelectPatient(clinicId_, info->PatientID, patient, false);
    patient.Data().SetStatusIndex(Value);
    update_->UpdatePatient(patient, 2, true);
    model_.SetStatus(statusMenuRow_, Value);
    tree_->setFocus();
}

bool TPatientsListViewFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == tree_ && Event->type() == QEvent::KeyPress)
        return HandleKey(static_cast<QKeyEvent&>(*Event)) || QWidget::eventFilter(Watched, Event);
    if (Watched == tree_->viewport() && Event->type() == QEvent::MouseButtonPress) {
        auto& mouse = static_cast<QMouseEvent&>(*Event);
        if (mouse.button() == Qt::RightButton) {
            const QModelIndex hit = tree_->indexAt(mouse.position().toPoint());
            statusMenuRow_ = model_.Info(hit.row()) ? hit.row() : -1;
            // The press is kept from the tree below, so the row has to be focused here.
            if (statusMenuRow_ >= 0) FocusRow(statusMenuRow_, false);
            if (statusMenuRow_ >= 0 && hit.column() == 0 && statusEditable_) {
                // An unknown status is mapped to the first entry, so one menu item is always
                // ticked.
                const int32_t status = LookOf(model_.Info(statusMenuRow_)->StatusIndex).Value;
                for (QAction* action : statusMenu_->actions()) action->setChecked(action->data().toInt() == status);
                statusMenu_->popup(mouse.globalPosition().toPoint());
            }
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
