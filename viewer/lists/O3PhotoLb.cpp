/*
 * Shows photo records as a strip of thumbnails with two caption lines each and lets a single one
 * be dragged out. The model holds the record pointers, each with a cached drawing; the delegate
 * fills that cache at the first paint but builds the caption anew every time; the list box puts
 * index-based calls in front of both. Records come in as raw pointers and are deleted by the list
 * only while OwnsPhotoData is set. A change to how a thumbnail looks shows only after RefreshItem
 * or RefreshAll has dropped its cached drawing. A drag carries references to the record and its
 * list, which DraggedPhoto checks before handing the record out.
 */
#include "viewer/lists/O3PhotoLb.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <deque>
#include <exception>
#include <set>

#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/ui/DibDrawing.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "model/ui/ImageStatusMark.h"

namespace orbenta {

// One set of settings shared by all lists. Changing it repaints nothing, and cached thumbnails
// keep the old background and resampling until RefreshAll is called on each list.
TPhotoListSettings& PhotoListSettings()
{
    static TPhotoListSettings settings;
    return settings;
}

namespace {

// The lists alive, so that a drop can tell whether its source list still exists.
std::set<const TO3PhotoListBox*>& LiveLists()
{
    // Filled by the list box's constructor and emptied by its destructor. The pointers serve for
    // comparison only.
    static std::set<const TO3PhotoListBox*> lists;
    return lists;
}

// The size of the thumbnail DIB; false when there is none or the block is no whole DIB.
bool ThumbnailSize(const TPhotoData& Photo, TDibSize& Size)
{
    if (!Photo.Thumbnail) return false;
    const TLockedDib locked(Photo.Thumbnail);
    if (!locked) return false;
    Size = DibGetSize(locked.Dib());
    // An empty or negative size counts as no thumbnail, so the fitting and drawing code gets only
    // positive sizes.
    return Size.Width > 0 && Size.Height > 0;
}

}  // namespace

// Detail overrides the settings: it always gives the id, date, teeth and time, and leaves out the
// "!" for notes.
TPhotoCaption PhotoCaption(const TPhotoData& Photo, const TPhotoListSettings& Settings, bool Detail, bool HasThumbnail)
{
    TPhotoCaption caption;
    if (Settings.CaptionPhotoId || Detail) caption.Line1Left = Photo.GetDisplayId();
    if (Settings.CaptionCreatedDate || Detail)
        caption.Line1Right = FormatDateTime("ddddd", Photo.CreatedTime, ProgramFormatSettings());
    std::string markers;
    // Notes not shown on line 2 are hinted at on line 1.
    if (Photo.HasNotes() && !Detail && (Settings.CaptionToothPos || !Settings.CaptionNotes)) markers += "!";
    if (Photo.GetFlag(PhotoFlagBatchPrint)) markers += "*";
    if (Photo.GetFlag(PhotoFlagPrintWide)) markers += "<>";
    if (!caption.Line1Right.empty() && !markers.empty()) caption.Line1Right += " ";
    caption.Line1Right += markers;

    const int32_t numbering = PhotoDataSettings().ToothNumberingSystem;
    // Returns before the thumbnail and second-opinion parts, so a detail caption shows neither the
    // missing-thumbnail text nor a finding.
    if (Detail) {
        caption.Line2Left = fdi2external(Photo.ToothCodes, numbering);
        caption.Line2Right = FormatDateTime("tt", Photo.CreatedTime, ProgramFormatSettings());
        return caption;
    }
    // The first case that applies wins. CaptionToothPos takes the line even when the photo has no
    // tooth codes, so the notes then show only as the "!" above.
    if (!HasThumbnail)
        caption.Line2Left = "err: no thumbnail";
    else if (Settings.CaptionToothPos)
        caption.Line2Left = fdi2external(Photo.ToothCodes, numbering);
    else if (Settings.CaptionNotes && Photo.HasNotes())
        caption.Line2Left = Photo.GetNotesFirstLine();
    // One call fills both the label and whether it is struck out; without a second opinion both
    // keep their defaults.
    if (Photo.SecondOpinion) Photo.SecondOpinion->GetFindingLabel(caption.Line2Right, caption.Line2RightStruck);
    return caption;
}

// The records of a list with the thumbnails drawn from them so far.
class TPhotoListModel : public QAbstractListModel {
public:
    // The model never deletes Photo; Take and TakeAll hand the pointers back and the list box
    // decides.
    struct TItem {
        TPhotoData* Photo = nullptr;
        // The thumbnail with the record's display settings applied, at the fitted size; made when
        // the item is first painted.
        QImage Drawn;
        // Kept apart from Drawn because a null Drawn is also a valid outcome: a record without a
        // thumbnail is drawn, with nothing to show.
        bool IsDrawn = false;
    };

    explicit TPhotoListModel(TO3PhotoListBox& List) : QAbstractListModel(&List), list_(List) {}

    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : int(items_.size()); }

    QVariant data(const QModelIndex& Index, int Role) const override
    {
        TPhotoData* photo = Photo(Index.row());
        if (!photo) return {};
        // The display id lets accessibility tools name the item.
        if (Role == Qt::DisplayRole || Role == Qt::AccessibleTextRole) return QString::fromStdString(photo->GetDisplayId());
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& Index) const override
    {
        if (!Index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A drag carries exactly one record, so items can be dragged only in single selection.
        // SetMultiSelect and startDrag keep the same rule.
        if (!list_.MultiSelect()) result |= Qt::ItemIsDragEnabled;
        return result;
    }

    QStringList mimeTypes() const override { return {QString::fromLatin1(TPhotoDragData::MimeType)}; }

    QMimeData* mimeData(const QModelIndexList& Indexes) const override
    {
        // Qt starts no drag when this returns null. Otherwise the new object passes to the caller.
        if (Indexes.size() != 1) return nullptr;
        TPhotoData* photo = Photo(Indexes.front().row());
        return photo ? new TPhotoDragData(*photo, list_) : nullptr;
    }

    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    int Count() const { return int(items_.size()); }
    // Gives null for a row out of range, so CurrentPhoto can pass on the -1 of an empty selection
    // unchecked. Item has no such check and needs a valid row.
    TPhotoData* Photo(int Row) const { return Row >= 0 && Row < Count() ? items_[size_t(Row)].Photo : nullptr; }
    TItem& Item(int Row) { return items_[size_t(Row)]; }

    int Insert(int Row, TPhotoData* Photo)
    {
        // A row out of range appends: with 3 items, both -1 and 9 become row 3. The row really
        // used is returned.
        if (Row < 0 || Row > Count()) Row = Count();
        beginInsertRows({}, Row, Row);
        items_.insert(items_.begin() + Row, TItem{Photo, {}, false});
        endInsertRows();
        return Row;
    }

    // The row before the first item that sorts after Photo: newest first, equal items in the order
    // they came.
    int SortedRow(const TPhotoData& Photo) const
    {
        // Rows without a record are passed over, and when nothing sorts after Photo the result is
        // the end. The place is right only while the rows are already in order, which InsertItem
        // does not ensure.
        const auto place = std::find_if(items_.begin(), items_.end(), [&Photo](const TItem& Item) {
            return Item.Photo && TPhotoData::ComparePhotoDataByTime(Photo, *Item.Photo) < 0;
        });
        return int(place - items_.begin());
    }

    // Takes the item out and returns its record.
    TPhotoData* Take(int Row)
    {
        LogGeneral("Deleting PhotoLB-item", llInfo);
        TPhotoData* photo = items_[size_t(Row)].Photo;
        beginRemoveRows({}, Row, Row);
        items_.erase(items_.begin() + Row);
        endRemoveRows();
        return photo;
    }

    // Takes every item out and returns their records.
    std::vector<TPhotoData*> TakeAll()
    {
        std::vector<TPhotoData*> photos;
        // An empty list causes no reset. For a filled one Qt empties the selection during the
        // reset without emitting selectionChanged, so clearing does not call OnSelectionChange.
        if (items_.empty()) return photos;
        beginResetModel();
        for (const TItem& item : items_) {
            LogGeneral("Deleting PhotoLB-item", llInfo);
            photos.push_back(item.Photo);
        }
        items_.clear();
        endResetModel();
        return photos;
    }

    // Only drops the drawing; the repaint that dataChanged brings makes the delegate build it
    // again from the record.
    void ForgetDrawn(int Row)
    {
        items_[size_t(Row)].IsDrawn = false;
        items_[size_t(Row)].Drawn = QImage();
        const QModelIndex index = this->index(Row);
        emit dataChanged(index, index);
    }

    void ForgetAllDrawn()
    {
        for (TItem& item : items_) {
            item.IsDrawn = false;
            item.Drawn = QImage();
        }
        // An empty list has no first or last index to report.
        if (!items_.empty()) emit dataChanged(index(0), index(Count() - 1));
    }

private:
    TO3PhotoListBox& list_;
    // A strip is filled one record at a time, most often at its start (records read oldest
    // first, shown newest first): a deque takes those without moving the items after them.
    std::deque<TItem> items_;
};

namespace {

// Draws an item: the thumbnail centred at the top on the background colour, the status mark in
// its corner, the caption band at the bottom.
class TPhotoItemDelegate : public QStyledItemDelegate {
public:
    TPhotoItemDelegate(TO3PhotoListBox& List, TPhotoListModel& Model)
        : QStyledItemDelegate(&List), list_(List), model_(Model)
    {
        processor_.SetName("O3PhotoListbox");
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const int textHeight = QFontMetrics(Option.font).height();
        // Two caption lines and 4 pixels: with a text height of 15 that is 34, and a fitted
        // thumbnail 100 high makes the row 134. DrawCaption subtracts the same amount, so change
        // both together.
        int height = 2 * textHeight + 4;
        const TPhotoData* photo = model_.Photo(Index.row());
        TDibSize size;
        if (photo && ThumbnailSize(*photo, size)) height += FittedSize(size).height();
        return {std::max(list_.viewport()->width(), 1), height};
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        TPhotoData* photo = model_.Photo(Index.row());
        if (!photo) return;
        Painter->save();
        const TPhotoListSettings& settings = PhotoListSettings();
        const QRect rect = Option.rect;
        Painter->fillRect(rect, settings.BackgroundColor);
        bool hasThumbnail = false;
        // Thumbnail and caption are caught separately: if the thumbnail throws, the caption is
        // still drawn, with hasThumbnail false and so with the missing-thumbnail text. No standard
        // exception gets out into Qt's painting, and the painter's restore is reached.
        try {
            const QImage& thumbnail = Thumbnail(Index.row());
            hasThumbnail = !thumbnail.isNull();
            if (hasThumbnail)
                Painter->drawImage(rect.left() + (rect.width() - thumbnail.width()) / 2, rect.top(), thumbnail);
            // Drawn after the thumbnail so that it lies on top. QRect includes both corner points,
            // so the mark is 7 by 7 pixels.
            if (photo->ImageStatus != 0)
                DrawImageStatusMark(*Painter, QRect(QPoint(rect.left() + 1, rect.top() + 1), QPoint(rect.left() + 7, rect.top() + 7)),
                                  photo->ImageStatus, false, settings.BackgroundColor);
        } catch (const std::exception& E) {
            LogImage(Format("Exception in TO3PhotoListBox.WMDrawItem.DrawEntire with image %s: %s", photo->GetDisplayId(),
                            E.what()),
                     llError);
        }
        try {
            DrawCaption(*Painter, Option, *photo, hasThumbnail);
        } catch (const std::exception& E) {
            LogImage(Format("Exception in TO3PhotoListBox.WMDrawItem.DrawCaption with image %s: %s", photo->GetDisplayId(),
                            E.what()),
                     llError);
        }
        if (Option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.initFrom(&list_);
            focus.rect = rect;
            list_.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, Painter, &list_);
        }
        Painter->restore();
    }

private:
    // Used for the row height and for the drawing alike, so that the thumbnail fills just the
    // space reserved for it.
    QSize FittedSize(const TDibSize& Size) const
    {
        int32_t width = 0, height = 0;
        FitSizeKeepAspectSquare(Size.Width, Size.Height, list_.ThumbWidth(), width, height);
        return {width, height};
    }

    // The item's thumbnail as drawn with the record's display settings; a null image when the
    // record has none. Drawn once and kept until the list is told to draw it anew.
    const QImage& Thumbnail(int Row) const
    {
        TPhotoListModel::TItem& item = model_.Item(Row);
        if (item.IsDrawn) return item.Drawn;
        item.IsDrawn = true;  // a failure is not retried on every paint
        TDibSize size;
        // Here, or when something below throws, Drawn stays null, and later paints show the
        // missing-thumbnail text until the item is refreshed.
        if (!ThumbnailSize(*item.Photo, size)) return item.Drawn;
        const QSize fitted = FittedSize(size);
        // The processor is shared by all items, so it is cleared on every way out, exceptions
        // included; otherwise it would hold on to one record's thumbnail until the next is drawn.
        // Declared before SetDib to cover that call too.
        struct TClearProcessor {
            TObDibFilterProcessor& Processor;
            ~TClearProcessor() { Processor.ClearAll(); }
        } clear{processor_};
        processor_.SetDib(item.Photo->Thumbnail, false);
        // Settings that cannot be applied do not cost the thumbnail: the error is logged and the
        // processor's current DIB is drawn as it stands.
        try {
            processor_.ApplyImageSettings(*item.Photo, {}, false, false);
        } catch (const std::exception& E) {
            LogImage(Format("Exception in TO3PhotoListBox.WMDrawItem.DrawEntire.ApplyPhotoTrans with image %s: %s",
                            item.Photo->GetDisplayId(), E.what()),
                     llError);
        }
        QImage drawn(fitted, QImage::Format_RGB32);
        drawn.fill(PhotoListSettings().BackgroundColor);
        QPainter canvas(&drawn);
        DrawDibToDc(canvas, processor_.GetCurrentDib().Handle(), 0, 0, fitted.width(), fitted.height(), 0, 0, size.Width,
                    size.Height, PhotoListSettings().UseResampling);
        // The painter must let go of the image before it is moved into the cache.
        canvas.end();
        item.Drawn = std::move(drawn);
        return item.Drawn;
    }

    void DrawCaption(QPainter& Painter, const QStyleOptionViewItem& Option, const TPhotoData& Photo, bool HasThumbnail) const
    {
        const QRect rect = Option.rect;
        const int textHeight = QFontMetrics(Option.font).height();
        // For a row from 0 to 133 and a text height of 15 this is 133 + 1 - 30 - 4 = 100, right
        // below a thumbnail 100 high. The maximum keeps the band inside a row too short for it.
        const int bandTop = std::max(rect.top(), rect.bottom() + 1 - 2 * textHeight - 4);
        const bool selected = Option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = Option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        Painter.fillRect(QRect(QPoint(rect.left(), bandTop), rect.bottomRight()),
                         Option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window));
        Painter.setPen(Option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::WindowText));
        Painter.setFont(Option.font);

        const auto drawLine = [&](int Top, const std::string& Left, const std::string& Right, bool RightStruck) {
            const QRect line(QPoint(rect.left() + 2, Top), QPoint(rect.right() - 4, Top + textHeight - 1));
            constexpr int flags = Qt::AlignTop | Qt::TextSingleLine;
            if (!Left.empty()) Painter.drawText(line, Qt::AlignLeft | flags, QString::fromStdString(Left));
            if (Right.empty()) return;
            // Only the right text may be struck out, so the plain font is set again afterwards;
            // the next line's left text relies on it.
            QFont font = Option.font;
            font.setStrikeOut(RightStruck);
            Painter.setFont(font);
            Painter.drawText(line, Qt::AlignRight | flags, QString::fromStdString(Right));
            Painter.setFont(Option.font);
        };
        // Built at every paint and not cached, so new caption settings need only a repaint.
        const TPhotoCaption caption = PhotoCaption(Photo, PhotoListSettings(), list_.DetailCaptions(), HasThumbnail);
        drawLine(bandTop, caption.Line1Left, caption.Line1Right, false);
        drawLine(bandTop + textHeight, caption.Line2Left, caption.Line2Right, caption.Line2RightStruck);
    }

    TO3PhotoListBox& list_;
    TPhotoListModel& model_;
    // Reused for every item drawn.
    mutable TObDibFilterProcessor processor_;
};

}  // namespace

// Holds references only and keeps neither the record nor the list alive during the drag; a
// receiver should get the record through DraggedPhoto.
TPhotoDragData::TPhotoDragData(TPhotoData& Photo, const TO3PhotoListBox& Source) : photo_(Photo), source_(Source)
{
    // Other programs see only the display id; the record itself never leaves the process.
    setData(QString::fromLatin1(MimeType), QByteArray::fromStdString(Photo.GetDisplayId()));
}

TPhotoData* DraggedPhoto(const QMimeData* Data)
{
    // Data from another program or of another kind is not this class, and the cast gives null.
    const auto* drag = dynamic_cast<const TPhotoDragData*>(Data);
    // The list's address is looked up among the live ones before the list is used, as it may have
    // been deleted during the drag. Find then compares pointers only, so a record deleted
    // meanwhile is not read either.
    if (!drag || !LiveLists().contains(&drag->Source())) return nullptr;
    int index = -1;
    return drag->Source().Find(&drag->Photo(), index) ? &drag->Photo() : nullptr;
}

TO3PhotoListBox::TO3PhotoListBox(QWidget* Parent) : QListView(Parent), model_(new TPhotoListModel(*this))
{
    LiveLists().insert(this);
    // setModel creates the selection model that is connected below; setting another model later
    // would replace it and lose that connection.
    setModel(model_);
    setItemDelegate(new TPhotoItemDelegate(*this, *model_));
    // Row heights follow each thumbnail's shape, so Qt must not take one height for all.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnSelectionChange) OnSelectionChange();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& Index) {
        if (OnOpen && Index.isValid()) OnOpen(Index.row());
    });
}

TO3PhotoListBox::~TO3PhotoListBox()
{
    LiveLists().erase(this);
    // Emptied before Clear so that the host gets no selection call from a list that is going away.
    OnSelectionChange = nullptr;
    Clear();
}

void TO3PhotoListBox::SetDetailCaptions(bool Value)
{
    if (detailCaptions_ == Value) return;
    detailCaptions_ = Value;
    // A repaint is enough: captions are not cached, and both kinds take two lines, so the row
    // heights stay the same.
    viewport()->update();
}

void TO3PhotoListBox::SetThumbWidth(int32_t Value)
{
    if (thumbWidth_ == Value) return;
    thumbWidth_ = Value;
    // The width is built into the cached drawings and the row heights, so both must be made anew.
    RefreshAll();
}

// Affects only later AddItem calls; rows already in the list are not reordered, so set it before
// filling the list.
void TO3PhotoListBox::SetSorted(bool Value) { sorted_ = Value; }

bool TO3PhotoListBox::MultiSelect() const { return selectionMode() != QAbstractItemView::SingleSelection; }

void TO3PhotoListBox::SetMultiSelect(bool Value)
{
    setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setDragEnabled(!Value);
}

int TO3PhotoListBox::AddItem(TPhotoData* Photo)
{
    // A null record cannot be compared and is appended even in a sorted list.
    return model_->Insert(sorted_ && Photo ? model_->SortedRow(*Photo) : model_->Count(), Photo);
}

int TO3PhotoListBox::InsertItem(int Index, TPhotoData* Photo) { return model_->Insert(Index, Photo); }

TPhotoData* TO3PhotoListBox::GetItem(int Index) const { return model_->Photo(Index); }

void TO3PhotoListBox::DeleteItem(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    // Taken out of the model first, so the view no longer has a row for the record when it is
    // deleted.
    TPhotoData* photo = model_->Take(Index);
    if (OwnsPhotoData) delete photo;
}

// Never deletes the record, even with OwnsPhotoData set. It returns nothing, so a caller that
// takes the record over must fetch the pointer beforehand.
void TO3PhotoListBox::RemoveItem(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    model_->Take(Index);
}

// Compares pointers, not contents: a second record of the same image is not found. Index is -1
// when the result is false.
bool TO3PhotoListBox::Find(const TPhotoData* Photo, int& Index) const
{
    for (Index = 0; Index < Count(); ++Index)
        if (model_->Photo(Index) == Photo) return true;
    Index = -1;
    return false;
}

int TO3PhotoListBox::Count() const { return model_->Count(); }

void TO3PhotoListBox::Clear()
{
    // All rows are gone before the first record is deleted, so no paint can reach a deleted one.
    const std::vector<TPhotoData*> photos = model_->TakeAll();
    if (!OwnsPhotoData) return;
    for (TPhotoData* photo : photos) delete photo;
}

// This is the current item, which in multiple selection need not be the only selected one, or
// selected at all; use SelectedPhotos there.
int TO3PhotoListBox::ItemIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TO3PhotoListBox::SetItemIndex(int Index)
{
    if (Index < 0 || Index >= Count()) {
        // Clears the current item along with the selection, so ItemIndex gives -1 afterwards.
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model_->index(Index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

TPhotoData* TO3PhotoListBox::CurrentPhoto() const { return model_->Photo(ItemIndex()); }

std::vector<TPhotoData*> TO3PhotoListBox::SelectedPhotos() const
{
    QModelIndexList indexes = selectionModel()->selectedIndexes();
    // Qt returns the indexes in the order of the selected ranges; callers get the records from top
    // to bottom instead.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    std::vector<TPhotoData*> photos;
    for (const QModelIndex& index : indexes) photos.push_back(model_->Photo(index.row()));
    return photos;
}

void TO3PhotoListBox::RefreshItem(const TPhotoData* Photo)
{
    int index = -1;
    if (!Find(Photo, index)) return;
    model_->ForgetDrawn(index);
    // The changed thumbnail may have another height, so the rows are laid out again as well as
    // repainted.
    scheduleDelayedItemsLayout();
}

void TO3PhotoListBox::RefreshAll()
{
    model_->ForgetAllDrawn();
    scheduleDelayedItemsLayout();
}

// Lists of images are not searched by typing.
void TO3PhotoListBox::keyboardSearch(const QString& /*Search*/) {}

void TO3PhotoListBox::startDrag(Qt::DropActions Actions)
{
    if (MultiSelect()) return;
    try {
        // Returns only when the drag has ended, so an exception thrown while it runs can surface
        // here; it is logged and goes no further.
        QListView::startDrag(Actions);
    } catch (const std::exception& E) {
        LogGeneral(Format("Thumbnail drag ended: %s", E.what()), llInfo);
    }
}

}  // namespace orbenta
