/*
 * Shows CT recordings with the newest on top, two lines of text per row. The widget's own items
 * are empty: the recordings lie in recordings_, where an index equals the row, and the delegate
 * fetches them by row when it paints. Add, Delete and Clear therefore have to change both lists
 * together. A row can be dragged out, carrying the folder name of its recording.
 */
#include "acquisition/ct/CtViewListbox.h"

#include <QApplication>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

#include "acquisition/ct/CtRecordings.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// Cuts down to whole megabytes: 1572864 bytes give 1, and 500000 give 0. Only a size of exactly 0
// gives an empty text.
std::string CtSizeText(int32_t Bytes)
{
    if (Bytes == 0) return {};
    // The unsigned cast keeps sizes from 2 GB up readable: they arrive as negative numbers, and
    // -2147483648 becomes 2048.
    const uint32_t megabytes = static_cast<uint32_t>(Bytes) >> 20;
    return FormatFloat("###,##0MB", megabytes, LocaleNumberSeparators());
}

TCtViewItemTexts CtViewItemTexts(ICtRecording& Recording)
{
    const TDateTime when = Recording.GetDateTime();
    return {Recording.GetDescription(), CtSizeText(Recording.GetSize()), when != 0 ? FormatDateTime("c", when) : ""};
}

// Reads the texts from the recording at each painting, so a changed recording needs only a repaint
// and no update of its item.
class TO3CtViewListbox::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TO3CtViewListbox& List) : QStyledItemDelegate(&List), list_(List) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        // The background and the selection are drawn first, as they would cover the text.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, Painter, widget);
        const IntfPtr<ICtRecording> recording = list_.GetItem(Index.row());
        if (!recording) return;
        const TCtViewItemTexts texts = CtViewItemTexts(*recording);
        // The painter is shared with the other rows, so its pen and font are put back at the end.
        Painter->save();
        Painter->setPen(option.palette.color(QPalette::Normal, (option.state & QStyle::State_Selected) != 0
                                                                  ? QPalette::HighlightedText
                                                                  : QPalette::Text));
        const QRect rect = option.rect;
        QFont bold = option.font;
        bold.setBold(true);
        const int lineHeight = QFontMetrics(option.font).height();
        const QRect line1(rect.left() + 2, rect.top() + 1, rect.width() - 4, lineHeight);
        const QRect line2 = line1.translated(0, lineHeight);
        Painter->setFont(bold);
        Painter->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(texts.Description));
        Painter->setFont(option.font);
        if (!texts.Size.empty())
            Painter->drawText(line1, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(texts.Size));
        Painter->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(texts.DateTime));
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override
    {
        // Two lines and one pixel above and below. With a line height of 16 the row is 34 high:
        // the first line starts at 1, the second at 17 and ends at 33.
        return {Option.rect.width(), 2 * QFontMetrics(Option.font).height() + 2};
    }

private:
    TO3CtViewListbox& list_;
};

TO3CtViewListbox::TO3CtViewListbox(QWidget* Parent) : QListWidget(Parent)
{
    setItemDelegate(new TDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The height depends on the font alone, so the view need not ask for it row by row.
    setUniformItemSizes(true);
    // The drag starts once the mouse has moved by the system's distance; nothing is dropped here.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // After a move Qt would take the dragged row out of the widget, and recordings_ would no
    // longer match the rows.
    setDefaultDropAction(Qt::CopyAction);
}

// Goes behind entries of the same time: with times 5, 3, 3 a new 3 gets row 3 and a 4 gets row 1.
// Recordings without a date end up at the bottom.
int32_t TO3CtViewListbox::Add(const IntfPtr<ICtRecording>& Recording)
{
    const TDateTime when = Recording->GetDateTime();
    size_t row = 0;
    while (row < recordings_.size() && recordings_[row]->GetDateTime() >= when) ++row;
    // The recording comes first, so the new row already has one when the view asks for it.
    recordings_.insert(recordings_.begin() + static_cast<std::ptrdiff_t>(row), Recording);
    insertItem(static_cast<int>(row), new QListWidgetItem);
    return static_cast<int32_t>(row);
}

IntfPtr<ICtRecording> TO3CtViewListbox::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= static_cast<int32_t>(recordings_.size())) return {};
    return recordings_[static_cast<size_t>(Index)];
}

// The row stays where it is even if the new recording has another date. An index outside the list
// throws.
void TO3CtViewListbox::SetItem(int32_t Index, const IntfPtr<ICtRecording>& Recording)
{
    recordings_.at(static_cast<size_t>(Index)) = Recording;
    RepaintItem(Index);
}

// Matches the object itself, not its contents, searching from the bottom.
int32_t TO3CtViewListbox::GetItemIndexByRecording(const ICtRecording* Recording) const
{
    for (auto row = static_cast<int32_t>(recordings_.size()) - 1; row >= 0; --row)
        if (recordings_[static_cast<size_t>(row)].get() == Recording) return row;
    return -1;
}

int32_t TO3CtViewListbox::GetItemIndexByRecordingID(const ICtDriver* Driver, const std::string& FolderName) const
{
    for (auto row = static_cast<int32_t>(recordings_.size()) - 1; row >= 0; --row) {
        ICtRecording& recording = *recordings_[static_cast<size_t>(row)];
        // Both parts are needed, as two drivers may use the same folder name.
        if (DriverOf(recording).get() == Driver && recording.GetFolderName() == FolderName) return row;
    }
    return -1;
}

void TO3CtViewListbox::Delete(int32_t Index)
{
    if (Index < 0 || Index >= static_cast<int32_t>(recordings_.size())) return;
    // takeItem hands the item over to the caller, who has to delete it. The recording is erased
    // afterwards, so the row has one until it is gone.
    delete takeItem(Index);
    recordings_.erase(recordings_.begin() + Index);
}

void TO3CtViewListbox::Clear()
{
    clear();
    recordings_.clear();
}

void TO3CtViewListbox::RepaintItem(int32_t Index)
{
    if (QListWidgetItem* it = item(Index)) viewport()->update(visualItemRect(it));
}

// Selection is single, so the first item is the dragged one. With nullptr no drag starts. The data
// holds the folder name but not the driver.
QMimeData* TO3CtViewListbox::mimeData(const QList<QListWidgetItem*>& Items) const
{
    if (Items.isEmpty()) return nullptr;
    const IntfPtr<ICtRecording> recording = GetItem(row(Items.first()));
    if (!recording) return nullptr;
    auto* data = new QMimeData;
    data->setData(CtRecordingMimeType, QByteArray::fromStdString(recording->GetFolderName()));
    return data;
}

}  // namespace orbenta
