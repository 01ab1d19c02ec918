/*
 * Lists a clinic's 2D images, reading the base records at once and the thumbnails on demand.
 * LoadImages fills items_, ApplyFilter picks the rows for shown_, and painting a row without a
 * picture queues it. ProcessQueue then fetches patients and thumbnails for queued rows still in
 * view, on the GUI thread. When the pictures take too much memory, a second thread releases those
 * out of view, and a later paint queues them again. Row states, thumbnails, byte total and visible
 * range are shared under the queue lock; that thread must be stopped before shown_ or items_
 * change.
 */
#include "viewer/lists/ClinicImagesListView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/ui/DibDrawing.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

namespace {

// The row selected last, in any list of this process, and its clinic.
struct TRememberedSelection {
    int32_t ClinicID = 0;
    // Both ids are kept unpadded, so a row's ids must be unpadded before they are compared with
    // them. An empty ImageID means that nothing is remembered.
    std::string PatientID;
    std::string ImageID;
};
TRememberedSelection& Remembered()
{
    // Shared by all frames and not locked: it is used on the GUI thread, and the unload thread
    // stays away from it.
    static TRememberedSelection selection;
    return selection;
}

// Joins both ids, as the rows are told apart by patient and image together. Unpadding lets records
// match whose ids differ only in their padding.
std::string ItemKey(const std::string& PatientID, const std::string& ImageID)
{
    return UnpadIdKey(PatientID) + "-" + UnpadIdKey(ImageID);
}

}  // namespace

// The shown rows as a flat two-column model; the cells are painted by the frame.
class TClinicImagesModel : public QAbstractTableModel {
public:
    explicit TClinicImagesModel(std::vector<TSearchItem*>& Rows, QObject* Parent)
        : QAbstractTableModel(Parent), rows_(Rows)
    {
    }
    int rowCount(const QModelIndex& Parent) const override
    {
        // A tree view also asks for the children of each row; the answer 0 keeps the list flat.
        return Parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
        return Q(GetLangStr(Section == 0 ? 14 : 259));
    }
    // Each change of the shown rows has to go through here. The view drops its indexes and its
    // selection on the reset; rows changed outside of it would leave the view with row numbers
    // that no longer fit.
    void Reset(const std::function<void()>& Change)
    {
        beginResetModel();
        Change();
        endResetModel();
    }

private:
    // Refers to the frame's own list, so the model sees a change at once and the frame must empty
    // it with Reset before it goes.
    std::vector<TSearchItem*>& rows_;
};

namespace {

class TClinicImagesDelegate : public QStyledItemDelegate {
public:
    explicit TClinicImagesDelegate(TClinicImagesListViewFrame& Frame) : QStyledItemDelegate(&Frame), frame_(Frame) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        if (Index.column() == 0)
            frame_.PaintThumbnailCell(*Painter, Option, Index.row());
        else
            frame_.PaintInfoCell(*Painter, Option, Index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        // The widths repeat those set for the columns in the frame's constructor.
        return {Index.column() == 0 ? 133 : 609, TClinicImagesListViewFrame::RowHeight};
    }

private:
    TClinicImagesListViewFrame& frame_;
};

}  // namespace

TClinicImagesListViewFrame::TClinicImagesListViewFrame(QWidget* Parent) : QWidget(Parent)
{
    model_ = new TClinicImagesModel(shown_, this);
    pages_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    tree_ = new QTreeView(pages_);
    tree_->setObjectName("ImageList");
    tree_->setModel(model_);
    tree_->setItemDelegate(new TClinicImagesDelegate(*this));
    tree_->setRootIsDecorated(false);
    // Lets the view measure one row for all, which keeps long lists quick; it holds because
    // sizeHint gives each row the same height.
    tree_->setUniformRowHeights(true);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree_->header()->setStretchLastSection(true);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    tree_->setColumnWidth(0, 133);
    tree_->setColumnWidth(1, 609);
    // The viewport's size decides which rows are in view, so its resize events are watched.
    tree_->viewport()->installEventFilter(this);
    pages_->addWidget(tree_);

    infoPanel_ = new QWidget(pages_);
    infoPanel_->setObjectName("InfoPanel");
    animation_ = new QProgressBar(infoPanel_);
    animation_->setRange(0, 0);  // a moving bar while loading
    animation_->setTextVisible(false);
    progressLabel_ = new QLabel(infoPanel_);
    progressLabel_->setObjectName("ProgressLabel");
    progressLabel_->setTextFormat(Qt::PlainText);
    progressLabel_->setAlignment(Qt::AlignCenter);
    abortLabel_ = new QLabel(Q(GetLangStr(1371)), infoPanel_);
    abortLabel_->setObjectName("AbortLabel");
    abortLabel_->setTextFormat(Qt::PlainText);
    abortLabel_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no signal for a click, so eventFilter watches for the mouse button instead.
    abortLabel_->installEventFilter(this);
    pages_->addWidget(infoPanel_);

    queueTimer_ = new QTimer(this);
    // Rows painted within these 200 ms are gathered into one pass.
    queueTimer_->setInterval(200);
    queueTimer_->setSingleShot(true);
    connect(queueTimer_, &QTimer::timeout, this, [this] { ProcessQueue(); });
    connect(tree_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { NoteRowsInView(); });
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
        if (OnDblClick) OnDblClick();
    });
    // Only a selected row counts: the view also moves its current row by itself (on focus, on a reset).
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { RememberSelection(); });
}

TClinicImagesListViewFrame::~TClinicImagesListViewFrame()
{
    // Set first, so that ProcessQueue does nothing from here on. The unload thread is ended next,
    // because it reads the lists that are emptied below.
    destroying_ = true;
    StopPasses();
    // The list's children die after this object: their last signals must not reach it.
    disconnect(tree_->verticalScrollBar(), nullptr, this, nullptr);
    disconnect(tree_->selectionModel(), nullptr, this, nullptr);
    disconnect(tree_, nullptr, this, nullptr);
    tree_->viewport()->removeEventFilter(this);
    abortLabel_->removeEventFilter(this);
    // The order follows the pointers: shown_ points into items_, and the items point into
    // patients_.
    model_->Reset([this] { shown_.clear(); });
    items_.clear();
    patients_.clear();
}

int32_t TClinicImagesListViewFrame::ShownCount() const { return static_cast<int32_t>(shown_.size()); }

TSearchItem* TClinicImagesListViewFrame::ShownItem(int Row) const
{
    // A row outside the list, also -1, gives null, which the painters take as nothing to draw.
    return Row >= 0 && Row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(Row)] : nullptr;
}

int64_t TClinicImagesListViewFrame::LoadedBytes()
{
    // The unload thread lowers the total while it runs.
    TLoadQueueLock lock(queue_);
    return loadedBytes_;
}

const TSearchItem* TClinicImagesListViewFrame::GetSelectedItem() const
{
    const QModelIndexList rows = tree_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : ShownItem(rows.front().row());
}

void TClinicImagesListViewFrame::RequestAbort()
{
    // Sets just a flag, which LoadImages checks before each row. The click itself arrives through
    // processEvents there, so it can take about 800 ms to be noticed. Without a running load the
    // request is dropped.
    if (busy_) abortRequested_ = true;
}

void TClinicImagesListViewFrame::ShowProgress(const std::string& Text)
{
    progressLabel_->setText(Q(Text));
    // The label's width changes with its text, so it is centred anew.
    LayoutInfoPanel();
}

// Returns when the unload thread has ended, after which the lists may be changed. It must not be
// called with the queue lock held: the thread takes that lock for each row, and the join would
// wait for ever.
void TClinicImagesListViewFrame::StopPasses()
{
    queueTimer_->stop();
    if (unload_) {
        unload_->Thread.request_stop();
        if (unload_->Thread.joinable()) unload_->Thread.join();
        unload_.reset();
    }
}

void TClinicImagesListViewFrame::ClearItems()
{
    model_->Reset([this] { shown_.clear(); });
    {
        TLoadQueueLock lock(queue_);
        // The states of the emptied queue need no reset here, since the items themselves are
        // destroyed below.
        while (lock->Pop() != nullptr) {
        }
        loadedBytes_ = 0;
    }
    items_.clear();
    patients_.clear();
}

void TClinicImagesListViewFrame::LoadImages(TDbConnection& Database, int32_t ClinicID, const TImageListFilter& Filter,
                                            TDateTime From, TDateTime To)
{
    // The processEvents calls below can deliver another request while the rows are still being
    // read. It is dropped, as it would clear the items under the running loop.
    if (busy_) return;
    busy_ = true;
    abortRequested_ = false;
    lastLoadComplete_ = false;
    pages_->setCurrentWidget(infoPanel_);
    clinicId_ = ClinicID;
    from_ = From;
    to_ = To;
    // Must come before ClearItems, because the unload thread walks over shown_ and its items.
    StopPasses();
    ClearItems();
    // The remembered row holds for one clinic only; a load for the same clinic selects it again.
    if (Remembered().ClinicID != ClinicID) Remembered() = {};
    // Runs on every way out, also when the database throws, so that the frame cannot stay busy and
    // the user gets back from the progress panel to the list.
    struct TBusyEnd {
        TClinicImagesListViewFrame& Frame;
        ~TBusyEnd()
        {
            Frame.busy_ = false;
            Frame.pages_->setCurrentWidget(Frame.tree_);
        }
    } busyEnd{*this};

    ShowProgress(GetLangStrDots(1015));
    // Kept in a member, because the later passes for patients and thumbnails query through it as
    // well.
    find_ = Database.GetInterface<IO3DbFindImages>();
    if (!find_) throw Exception("Search images interface not implemented");

    QElapsedTimer clock;
    clock.start();
    TDbSelectFilters filters;
    filters.Add(std::make_unique<TCreatedDateTimeFilter>(From, To));
    IntfPtr<IObDbDataSet> rows;
    // Only the base records are read here; the thumbnails would make the first read far larger.
    find_->FindImages2D(rmBaseRecord, ClinicID, &filters, rows);
    const int32_t count = rows ? rows->GetRecordCount() : 0;
    LogDatabase(Format("Row count: %d", count), llInfo);
    // Lets the progress panel appear before the reading starts.
    QCoreApplication::processEvents();

    QElapsedTimer progress;
    progress.start();
    TDbImage2D record(GlobalLangManager.get());
    while (rows && !rows->Eof() && !abortRequested_) {
        rows->ReadCurrent(record);
        auto item = std::make_unique<TSearchItem>();
        item->PatientID = record.GetPatientId();
        item->ImageID = record.GetImageId();
        item->VNumber = record.GetVNumber();
        item->CreatedTime = record.GetCreatedTime();
        item->ToothCodes = record.PhotoData().ToothCodes;
        item->PocketIndex = record.PhotoData().PocketIndex;
        item->Notes = record.PhotoData().Notes;
        items_.push_back(std::move(item));
        if (progress.elapsed() >= 800) {
            progress.restart();
            const int32_t read = static_cast<int32_t>(items_.size());
            // Without a usable row count there is no percentage, and the number of rows read is
            // shown instead.
            if (count > 0) {
                // 250 of 1000 rows give 25 %. The product is formed in 64 bits because 30 million
                // rows times 100 would exceed 32 bits.
                ShowProgress(Format("%d %%", static_cast<int32_t>(int64_t{read} * 100 / count)));
                LogDatabase(Format("%d / %d", read, count), llTrace);
            } else {
                ShowProgress(Format(GetLangStr(298), read));
            }
            QCoreApplication::processEvents();
        }
        rows->Next();
    }
    rows = nullptr;
    LogDatabase(Format("Images loaded in %f sec", clock.elapsed() / 1000.0), llInfo);
    ShowProgress("Images loaded...");
    // An aborted load leaves an empty list, not a part that could be taken for the whole result.
    if (abortRequested_) items_.clear();
    lastLoadComplete_ = !abortRequested_;
    busy_ = false;
    ApplyFilter(Filter);
}

void TClinicImagesListViewFrame::FilterLoaded(const TImageListFilter& Filter)
{
    if (busy_) return;
    ApplyFilter(Filter);
}

void TClinicImagesListViewFrame::ApplyFilter(const TImageListFilter& Filter)
{
    // Ends the unload thread before shown_ is replaced.
    StopPasses();
    {
        // Rows taken out of the queue go back to lsNotLoaded. One left as lsQueued would never be
        // pushed again, since painting pushes only unloaded and released rows.
        TLoadQueueLock lock(queue_);
        while (TSearchItem* queued = lock->Pop()) queued->State = lsNotLoaded;
    }
    pages_->setCurrentWidget(infoPanel_);
    ShowProgress("Filtering images...");
    int selected = -1;
    std::vector<TSearchItem*> passing;
    QElapsedTimer progress;
    progress.start();
    const TRememberedSelection& remembered = Remembered();
    for (size_t i = 0; i < items_.size(); ++i) {
        TSearchItem& item = *items_[i];
        // Node is the item's row in shown_, or -1 when it is filtered out. If only the second and
        // fourth item pass, they get 0 and 1. RunLoadPass uses it to tell whether the item is in
        // view.
        item.Node = -1;
        if (PassesImageListFilter(item, Filter)) {
            item.Node = static_cast<int32_t>(passing.size());
            if (remembered.ClinicID == clinicId_ && !remembered.ImageID.empty() &&
                UnpadIdKey(item.PatientID) == remembered.PatientID && UnpadIdKey(item.ImageID) == remembered.ImageID)
                selected = item.Node;
            passing.push_back(&item);
        }
        if (progress.elapsed() >= 1000) {
            progress.restart();
            ShowProgress(Format("%d/%d images filtered", static_cast<int32_t>(i + 1),
                                static_cast<int32_t>(items_.size())));
        }
    }
    // A copy, because remembered is a reference to the very value that the signals of the next
    // steps may overwrite.
    const TRememberedSelection keep = remembered;
    model_->Reset([&] { shown_ = std::move(passing); });
    if (selected >= 0) {
        tree_->selectionModel()->setCurrentIndex(model_->index(selected, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree_->scrollTo(model_->index(selected, 0));
    }
    Remembered() = keep;  // a reset may move the current row before the selection is made again
    pages_->setCurrentWidget(tree_);
    // The range of the former rows no longer fits, and the scroll bar need not move to report a
    // new one.
    NoteRowsInView();
    // Queued, so that OnLoaded runs after LoadImages has returned and busy_ is cleared. The
    // handler can then start another load or filter. With this frame as the context, the call is
    // dropped if the frame dies first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnLoaded) OnLoaded();
        },
        Qt::QueuedConnection);
}

void TClinicImagesListViewFrame::RememberSelection()
{
    if (busy_) return;
    // Losing the selection stores nothing, so a row hidden by one filter is selected again when a
    // later filter shows it.
    if (const TSearchItem* item = GetSelectedItem())
        Remembered() = {clinicId_, UnpadIdKey(item->PatientID), UnpadIdKey(item->ImageID)};
}

// ---- painting ----

void TClinicImagesListViewFrame::PaintThumbnailCell(QPainter& Painter, const QStyleOptionViewItem& Option, int Row)
{
    TSearchItem* item = ShownItem(Row);
    if (item == nullptr) return;
    const QRect cell = Option.rect;
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(cell, 5, 5);  // corners of 10 by 10
    Painter.fillPath(frame, Qt::black);
    Painter.restore();

    // The decisions are gathered under the lock and carried out after it is released.
    bool postProcess = false;
    bool startTimer = false;
    bool drawn = false;
    bool loaded = false;
    {
        TLoadQueueLock lock(queue_);
        if (item->State == lsNotLoaded || item->State == lsReleased) {
            // The first row in an empty queue posts a pass at once; further rows start the timer.
            // When one paint queues ten rows, the posted pass runs after that paint and finds all
            // ten, and ProcessQueue stops the timer.
            if (lock->Push(*item)) {
                if (lock->Count() == 1)
                    postProcess = true;
                else
                    startTimer = true;
            }
        } else if (item->State == lsQueued) {
            // The row still waits for its pass, so make sure that one is coming.
            startTimer = true;
        }
        // Converted and drawn under the lock, because the unload thread could otherwise free the
        // handle in the middle of it.
        if (item->Thumbnail != nullptr) {
            const QRect inner = cell.adjusted(2, 2, -2, -2);
            const QImage picture = DibHandleToBitmap(item->Thumbnail);
            if (!picture.isNull() && inner.width() > 0 && inner.height() > 0) {
                // Fits the picture into the cell without distortion and centres it: 200 by 100 in
                // a space of 120 by 100 becomes 120 by 60, 20 below the top.
                const QSize size = picture.size().scaled(inner.size(), Qt::KeepAspectRatio);
                const QRect target(inner.left() + (inner.width() - size.width()) / 2,
                                   inner.top() + (inner.height() - size.height()) / 2, size.width(), size.height());
                Painter.save();
                Painter.setRenderHint(QPainter::SmoothPixmapTransform);
                Painter.drawImage(target, picture);
                Painter.restore();
                drawn = true;
            }
        }
        loaded = item->State == lsLoaded;
    }
    // A row that is lsLoaded but has no picture stays black; the waiting text would promise one
    // that does not come.
    if (!drawn && !loaded) {
        Painter.save();
        Painter.setPen(Qt::white);
        Painter.drawText(cell, Qt::AlignCenter, Q(GetLangStrDots(1282)));
        Painter.restore();
    }
    // Queued, as the pass queries the database and must not run within a paint event. The timer is
    // left alone while it runs: restarting it with every paint would put its end off again and
    // again.
    if (postProcess)
        QMetaObject::invokeMethod(this, [this] { ProcessQueue(); }, Qt::QueuedConnection);
    else if (startTimer && !queueTimer_->isActive())
        queueTimer_->start();
}

void TClinicImagesListViewFrame::PaintInfoCell(QPainter& Painter, const QStyleOptionViewItem& Option, int Row)
{
    const TSearchItem* item = ShownItem(Row);
    if (item == nullptr) return;
    const bool selected = (Option.state & QStyle::State_Selected) != 0;
    if (selected) Painter.fillRect(Option.rect, Option.palette.highlight());
    Painter.save();
    Painter.setPen(selected ? Option.palette.highlightedText().color() : Option.palette.windowText().color());
    const QFontMetrics metrics(Painter.font());
    const int lineHeight = metrics.height();
    const int labelRight = Option.rect.left() + Option.rect.width() / 3;

    // The row's own id stands until the patient record is there, and it stays if that record has
    // no PatientLink.
    std::string patientId = UnpadIdKey(item->PatientID);
    std::string caption;
    std::string birth;
    // Null until a load pass has found the patient; name and birth date are empty until then.
    // Patient is set and read on the GUI thread, so no lock is needed.
    if (item->Patient != nullptr) {
        if (!item->Patient->PatientLink.empty()) patientId = item->Patient->PatientLink;
        FormatPatientCaptionByRights(UnpadIdKey(item->PatientID), item->Patient->FirstName, item->Patient->LastName,
                                     caption, 0);
        if (item->Patient->BirthDate != 0)
            birth = FormatDateTime(ProgramFormatSettings().ShortDateFormat, item->Patient->BirthDate,
                                   ProgramFormatSettings());
    }
    // The numbers select the label texts. The loop below counts to 5 and must change together with
    // this list.
    const std::pair<int32_t, std::string> lines[] = {
        {336, item->CreatedTime != 0 ? FormatDateTime("c", item->CreatedTime, ProgramFormatSettings()) : ""},
        {385, item->DisplayId()},
        {161, patientId},
        {10, caption},
        {250, birth},
    };
    for (int k = 0; k < 5; ++k) {
        // With a line height of 16 the lines begin 2, 18, 34, 50 and 66 below the top of the cell.
        const int top = Option.rect.top() + 2 + k * lineHeight;
        const QRect labelRect(Option.rect.left(), top, labelRight - Option.rect.left(), lineHeight);
        Painter.drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter, Q(GetLangStrColon(lines[k].first)));
        const QRect valueRect(labelRight + 4, top, Option.rect.right() - labelRight - 4, lineHeight);
        Painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, Q(lines[k].second));
    }
    Painter.restore();
}

// ---- queue processing and the passes ----

void TClinicImagesListViewFrame::ProcessQueue()
{
    queueTimer_->stop();
    // A posted call can arrive from processEvents while LoadImages is filling the items. It may be
    // ignored, since ApplyFilter empties the queue at the end and paints the rows anew.
    if (destroying_ || busy_) return;
    {
        auto cursor = AutoCursor(crAppStart);
        // Called from the event loop: a storage error is shown, not thrown on.
        RunStep([this] { RunLoadPass(); });
    }
    // Shows the new pictures, and queues again those rows that were dropped as out of view but
    // have come back since.
    tree_->viewport()->update();
    // A finished thread still has to be joined before its pass is destroyed; as it is at its end,
    // this hardly waits.
    if (unload_ && unload_->Finished) {
        unload_->Thread.join();
        unload_.reset();
    }
    // A pass starts at UnloadStartBytes and ends at UnloadTargetBytes, and there is never more
    // than one.
    if (!unload_ && LoadedBytes() >= UnloadStartBytes) {
        LogGeneral("Start unload thread", llInfo);
        StartUnloadPass();
    }
}

bool TClinicImagesListViewFrame::RowInView(int Row) const
{
    const QModelIndex index = model_->index(Row, 0);
    return index.isValid() && tree_->visualRect(index).intersects(tree_->viewport()->rect());
}

// Empties the queue, keeps the rows still in view and loads for them first the missing patients,
// then the thumbnails. The database is read without the lock.
void TClinicImagesListViewFrame::RunLoadPass()
{
    std::vector<TSearchItem*> kept;
    std::vector<TSearchItem*> waiting;
    auto patientFilter = std::make_unique<TPatientsSelectFilter>();
    {
        TLoadQueueLock lock(queue_);
        while (TSearchItem* item = lock->Pop()) {
            if (item->Node < 0 || !RowInView(item->Node)) {
                // Scrolled away before its turn: a later paint queues it again.
                item->State = lsNotLoaded;
                continue;
            }
            kept.push_back(item);
        }
    }
    for (TSearchItem* item : kept) {
        if (item->Patient != nullptr) continue;
        const std::string id = UnpadIdKey(item->PatientID);
        // A patient read by an earlier pass is taken from the cache and not queried again.
        if (auto cached = patients_.find(id); cached != patients_.end()) {
            item->Patient = cached->second.get();
            continue;
        }
        // Every row without a patient waits, but each id goes into the filter once: three images
        // of one patient make three waiting rows and one id.
        waiting.push_back(item);
        if (!patientFilter->Contains(id)) patientFilter->AddPatientID(id);
    }
    try {
        if (!waiting.empty()) LoadPatients(waiting, std::move(patientFilter));
        if (!kept.empty()) LoadThumbnails(kept);
    } catch (...) {
        // The rows of a failed pass show no picture rather than asking the database again with
        // every paint; a new search reads them again.
        TLoadQueueLock lock(queue_);
        for (TSearchItem* item : kept)
            if (item->State == lsTaken) item->State = lsLoaded;
        throw;
    }
}

void TClinicImagesListViewFrame::LoadPatients(const std::vector<TSearchItem*>& Waiting,
                                              std::unique_ptr<TPatientsSelectFilter> Filter)
{
    IntfPtr<IObDbDataSet> rows;
    find_->FindPatients(clinicId_, std::move(Filter), rows);
    LogDatabase("Start loading patient records", llTrace);
    int32_t count = 0;
    TDbPatient patient;
    for (; rows && !rows->Eof(); rows->Next()) {
        rows->ReadCurrent(patient);
        const TPatientData& data = patient.Data();
        const std::string id = UnpadIdKey(data.PatientID);
        auto info = std::make_unique<TImageListViewPatInfo>(
            TImageListViewPatInfo{data.PatientSrcID, data.FirstName, data.LastName, data.BirthDate});
        // Taken before the move. The object stays where it is on the heap, so the rows' pointers
        // remain valid while the map grows.
        const TImageListViewPatInfo* kept = info.get();
        // A second record with the same id frees the first one; the loop below then moves the
        // waiting rows to the new one.
        patients_[id] = std::move(info);
        for (TSearchItem* item : Waiting)
            if (UnpadIdKey(item->PatientID) == id) item->Patient = kept;
        ++count;
    }
    LogDatabase(Format("Done loading %d patient records", count), llTrace);
}

void TClinicImagesListViewFrame::LoadThumbnails(const std::vector<TSearchItem*>& Kept)
{
    std::map<std::string, TSearchItem*> byKey;
    // The query goes by creation time, from the earliest to the latest of the wanted rows. Images
    // in between that nobody asked for come along and are skipped by the key.
    TDateTime earliest = Kept.front()->CreatedTime;
    TDateTime latest = earliest;
    for (TSearchItem* item : Kept) {
        byKey[ItemKey(item->PatientID, item->ImageID)] = item;
        earliest = std::min(earliest, item->CreatedTime);
        latest = std::max(latest, item->CreatedTime);
    }
    TDbSelectFilters filters;
    // TDateTime counts in days, so this adds one minute and takes the range a little past the
    // latest image.
    filters.Add(std::make_unique<TCreatedDateTimeFilter>(earliest, latest + 1.0 / (24 * 60)));
    IntfPtr<IObDbDataSet> rows;
    find_->FindImages2D(rmBaseRecord | rmSmallThumbnail, clinicId_, &filters, rows);
    {
        LogDatabase(Format("Start loading image records between %s and %s", FormatDateTime("c", earliest),
                           FormatDateTime("c", latest)),
                    llTrace);
        int32_t count = 0;
        TDbImage2D record(GlobalLangManager.get());
        // Ends as soon as each wanted row is found, even if the range holds more records.
        for (; rows && !rows->Eof() && !byKey.empty(); rows->Next()) {
            rows->ReadCurrent(record);
            ++count;
            const auto found = byKey.find(ItemKey(record.GetPatientId(), record.GetImageId()));
            if (found == byKey.end()) continue;
            TSearchItem* item = found->second;
            const TDbImageBlob thumbnail = record.GetThumbnail();
            // The record gives up the bitmap, so the handle must end up either with the item or in
            // GlobalFree below.
            if (thumbnail.Handle != nullptr) record.ForgetBitmap(DbBlobThumbnail);
            // Locked for each record, so the lock is not held while the next one is read from the
            // database.
            TLoadQueueLock lock(queue_);
            if (item->State != lsLoaded && thumbnail.Handle != nullptr) {
                item->ReleaseThumbnail();
                item->Thumbnail = thumbnail.Handle;
                // The size is noted with the item and added to the total that decides when an
                // unload pass starts.
                item->ThumbnailSize = static_cast<int64_t>(GlobalSize(thumbnail.Handle));
                loadedBytes_ += item->ThumbnailSize;
            } else if (thumbnail.Handle != nullptr) {
                GlobalFree(thumbnail.Handle);
            }
            // Set also without a thumbnail, so that later paints do not ask for it again.
            item->State = lsLoaded;
            byKey.erase(found);
        }
        LogDatabase(Format("Done loading %d image records", count), llTrace);
    }
    // Rows gone from the database meanwhile show no picture rather than waiting for ever.
    TLoadQueueLock lock(queue_);
    for (auto& [key, item] : byKey) item->State = lsLoaded;
}

void TClinicImagesListViewFrame::NoteRowsInView()
{
    // First 0 and last -1 make an empty range: with no row in view, the unload pass spares none.
    int first = 0;
    int last = -1;
    const QRect view = tree_->viewport()->rect();
    const QModelIndex top = tree_->indexAt(view.topLeft());
    if (top.isValid()) {
        first = top.row();
        const QModelIndex bottom = tree_->indexAt(QPoint(0, view.bottom()));
        // Below the last row there is no index. With three rows in a view that has room for five,
        // the range is 0 to 2.
        last = bottom.isValid() ? bottom.row() : ShownCount() - 1;
    }
    // The unload thread may not ask the widgets itself, so the range is handed over through these
    // two fields.
    TLoadQueueLock lock(queue_);
    firstRowInView_ = first;
    lastRowInView_ = last;
}

void TClinicImagesListViewFrame::StartUnloadPass()
{
    NoteRowsInView();
    unload_ = std::make_unique<TUnloadPass>();
    TUnloadPass& pass = *unload_;
    // The thread refers to this frame and to the pass, so unload_ may be reset only after a join,
    // as StopPasses and ProcessQueue do.
    pass.Thread = std::jthread([this, &pass](std::stop_token Stop) { Unload(Stop, *this, pass); });
}

void TClinicImagesListViewFrame::Unload(std::stop_token Stop, TClinicImagesListViewFrame& Frame, TUnloadPass& Pass)
{
    // The rows stay as they are while the pass runs (filtering and loading stop it first); which
    // rows are in view is read under the lock, as the GUI thread publishes it.
    const std::vector<TSearchItem*>& rows = Frame.shown_;
    for (size_t row = 0; row < rows.size() && !Stop.stop_requested(); ++row) {
        // Taken anew for each row, so that painting waits for one release at most and not for the
        // whole pass.
        TLoadQueueLock lock(Frame.queue_);
        if (Frame.loadedBytes_ <= UnloadTargetBytes) break;
        TSearchItem& item = *rows[row];
        const int r = static_cast<int>(row);
        // Rows in view keep their pictures; releasing them would make the next paint load them at
        // once.
        if (item.State != lsLoaded || item.Thumbnail == nullptr ||
            (r >= Frame.firstRowInView_ && r <= Frame.lastRowInView_))
            continue;
        Frame.loadedBytes_ -= item.ReleaseThumbnail();
        // Tells the next paint of this row to queue it again.
        item.State = lsReleased;
    }
    Pass.Finished = true;
    // Widgets belong to the GUI thread, so the repaint is posted to it.
    QMetaObject::invokeMethod(Frame.tree_->viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

// ---- layout and input ----

void TClinicImagesListViewFrame::LayoutInfoPanel()
{
    const QRect area = infoPanel_->rect();
    const int centreY = area.height() / 2;
    abortLabel_->adjustSize();
    // Placed first, because the progress label takes its height from this label. Both are sized to
    // their texts before they are centred.
    abortLabel_->move((area.width() - abortLabel_->width()) / 2, centreY + 65);
    progressLabel_->adjustSize();
    progressLabel_->move((area.width() - progressLabel_->width()) / 2, abortLabel_->y() - 62);
    animation_->setGeometry((area.width() - 200) / 2, centreY - 10, 200, 20);
}

void TClinicImagesListViewFrame::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    LayoutInfoPanel();
    NoteRowsInView();
}

bool TClinicImagesListViewFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == abortLabel_ && Event->type() == QEvent::MouseButtonRelease) {
        RequestAbort();
        // The click is used up here; other events go on to their widgets.
        return true;
    }
    // The viewport can change without the frame, for instance when a scroll bar appears.
    if (Watched == tree_->viewport() && Event->type() == QEvent::Resize) NoteRowsInView();
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
