#include "acquisition/config/ui/ButtonSetDrawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "acquisition/config/CfgButtonSet.h"
#include "acquisition/config/CfgDeviceCombination.h"

namespace orbenta {

namespace {

constexpr int kImageGap = 2;
constexpr int kEntryGap = 5;

}  // namespace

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
        if (const QPixmap* image = Images[static_cast<size_t>(button)]; image != nullptr && !image->isNull()) {
            Canvas.drawPixmap(x, Rect.top() + (Rect.height() - image->height()) / 2, *image);
            x += image->width() + kImageGap;
        }
        const int width = Canvas.fontMetrics().horizontalAdvance(text);
        Canvas.drawText(QRect(x, Rect.top(), width, Rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width;
    }
}

}  // namespace orbenta
