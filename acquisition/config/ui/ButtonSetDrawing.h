// How the toolbar and binding lists draw a toolbar: its buttons side by side, each with its
// image and its combination's display text.
#pragma once

#include <QStyledItemDelegate>

#include <array>
#include <functional>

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

// The pictures of buttons 1 to 4 as the main window's X-ray buttons are numbered.
const std::array<const QPixmap*, 4>& ButtonPictures();

// Draws a list cell or combo entry as its toolbar (DrawButtonSet with ButtonPictures, from 2 pixels
// in); a cell without a toolbar or of one without buttons shows "(no buttons)".
class TButtonSetDelegate : public QStyledItemDelegate {
public:
    using TSetOf = std::function<const TCfgButtonSet*(const QModelIndex& Index)>;
    TButtonSetDelegate(TSetOf SetOf, QObject* Parent);
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TSetOf setOf_;
};

}  // namespace orbenta
