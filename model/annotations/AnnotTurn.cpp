#include "model/annotations/AnnotTurn.h"

#include <cmath>
#include <utility>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"

namespace orbenta {

TAnnotTurn::TAnnotTurn(int32_t Operation, int32_t Width, int32_t Height)
    : operation_(Operation), width_(Width), height_(Height)
{
}

TDPoint TAnnotTurn::Point(const TDPoint& P) const
{
    // The turns are those of the bitmap routine: its rows count from the bottom as annotation y
    // does, so a quarter turn is the transpose followed by the mirror of the new columns (3) or
    // rows (5).
    switch (operation_) {
    case 1: return {width_ - P.X, P.Y};
    case 2: return {P.X, height_ - P.Y};
    case 3: return {height_ - P.Y, P.X};
    case 4: return {width_ - P.X, height_ - P.Y};
    case 5: return {P.Y, width_ - P.X};
    default: return P;
    }
}

TPoint TAnnotTurn::Point(const TPoint& P) const
{
    // Integer points stay integers: the image's sides are whole pixels.
    const TDPoint moved = Point(TDPoint{double(P.X), double(P.Y)});
    return {int32_t(std::lround(moved.X)), int32_t(std::lround(moved.Y))};
}

double TAnnotTurn::Direction(double Degrees) const
{
    double turned = Degrees;
    switch (operation_) {
    case 1: turned = 180 - Degrees; break;
    case 2: turned = -Degrees; break;
    case 3: turned = Degrees + 90; break;
    case 4: turned = Degrees + 180; break;
    case 5: turned = Degrees - 90; break;
    default: break;
    }
    turned = std::fmod(turned, 360.0);
    return turned < 0 ? turned + 360 : turned;
}

namespace {

// A rectangle that holds a box: its corners moved, normalised again.
TRect TurnedBox(const TRect& Box, const TAnnotTurn& Turn)
{
    const TPoint a = Turn.Point(TPoint{Box.Left, Box.Top});
    const TPoint b = Turn.Point(TPoint{Box.Right, Box.Bottom});
    TRect turned{a.X, a.Y, b.X, b.Y};
    NormalizeRect(turned);
    return turned;
}

void TurnItem(TAnnotItem& Item, const TAnnotTurn& Turn)
{
    if (auto* text = dynamic_cast<TAiText*>(&Item)) {
        // The caption hangs from its anchor and stays upright; its extent is the font's.
        const TPoint anchor = Turn.Point(TPoint{text->Bounds.Left, text->Bounds.Bottom});
        const int32_t width = text->Bounds.Right - text->Bounds.Left;
        const int32_t height = text->Bounds.Bottom - text->Bounds.Top;
        text->Bounds = {anchor.X, anchor.Y - height, anchor.X + width, anchor.Y};
    } else if (auto* cdot = dynamic_cast<TAiCDot*>(&Item)) {
        cdot->Centre = Turn.Point(cdot->Centre);
        cdot->Bounds = TurnedBox(cdot->Bounds, Turn);
    } else if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item)) {
        tomo->P1 = Turn.Point(tomo->P1);
        tomo->P2 = Turn.Point(tomo->P2);
        tomo->Bounds = {tomo->P1.X, tomo->P1.Y, tomo->P2.X, tomo->P2.Y};
        tomo->UpdateBounds();
    } else if (auto* line = dynamic_cast<TAiTwoPointItem*>(&Item)) {
        // Lines, arrows, density lines and shapes: the end points in their order.
        line->P1 = Turn.Point(line->P1);
        line->P2 = Turn.Point(line->P2);
        line->Bounds = {line->P1.X, line->P1.Y, line->P2.X, line->P2.Y};
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        for (TPoint& p : angle->Points) p = Turn.Point(p);
        angle->UpdateBounds();
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        for (TPoint* p : {&implantAngle->A, &implantAngle->B, &implantAngle->C, &implantAngle->D}) *p = Turn.Point(*p);
        implantAngle->UpdateGeometry();
        implantAngle->UpdateBounds();
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        for (TPoint& p : sequence->Vertices) p = Turn.Point(p);
        sequence->UpdateBounds();
        sequence->UpdateLengths();
    } else if (auto* file = dynamic_cast<TAiEndoFile*>(&Item)) {
        for (TBezPoint& p : file->Curve->ControlPoints) {
            const TDPoint moved = Turn.Point(TDPoint{p.X, p.Y});
            p.X = moved.X;
            p.Y = moved.Y;
        }
        // The polyline moves as it is: made again from the moved control points, its rounding
        // could shift the markers' measure by a fraction of a pixel.
        TBezCurve& curve = *file->Curve;
        for (int i = 0; i < curve.PointCount; ++i) curve.PolyPoints[size_t(i)] = Turn.Point(curve.PolyPoints[size_t(i)]);
        curve.PolyBounds = TurnedBox(curve.PolyBounds, Turn);
        file->Bounds = TurnedBox(file->Bounds, Turn);
        // The markers keep the places the user gave them along the file.
        for (TPoint* p : {&file->StartA, &file->StartB, &file->SliderA, &file->SliderB}) *p = Turn.Point(*p);
        file->UpdateLength();
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        implant->Centre = Turn.Point(implant->Centre);
        implant->Angle = Turn.Direction(implant->Angle);
        implant->UpdateAxis();
        implant->UpdateBounds();
    } else {
        // Dots and any item that is its box.
        Item.Bounds = TurnedBox(Item.Bounds, Turn);
    }
}

}  // namespace

void TurnAnnotations(TAnnotations& List, const TAnnotTurn& Turn)
{
    // The lengths are measured again at the pixel sizes of the turned image.
    if (Turn.SwapsAxes()) std::swap(List.Calibration.PixelSizeX, List.Calibration.PixelSizeY);
    for (int32_t i = 0; i < List.GetCount(); ++i) TurnItem(List.Item(i), Turn);
}

}  // namespace orbenta
