// Helpers of the image dialogs and the acquisition form that need the toolkit: the cumulative
// histogram of a DIB (optionally within the rounded-rectangle mask of a sensor) and the coloured
// status label. Main thread for the label; the histogram on any thread.
#pragma once

#include <QColor>

#include <cstdint>
#include <vector>

#include "platform/win/GlobalMemory.h"

class QPainter;
class QRect;

namespace orbenta {

// The histogram of a DIB and its cumulative distribution.
struct TDibHistogramCdf {
    std::vector<uint32_t> Histogram;  // after the corrections asked for
    std::vector<double> Cdf;          // Cdf[i] = sum of Histogram[0..i] / total; all 0 for an empty one
    uint32_t Maximum = 0;             // the largest entry
    int32_t HistogramBytes = 0;       // 4 per entry
    int32_t CdfBytes = 0;             // 8 per entry
};

// The histogram of the DIB's Width x Height pixels from the first stored one; Masked counts only
// the rounded rectangle of a sensor (6 mm in from the edges, corners of 1 mm). ClearEnds zeroes
// the first and last entry, ClearLowQuarter the lowest quarter; entry 191 of a 256-entry histogram
// is always the mean of its neighbours; RemovePeak flattens the highest entry into its
// surroundings. False, with an empty result, when the DIB gives no histogram.
bool DibHistogramCdf(HGLOBAL Dib, int32_t Height, int32_t Width, bool Masked, bool RemovePeak, bool ClearLowQuarter,
                     bool ClearEnds, TDibHistogramCdf& Result);

// Fills the rectangle with the colour of the image status code (100 lime, 200 aqua, 300 yellow,
// 400 orange, 500 red, 600 violet; Fallback for any other) and, WithText, writes the code's short
// language text in black at its top left.
void DrawStatusLabel(QPainter& Canvas, const QRect& Rect, int32_t Code, bool WithText, const QColor& Fallback);
// The colour and language text id of a status code; false for other codes.
bool StatusLabelStyle(int32_t Code, QColor& Colour, int32_t& TextId);

}  // namespace orbenta
