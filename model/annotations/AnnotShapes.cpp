/*
 * Places the ruler in two steps: UpdateHalf turns length and angle into a pixel offset, and
 * UpdateEnds applies it to both sides of the centre.
 */
#include "model/annotations/AnnotShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

TAiRuler::TAiRuler(TAnnotations* Owner, int32_t X, int32_t Y, double LengthMm, double AngleDeg)
    : TAnnotItem(Owner), Centre{X, Y}, LengthMm(LengthMm), AngleDeg(AngleDeg)
{
}

void TAiRuler::UpdateHalf()
{
    double sx, sy;
    GetPixelSizes(sx, sy);
    const double alpha = AngleDeg * std::numbers::pi / 180;
    // Half the length in micrometres is LengthMm * 500, so 10 mm at 0 degrees with sy = 100 gives
    // (0, 50). UpdateEnds reads this offset and must run afterwards.
    Half = {std::sin(alpha) * LengthMm * 500 / sx, std::cos(alpha) * LengthMm * 500 / sy};
}

void TAiRuler::UpdateEnds()
{
    EndA = {int32_t(Round(Centre.X + Half.X)), int32_t(Round(Centre.Y + Half.Y))};
    EndB = {int32_t(Round(Centre.X - Half.X)), int32_t(Round(Centre.Y - Half.Y))};
    Bounds = {std::min(EndA.X, EndB.X), std::min(EndA.Y, EndB.Y), std::max(EndA.X, EndB.X), std::max(EndA.Y, EndB.Y)};
}

void TAiRuler::GetVal(int32_t Index, TAnnotValue& Value)
{
    switch (Index) {
    case 7: Value = Centre.X; break;
    case 8: Value = Centre.Y; break;
    case 9: Value = LengthMm; break;
    case 10: Value = AngleDeg; break;
    default: GetBaseVal(Index, Value, "TAiRuler", 7);
    }
}

}  // namespace orbenta
