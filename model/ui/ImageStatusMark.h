// The image status mark: a box in the colour of an image's status (treated, diagnosed, untreated,
// undiagnosed, attention, casus), optionally with its abbreviation. Thumbnail lists, the status
// view and the image windows' caption strips draw it. GUI thread only.
#pragma once

#include <QColor>

#include <cstdint>
#include <string>

class QPainter;
class QRect;

namespace orbenta {

// The colour of an image status (100 to 600); Background for any other value.
QColor ImageStatusColor(int32_t Status, const QColor& Background);
// The language's abbreviation of an image status; empty for any other value.
std::string ImageStatusAbbreviation(int32_t Status);

// Fills Rect with Color and writes Text (when any) in black, 2 pixels right of its left edge and
// TextTop pixels below its top; the painter's pen is restored afterwards. The status marks of
// images and of patients are drawn by it.
void DrawStatusBox(QPainter& Canvas, const QRect& Rect, const QColor& Color, const std::string& Text, int TextTop);

// Fills Rect in the status colour and, WithText, writes the abbreviation in black at its top left.
void DrawImageStatusMark(QPainter& Canvas, const QRect& Rect, int32_t Status, bool WithText, const QColor& Background);

}  // namespace orbenta
