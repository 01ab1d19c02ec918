// Turning an analysis result with its image: mirrors left-right and top-bottom and quarter turns
// of every finding's box, polygon, line segment and text anchor and of every tooth part's box and
// polygon. Boxes, segments and anchors are in image pixels of the result's width W and height H;
// polygon points are fractions of them. A text anchor is its text's top-left corner, so that
// mirroring and turning keep the text readable beside its finding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QSize>

namespace orbenta {

class TSoImageResponseGetEndpoints;

// The extent of a finding's text in the overlay's text font.
using TSoTextExtentMeasure = std::function<QSize(const std::string& Text)>;
// The installed text measurer with the text font of the display properties.
TSoTextExtentMeasure SoOverlayTextMeasure();

// x becomes W - x (boxes: W - x - width; anchors: W - x - text width).
void FlipHorizontal(TSoImageResponseGetEndpoints& Response, const TSoTextExtentMeasure& Measure);
// y becomes H - y (boxes: H - y - height; anchors: H - y - text height).
void FlipVertical(TSoImageResponseGetEndpoints& Response, const TSoTextExtentMeasure& Measure);
// Degrees 90, 180 or 270 (others change nothing), as the table of the cache builder says; the
// result's width and height are exchanged by 90 and 270. Nothing without a positive width and
// height.
void Rotate(TSoImageResponseGetEndpoints& Response, int32_t Degrees, const TSoTextExtentMeasure& Measure);

}  // namespace orbenta
