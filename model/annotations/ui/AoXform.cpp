/*
 * Carries points through a run of transform steps in either direction, and turns stored style bits
 * and colours into a Qt font and brush. The image and context functions end in two loops, one
 * running up the list and one running down it. Coordinates stay doubles across the run and are
 * rounded once at its end, so rounding errors do not add up from step to step. A context without a
 * view hands the point back as it is.
 */
#include "model/annotations/ui/AoXform.h"

#include <QColor>
#include <QString>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

int32_t ImageRectWidth(const TRect& R) { return R.Right - R.Left; }
int32_t ImageRectHeight(const TRect& R) { return R.Bottom - R.Top; }
TDPoint MakePointF(double X, double Y) { return {X, Y}; }

int32_t AoXformListCount(const TAoXformList& List) { return static_cast<int32_t>(List.size()); }

namespace {

TPoint RoundedPoint(double X, double Y) { return {int32_t(Round(X)), int32_t(Round(Y))}; }

// Keeps the loops inside the list, so a range that reaches beyond it skips the missing steps
// instead of reading past the end.
bool ValidStep(const TAoXformList& List, int32_t I) { return I >= 0 && I < AoXformListCount(List); }

}  // namespace

TPoint AoXformListForward(const TAoXformList& List, const TPoint& P, int32_t A, int32_t B)
{
    double x = P.X, y = P.Y;
    for (int32_t i = A; i <= B; ++i) {
        if (ValidStep(List, i)) AoXformStepForward(List[size_t(i)], x, y);
    }
    return RoundedPoint(x, y);
}

// The step applied last has to be undone first, so A is the higher index here. Both directions
// round, so a round trip can differ from the starting point.
TPoint AoXformListInverse(const TAoXformList& List, const TPoint& P, int32_t A, int32_t B)
{
    double x = P.X, y = P.Y;
    for (int32_t i = A; i >= B; --i) {
        if (ValidStep(List, i)) AoXformStepInverse(List[size_t(i)], x, y);
    }
    return RoundedPoint(x, y);
}

TPoint AoXformImageToScreen(const TAoXformList& View, const TPoint& P)
{
    return AoXformListForward(View, P, 0, AoXformListCount(View) - 1);
}

TPoint AoXformImageToScreenPartial(const TAoXformList& View, const TPoint& P)
{
    // With five steps this runs 0 to 2; with two or fewer the upper index is negative, no step
    // runs and the point comes back unchanged.
    return AoXformListForward(View, P, 0, AoXformListCount(View) - 3);
}

TPoint AoXformScreenToImage(const TAoXformList& View, const TPoint& P)
{
    return AoXformListInverse(View, P, AoXformListCount(View) - 1, 0);
}

TPoint AoContextImageToScreen(const TAoDrawContext& Context, const TPoint& P)
{
    return Context.View ? AoXformImageToScreen(*Context.View, P) : P;
}

TPoint AoContextImageToScreenPartial(const TAoDrawContext& Context, const TPoint& P)
{
    return Context.View ? AoXformImageToScreenPartial(*Context.View, P) : P;
}

TPoint AoContextScreenToImage(const TAoDrawContext& Context, const TPoint& P)
{
    return Context.View ? AoXformScreenToImage(*Context.View, P) : P;
}

int32_t AoFontStylesToInt(const TAoFontStyles& Styles)
{
    // Bold with underline gives 1 + 4 = 5. AoIntToFontStyles reads the same bits back and ignores
    // higher ones.
    return (Styles.Bold ? 1 : 0) | (Styles.Italic ? 2 : 0) | (Styles.Underline ? 4 : 0) | (Styles.StrikeOut ? 8 : 0);
}

TAoFontStyles AoIntToFontStyles(int32_t Value)
{
    return {(Value & 1) != 0, (Value & 2) != 0, (Value & 4) != 0, (Value & 8) != 0};
}

TAoFontAndBrush AoCreateFontAndBrush(int32_t TextColor, int32_t Styles, int32_t Size, const std::string& FontName)
{
    const bool named = !FontName.empty();
    QFont font(named ? QString::fromStdString(FontName) : QStringLiteral("Arial"));
    // Qt requires a point size above zero, so a named font stored with size 0 also gets 12.
    font.setPointSizeF(named && Size > 0 ? float(Size) : 12.0f);
    const TAoFontStyles styles = AoIntToFontStyles(Styles);
    font.setBold(styles.Bold);
    font.setItalic(styles.Italic);
    font.setUnderline(styles.Underline);
    font.setStrikeOut(styles.StrikeOut);
    // Red sits in the lowest byte: 0x000000FF is pure red. Bits above the 24th are dropped.
    const QColor color(TextColor & 0xFF, (TextColor >> 8) & 0xFF, (TextColor >> 16) & 0xFF);
    return {font, QBrush(color)};
}

}  // namespace orbenta
