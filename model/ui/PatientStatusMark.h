// The patient's status index marks: six follow-up states of a patient (treated, untreated,
// diagnosed, undiagnosed, attention, casus), each with its place in the drop-down list, its colour
// and its two-letter text, and the small box the patient list and the patient form draw for it.
// GUI thread only.
#pragma once

#include <QColor>

#include <cstdint>
#include <string>

class QPainter;
class QRect;

namespace orbenta {

// The list position (1 to 6) of a status value; false and position 0 for any other value.
bool StatusIndexToItemIndex(int32_t Status, int32_t& ItemIndex);
// The status colour; the button-face colour for any other value.
QColor GetStatusIndexColor(int32_t Status);
// The status text in the current language; empty for any other value.
std::string GetStatusIndexText(int32_t Status);
// Fills Rect with the status colour and writes the status text in black, 2 pixels right of and
// below its top-left corner; the painter's pen is restored afterwards.
void DrawStatusIndexBox(QPainter& Canvas, const QRect& Rect, int32_t Status);

}  // namespace orbenta
