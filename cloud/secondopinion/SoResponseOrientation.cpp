/*
 * Carries an analysis result's geometry through a mirror or turn of its image. The three public
 * functions choose an operation, and SoTurnResult applies it to every finding and tooth part, with
 * SoTurnPoint doing the arithmetic for all shapes. Boxes, segments and texts are turned within the
 * result's pixel size, polygons within a unit square. That size must still be the old one while
 * points are turned, so Rotate exchanges width and height last.
 */
#include "cloud/secondopinion/SoResponseOrientation.h"

#include <utility>

#include "cloud/documents/SecondOpinionResponseData.h"
#include "cloud/secondopinion/SoTextMeasurer.h"
#include "viewer/window/AnalysisOverlays.h"

namespace orbenta {

namespace {

// The operation on one result; W and H are its size (null counts as 0).
enum class TSoTurn { FlipH, FlipV, R90, R180, R270 };

struct TSoTurnSize {
    double W;
    double H;
};

// New x and y of a point (image pixels, or fractions with W = H = 1), with an extent (width,
// height) that a box or a text occupies after the point.
template <class TValue>
void SoTurnPoint(TValue& X, TValue& Y, TSoTurn Turn, TSoTurnSize S, double ExtentX, double ExtentY,
                 double TextHeight) {
    const auto OldX = X.Value, OldY = Y.Value;
    // With W 100 and H 50, a box at (10, 5) of 20 x 8 goes to (70, 5) by FlipH, to (5, 70) by R90
    // and to (37, 10) by R270. The far edge becomes the near one, hence the extent is subtracted
    // too.
    switch (Turn) {
    case TSoTurn::FlipH: X.Value = decltype(OldX)(S.W - OldX - ExtentX); break;
    case TSoTurn::FlipV: Y.Value = decltype(OldY)(S.H - OldY - ExtentY - TextHeight); break;
    case TSoTurn::R90:
        // The swap exchanges whole values, null marks included; the next line then overwrites y
        // from the saved old x, because X already holds the old y.
        std::swap(X, Y);
        Y.Value = decltype(OldX)(S.W - OldX - ExtentX);
        break;
    case TSoTurn::R180:
        X.Value = decltype(OldX)(S.W - OldX - ExtentX);
        Y.Value = decltype(OldY)(S.H - OldY - ExtentY - TextHeight);
        break;
    case TSoTurn::R270:
        std::swap(X, Y);
        X.Value = decltype(OldY)(S.H - OldY - ExtentY - TextHeight);
        break;
    }
}

// SoTurnPoint reads Value without looking at IsNull, so an absent or invalid box is passed over
// here. A quarter turn also exchanges the box's sides: 20 x 8 becomes 8 x 20, and this must follow
// the point, which needs the old sides.
void SoTurnContour(TSoContour* Box, TSoTurn Turn, TSoTurnSize S) {
    if (!Box || !Box->IsValid()) return;
    SoTurnPoint(Box->x, Box->y, Turn, S, double(Box->width.Value), double(Box->height.Value), 0);
    if (Turn == TSoTurn::R90 || Turn == TSoTurn::R270) std::swap(Box->width, Box->height);
}

void SoTurnPolygon(TSoPolygon* Polygon, TSoTurn Turn) {
    if (!Polygon) return;
    for (size_t I = 0; I < Polygon->Count(); ++I) {
        // In the unit square an x of 0.2 mirrors to 0.8 whatever the image size. A point lacking
        // either coordinate stays as it is.
        TSoPolygonItem& P = Polygon->Items(I);
        if (!P.x.IsNull && !P.y.IsNull) SoTurnPoint(P.x, P.y, Turn, {1, 1}, 0, 0, 0);
    }
}

void SoTurnSegment(TSoLineSegment* Segment, TSoTurn Turn, TSoTurnSize S) {
    if (!Segment || Segment->IsEmpty()) return;
    SoTurnPoint(Segment->x1, Segment->y1, Turn, S, 0, 0, 0);
    SoTurnPoint(Segment->x2, Segment->y2, Turn, S, 0, 0, 0);
}

// The anchor is the text's top-left corner: mirrored left-right it ends where it began; turned,
// its top-left follows the turned point, moved up by the text height where the turn put the
// point at the text's bottom.
void SoTurnText(TSoText* Text, TSoTurn Turn, TSoTurnSize S, const TSoTextExtentMeasure& Measure) {
    if (!Text || Text->IsEmpty()) return;
    const QSize Extent = Measure ? Measure(Text->text.Value) : QSize();
    switch (Turn) {
    case TSoTurn::FlipH: SoTurnPoint(Text->x, Text->y, Turn, S, Extent.width(), 0, 0); break;
    case TSoTurn::FlipV:
    case TSoTurn::R180:
    case TSoTurn::R270: SoTurnPoint(Text->x, Text->y, Turn, S, 0, 0, Extent.height()); break;
    case TSoTurn::R90: SoTurnPoint(Text->x, Text->y, Turn, S, 0, 0, 0); break;
    }
}

void SoTurnResult(TSoImageResponseGetEndpointsResult& R, TSoTurn Turn, const TSoTextExtentMeasure& Measure) {
    const TSoTurnSize S{R.width.IsNull ? 0.0 : double(R.width.Value), R.height.IsNull ? 0.0 : double(R.height.Value)};
    for (size_t I = 0; I < R.annotations.Count(); ++I) {
        TSoAnnotationsItem& F = R.annotations.Items(I);
        SoTurnContour(F.contour_box.get(), Turn, S);
        SoTurnPolygon(F.polygon.get(), Turn);
        SoTurnSegment(F.line_segment.get(), Turn, S);
        SoTurnText(F.text.get(), Turn, S, Measure);
    }
    for (size_t I = 0; I < R.toothparts.Count(); ++I) {
        TSoToothPartsItem& P = R.toothparts.Items(I);
        SoTurnContour(P.contour.get(), Turn, S);
        SoTurnPolygon(P.polygon.get(), Turn);
    }
}

}  // namespace

// The font is copied once, so later changes of the display properties don't reach a measure
// already made; the installed measurer is looked up at each call.
TSoTextExtentMeasure SoOverlayTextMeasure() {
    const QFont Font = GetSoAnnotationDisplayProperties().CreateTextFont();
    return [Font](const std::string& Text) { return SoTextMeasurer().Extent(Font, QString::fromStdString(Text)); };
}

void FlipHorizontal(TSoImageResponseGetEndpoints& Response, const TSoTextExtentMeasure& Measure) {
    if (Response.result) SoTurnResult(*Response.result, TSoTurn::FlipH, Measure);
}

void FlipVertical(TSoImageResponseGetEndpoints& Response, const TSoTextExtentMeasure& Measure) {
    if (Response.result) SoTurnResult(*Response.result, TSoTurn::FlipV, Measure);
}

void Rotate(TSoImageResponseGetEndpoints& Response, int32_t Degrees, const TSoTextExtentMeasure& Measure) {
    if (!Response.result) return;
    TSoImageResponseGetEndpointsResult& R = *Response.result;
    // A turn needs both sides, so without them the result is left wholly unturned rather than half
    // changed.
    if (R.width.IsNull || R.height.IsNull || R.width.Value <= 0 || R.height.Value <= 0) return;
    switch (Degrees) {
    case 90: SoTurnResult(R, TSoTurn::R90, Measure); break;
    case 180: SoTurnResult(R, TSoTurn::R180, Measure); break;
    case 270: SoTurnResult(R, TSoTurn::R270, Measure); break;
    default: return;
    }
    // Done after all shapes were turned by the old size: 100 x 50 becomes 50 x 100. A half turn
    // keeps the size.
    if (Degrees != 180) std::swap(R.width, R.height);
}

}  // namespace orbenta
