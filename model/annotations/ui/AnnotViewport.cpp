/*
 * Converts points between annotation coordinates and window coordinates for a view that only zooms
 * and shifts.
 */
#include "model/annotations/ui/AnnotViewport.h"

#include <cmath>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

TPoint TAnnotViewport::AnnotToScreen(const TPoint& P) const
{
    const TDPoint s = AnnotToScreenF({double(P.X), double(P.Y)});
    return {int32_t(Round(s.X)), int32_t(Round(s.Y))};
}

TPoint TAnnotScaleViewport::ScreenToAnnot(const TPoint& P) const
{
    // Floor, unlike a cast, keeps points left of the image outside it: with Zoom 2 and Origin 0, x
    // = -1 gives column -1, not 0.
    const auto column = int32_t(std::floor((P.X - Origin.X) / Zoom));
    const auto row = int32_t(std::floor((P.Y - Origin.Y) / Zoom));
    return {column, Height - row};
}

TDPoint TAnnotScaleViewport::AnnotToScreenF(const TDPoint& P) const
{
    return {Origin.X + P.X * Zoom, Origin.Y + (Height - P.Y) * Zoom};
}

TPoint TAnnotScaleViewport::ScreenSizeToAnnot(const TPoint& Size) const
{
    return {int32_t(Round(Size.X / Zoom)), int32_t(Round(Size.Y / Zoom))};
}

}  // namespace orbenta
