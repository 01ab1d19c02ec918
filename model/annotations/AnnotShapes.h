// The shapes (rectangle and ellipse, which mark an area), the selection (a working rectangle of
// the viewer's tools) and the ruler (a millimetre scale the image window shows). The selection
// and the ruler are never stored.
#pragma once

#include "model/annotations/AnnotLines.h"

namespace orbenta {

// Two corners P1 and P2, not necessarily ordered; Bounds equals (P1, P2) after every change, so
// the stored form of the two-point items fits them.
class TAiShapeItem : public TAiTwoPointItem {
public:
    using TAiTwoPointItem::TAiTwoPointItem;

    uint8_t Corner = 0;  // 0 the whole shape, 1 to 4 a corner
};

class TAiRectangle : public TAiShapeItem {
public:
    using TAiShapeItem::TAiShapeItem;
    int32_t GetKind() override { return AnnotKindRectangle; }
};

class TAiEllipse : public TAiShapeItem {
public:
    using TAiShapeItem::TAiShapeItem;
    int32_t GetKind() override { return AnnotKindEllipse; }
};

class TAiSelection : public TAiShapeItem {
public:
    using TAiShapeItem::TAiShapeItem;
};

class TAiRuler : public TAnnotItem {
public:
    // Half stays zero until the first placement.
    TAiRuler(TAnnotations* Owner, int32_t X, int32_t Y, double LengthMm, double AngleDeg);
    // 7 and 8 the centre, 9 LengthMm, 10 AngleDeg.
    void GetVal(int32_t Index, TAnnotValue& Value) override;
    // Half from the length, the angle and the pixel sizes (0 degrees: straight up).
    void UpdateHalf();
    // EndA, EndB := the centre plus and minus Half, rounded; Bounds holds both.
    void UpdateEnds();

    TPoint Centre;
    TPoint EndA, EndB;
    TDPoint Half;
    double LengthMm = 0;
    double AngleDeg = 0;
};

}  // namespace orbenta
