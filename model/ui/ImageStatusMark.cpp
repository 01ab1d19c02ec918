/*
 * One table links each known status to both its colour and its language text number, so the two
 * lookups agree on which statuses exist. Drawing a mark resolves the colour and, if wanted, the
 * text first, then hands both to the general box painter, which knows nothing of statuses.
 */
#include "model/ui/ImageStatusMark.h"

#include <QPainter>
#include <QRect>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

namespace {

struct TStatusMark {
    int32_t Status;
    QColor Color;
    int32_t Text;
};

// Matches exactly: 300 finds its row, while 0 or 350 gives null, which the callers turn into the
// background colour or an empty text.
const TStatusMark* MarkOf(int32_t Status)
{
    static const TStatusMark marks[] = {
        {100, QColor(0x00, 0xFF, 0x00), 1219}, {200, QColor(0x00, 0xFF, 0xFF), 1220},
        {300, QColor(0xFF, 0xFF, 0x00), 1445}, {400, QColor(0xFF, 0x80, 0x00), 1218},
        {500, QColor(0xFF, 0x00, 0x00), 1217}, {600, QColor(0xFF, 0x00, 0xB9), 1505},
    };
    for (const TStatusMark& mark : marks)
        if (mark.Status == Status) return &mark;
    return nullptr;
}

}  // namespace

QColor ImageStatusColor(int32_t Status, const QColor& Background)
{
    const TStatusMark* mark = MarkOf(Status);
    return mark ? mark->Color : Background;
}

std::string ImageStatusAbbreviation(int32_t Status)
{
    const TStatusMark* mark = MarkOf(Status);
    return mark ? GetLangStr(mark->Text) : std::string();
}

void DrawStatusBox(QPainter& Canvas, const QRect& Rect, const QColor& Color, const std::string& Text, int TextTop)
{
    Canvas.fillRect(Rect, Color);
    if (Text.empty()) return;
    Canvas.save();
    Canvas.setPen(Qt::black);
    // Only the left and top edges move inwards; the right and bottom edges stay those of Rect.
    Canvas.drawText(Rect.adjusted(2, TextTop, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromStdString(Text));
    Canvas.restore();
}

void DrawImageStatusMark(QPainter& Canvas, const QRect& Rect, int32_t Status, bool WithText, const QColor& Background)
{
    DrawStatusBox(Canvas, Rect, ImageStatusColor(Status, Background),
                  WithText ? ImageStatusAbbreviation(Status) : std::string(), 0);
}

}  // namespace orbenta
