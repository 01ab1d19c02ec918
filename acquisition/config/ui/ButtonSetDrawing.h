// How the toolbar and binding lists draw a toolbar: its buttons side by side, each with its
// image and its combination's display text.
#pragma once

#include <array>

class QPainter;
class QPixmap;
class QRect;

namespace orbenta {

class TCfgButtonSet;

// Left to right from Rect's left, centred vertically in Rect: for each button whose combination
// has a display text, its image (a null pixmap draws none) and 2 pixels later the text; the next
// entry starts 5 pixels after the text.
void DrawButtonSet(const TCfgButtonSet& ButtonSet, const std::array<const QPixmap*, 4>& Images, const QRect& Rect,
                   QPainter& Canvas);

}  // namespace orbenta
