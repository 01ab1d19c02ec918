/*
 * Keeps the two end points of line-like items in step with Bounds, which carries them through
 * loading and saving. Bounds can otherwise be a larger area, as for the tomography line, so
 * BeforeSave swaps the end points in and AfterSave puts the area back.
 */
#include "model/annotations/AnnotLines.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

TAiTwoPointItem::TAiTwoPointItem(TAnnotations* Owner, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
    : TAnnotItem(Owner), P1{X1, Y1}, P2{X2, Y2}
{
    Bounds = {X1, Y1, X2, Y2};
}

// The corners are taken without sorting, so a line from (10, 50) to (40, 20) keeps its direction.
void TAiTwoPointItem::AfterLoad()
{
    P1 = {Bounds.Left, Bounds.Top};
    P2 = {Bounds.Right, Bounds.Bottom};
}

void TAiTwoPointItem::BeforeSave()
{
    // There is one saved copy, so each BeforeSave needs its AfterSave before the next one.
    SavedBounds = Bounds;
    Bounds = {P1.X, P1.Y, P2.X, P2.Y};
}

void TAiTwoPointItem::AfterSave() { Bounds = SavedBounds; }

void TAiLine::GetVal(int32_t Index, TAnnotValue& Value)
{
    switch (Index) {
    case 7: Value = GetCalibratedLength(); break;
    case 8: Value = Label; break;
    default: GetBaseVal(Index, Value, "TAiLine", 7);
    }
}

void TAiArrow::GetVal(int32_t Index, TAnnotValue& Value)
{
    if (Index == 7)
        Value = GetCalibratedLength();
    else
        GetBaseVal(Index, Value, "TAiArrow", 7);
}

void TAiLineDens::GetVal(int32_t Index, TAnnotValue& Value) { GetBaseVal(Index, Value, "TAiLineDens", 7); }

// ---- tomography line ----

TAiPctTomoLine::TAiPctTomoLine(TAnnotations* Owner, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
    : TAiTwoPointItem(Owner, X1, Y1, X2, Y2)
{
    UpdateBounds();
}

void TAiPctTomoLine::AfterLoad()
{
    // The end points must be read from Bounds before UpdateBounds widens it.
    TAiTwoPointItem::AfterLoad();
    UpdateBounds();
}

void TAiPctTomoLine::GetVal(int32_t Index, TAnnotValue& Value) { GetBaseVal(Index, Value, "TAiPctTomoLine", 7); }

TTomoRef* TAiPctTomoLine::GetMarkedSlice(int32_t Index)
{
    if (Index < 0 || size_t(Index) >= MarkedSlices.size())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return MarkedSlices[size_t(Index)].get();
}

void TAiPctTomoLine::UpdateBounds()
{
    if (!Owner) return;
    // Half the width of the widest tick label; the viewer measures it on its canvas.
    const int32_t w = 20;
    // With SliderLen 10 the margin is 70, so a line from (100, 100) to (200, 150) gets the bounds
    // (10, 30, 290, 220).
    const int32_t m = 4 * Settings().SliderLen + 30;
    Bounds = {std::min(P1.X, P2.X) - w - m, std::min(P1.Y, P2.Y) - m, std::max(P1.X, P2.X) + w + m,
              std::max(P1.Y, P2.Y) + m};
}

std::string FormatQuarterValue(int32_t M)
{
    static const char* const letters[] = {"a", "b", "c", "d"};
    // M counts quarters, so 7 gives "1d". The remainder of a negative M can be negative; adding 4
    // keeps the letter index within 0 to 3.
    return Format("%d%s", M / 4, letters[((M % 4) + 4) % 4]);
}

}  // namespace orbenta
