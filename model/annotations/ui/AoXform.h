// The view transform of the annotation value objects: an ordered list of steps (mirror, shift,
// scale) that takes image points to window points, and back; plus the font and brush a text
// object is drawn with.
#pragma once

#include <QBrush>
#include <QFont>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "foundation/util/XformStep.h"

namespace orbenta {

// Step 0 is applied first on the way from image to window.
using TAoXformList = std::vector<TAoXformStep>;

// What a drawing hands to the objects: the view whose transform they are drawn through.
struct TAoDrawContext {
    const TAoXformList* View = nullptr;  // none: image and window coordinates are the same
};

int32_t ImageRectWidth(const TRect& R);
int32_t ImageRectHeight(const TRect& R);
TDPoint MakePointF(double X, double Y);

int32_t AoXformListCount(const TAoXformList& List);
// Steps A up to B (forward) or A down to B (inverse); nothing for an empty range; each
// coordinate rounded, halves to even.
TPoint AoXformListForward(const TAoXformList& List, const TPoint& P, int32_t A, int32_t B);
TPoint AoXformListInverse(const TAoXformList& List, const TPoint& P, int32_t A, int32_t B);
TPoint AoXformImageToScreen(const TAoXformList& View, const TPoint& P);
// Through every step but the last two.
TPoint AoXformImageToScreenPartial(const TAoXformList& View, const TPoint& P);
TPoint AoXformScreenToImage(const TAoXformList& View, const TPoint& P);
TPoint AoContextImageToScreen(const TAoDrawContext& Context, const TPoint& P);
TPoint AoContextImageToScreenPartial(const TAoDrawContext& Context, const TPoint& P);
TPoint AoContextScreenToImage(const TAoDrawContext& Context, const TPoint& P);

// Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
struct TAoFontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    friend bool operator==(const TAoFontStyles&, const TAoFontStyles&) = default;
};
int32_t AoFontStylesToInt(const TAoFontStyles& Styles);
TAoFontStyles AoIntToFontStyles(int32_t Value);

struct TAoFontAndBrush {
    QFont Font;
    QBrush Brush;
};
// The font of the name at Size points with the style bits, and an opaque solid brush of the
// text colour (0x00BBGGRR); without a name "Arial" at 12 points, whatever the size.
TAoFontAndBrush AoCreateFontAndBrush(int32_t TextColor, int32_t Styles, int32_t Size, const std::string& FontName);

}  // namespace orbenta
