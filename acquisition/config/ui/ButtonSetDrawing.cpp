/*
 * Paints a toolbar's buttons in one line, each as a numbered picture followed by its text.
 * TButtonSetDelegate lets the style draw the cell without text, gets the set for the index from
 * its callback and passes it with the shared ButtonPictures to DrawButtonSet.
 */
#include "acquisition/config/ui/ButtonSetDrawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyle>

#include "acquisition/config/CfgButtonSet.h"
#include "acquisition/config/CfgDeviceCombination.h"

namespace orbenta {

namespace {

// Also the left inset of the text area in paint.
constexpr int kImageGap = 2;
constexpr int kEntryGap = 5;
constexpr int kPictureSize = 16;

QPixmap NumberedPicture(int Number)
{
    QPixmap picture(kPictureSize, kPictureSize);
    // A new pixmap has undefined content, so the corners outside the rounded frame must be
    // cleared.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.setBrush(QColor(0xD8, 0xE4, 0xF0));
    // The half-pixel offset puts the one-pixel outline on pixel centres, which keeps it sharp
    // under antialiasing.
    painter.drawRoundedRect(QRectF(0.5, 0.5, kPictureSize - 1, kPictureSize - 1), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(Number));
    return picture;
}

}  // namespace

// Lays the entries out from left to right and skips buttons without text. With a 16-pixel picture
// and 30-pixel text the first entry takes 16 + 2 + 30 = 48 pixels, and the next starts at 53.
void DrawButtonSet(const TCfgButtonSet& ButtonSet, const std::array<const QPixmap*, 4>& Images, const QRect& Rect,
                   QPainter& Canvas)
{
    int x = Rect.left();
    bool first = true;
    for (int button = 0; button < TCfgButtonSet::kButtons; ++button) {
        const TCfgDeviceCombination* combination = ButtonSet.GetCombination(button);
        const QString text = combination ? QString::fromStdString(combination->GetDisplayText()) : QString();
        if (text.isEmpty()) continue;
        if (!first) x += kEntryGap;
        first = false;
        // Indexed by button and not by drawn entry, so button 3 keeps its own picture when button
        // 2 is empty. A null picture leaves just the text.
        if (const QPixmap* image = Images[static_cast<size_t>(button)]; image != nullptr && !image->isNull()) {
            Canvas.drawPixmap(x, Rect.top() + (Rect.height() - image->height()) / 2, *image);
            x += image->width() + kImageGap;
        }
        const int width = Canvas.fontMetrics().horizontalAdvance(text);
        Canvas.drawText(QRect(x, Rect.top(), width, Rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width;
    }
}

const std::array<const QPixmap*, 4>& ButtonPictures()
{
    // Built on the first call, because a QPixmap needs the running GUI application. The static
    // pointers refer to these static pictures and stay valid.
    static const std::array<QPixmap, 4> pictures = {NumberedPicture(1), NumberedPicture(2), NumberedPicture(3),
                                                    NumberedPicture(4)};
    static const std::array<const QPixmap*, 4> pointers = {&pictures[0], &pictures[1], &pictures[2], &pictures[3]};
    return pointers;
}

TButtonSetDelegate::TButtonSetDelegate(TSetOf SetOf, QObject* Parent) : QStyledItemDelegate(Parent), setOf_(std::move(SetOf)) {}

void TButtonSetDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    // The style then draws only background, selection and focus, and the text does not appear
    // beneath the buttons.
    option.text.clear();
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (style != nullptr) style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
    const TCfgButtonSet* set = setOf_(Index);
    // The view uses the same painter for other cells, so the pen is restored afterwards.
    Painter->save();
    Painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect area = option.rect.adjusted(kImageGap, 0, 0, 0);
    if (set == nullptr || set->IsEmpty())
        Painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("(no buttons)"));
    else
        DrawButtonSet(*set, ButtonPictures(), area, *Painter);
    Painter->restore();
}

}  // namespace orbenta
