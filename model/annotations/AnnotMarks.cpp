/*
 * Constructs the three marking items and answers indexed value queries, passing indexes an item
 * does not handle itself to GetBaseVal.
 */
#include "model/annotations/AnnotMarks.h"

namespace orbenta {

TAiDot::TAiDot(TAnnotations* Owner, int32_t X, int32_t Y) : TAnnotItem(Owner)
{
    Bounds = {X, Y, X + 2, Y + 2};
}

void TAiDot::GetVal(int32_t Index, TAnnotValue& Value) { GetBaseVal(Index, Value, "TAiDot", 0); }

// Bounds is not set here, so it does not enclose Centre after construction.
TAiCDot::TAiCDot(TAnnotations* Owner, const std::string& DotText, uint8_t DotType, const TPoint& Centre)
    : TAnnotItem(Owner), DotType(DotType), DotText(DotText), Centre(Centre)
{
}

void TAiCDot::GetVal(int32_t Index, TAnnotValue& Value)
{
    switch (Index) {
    case 7: Value = int32_t(DotType); break;
    case 8: Value = DotText; break;
    case 9: Value = Centre.X; break;
    case 10: Value = Centre.Y; break;
    default: GetBaseVal(Index, Value, "TAiCDot", 7);
    }
}

TAiText::TAiText(TAnnotations* Owner, int32_t X, int32_t Y, const std::string& Caption) : TAnnotItem(Owner)
{
    Text = Caption;
    Bounds.Left = X;
    // Right and Top keep what the base class gave them; Y = 100 puts Bottom at 102.
    Bounds.Bottom = Y + 2;
}

void TAiText::GetVal(int32_t Index, TAnnotValue& Value) { GetBaseVal(Index, Value, "TAiText", 7); }

}  // namespace orbenta
