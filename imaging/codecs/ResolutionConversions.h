// Conversions between pixel sizes in micrometres, dots per inch and pixels per metre, shared by
// the codecs of the image library. Every function gives 0 for an input of 0 (except
// MicronsToDpiFactor, a plain product); rounding goes to the nearest integer, halves to even.
// Pixel sizes travel as TDPoint (X along a row, Y between rows).
#pragma once

#include <cstdint>

#include "foundation/util/Geometry.h"

namespace orbenta {

// 1 000 000 / x: pixels per metre to micrometres per pixel, and back.
double PixelsPerMeterToMicrons(double PixelsPerMeter);
void SetImageResFromPixelsPerMeter(TDPoint& Res, double PixelsPerMeterX, double PixelsPerMeterY);
int32_t MicronsToPixelsPerMeter(double Microns);
// 25 400 / µm.
double MicronsToDpi(double Microns);
int32_t MicronsToDpiRounded(double Microns);
double DpiToMicronsF(double Dpi);
double DpiToMicrons(int32_t Dpi);
void SetImageResFromDpi(TDPoint& Res, const TPoint& Dpi);
double MicronsToPixelsPer10mm(double Microns);
double MicronsToPixelsPerMm(double Microns);
int32_t MicronsToPixelsPerMmRounded(double Microns);
// x * 25.4 / 1000.
double MicronsToDpiFactor(double X);

}  // namespace orbenta
