#include "model/ui/PatientStatusMark.h"

#include <QApplication>
#include <QPalette>
#include <QRect>

#include "foundation/lang/HvxLang.h"
#include "model/ui/ImageStatusMark.h"

namespace orbenta {

namespace {

struct TStatusIndexMark {
    int32_t Status;
    int32_t ItemIndex;
    QColor Color;
    int32_t Text;
};

const TStatusIndexMark* PatientMarkOf(int32_t Status)
{
    static const TStatusIndexMark marks[] = {
        {300, 1, QColor(0, 255, 0), 1219},   {350, 2, QColor(255, 255, 0), 1445}, {400, 3, QColor(0, 255, 255), 1220},
        {500, 4, QColor(255, 192, 0), 1218}, {600, 5, QColor(255, 0, 0), 1217},   {700, 6, QColor(255, 0, 185), 1505},
    };
    for (const TStatusIndexMark& mark : marks)
        if (mark.Status == Status) return &mark;
    return nullptr;
}

}  // namespace

bool StatusIndexToItemIndex(int32_t Status, int32_t& ItemIndex)
{
    const TStatusIndexMark* mark = PatientMarkOf(Status);
    ItemIndex = mark ? mark->ItemIndex : 0;
    return mark != nullptr;
}

QColor GetStatusIndexColor(int32_t Status)
{
    const TStatusIndexMark* mark = PatientMarkOf(Status);
    return mark ? mark->Color : QApplication::palette().color(QPalette::Button);
}

std::string GetStatusIndexText(int32_t Status)
{
    const TStatusIndexMark* mark = PatientMarkOf(Status);
    return mark ? GetLangStr(mark->Text) : std::string();
}

void DrawStatusIndexBox(QPainter& Canvas, const QRect& Rect, int32_t Status)
{
    DrawStatusBox(Canvas, Rect, GetStatusIndexColor(Status), GetStatusIndexText(Status), 2);
}

}  // namespace orbenta
