// The information card of the finding under the mouse: a round "AI" badge, three dots for the
// detection level, the finding's name and, for caries, the shares in enamel and dentin. Placed
// beside the finding's box inside the image's part of the window and off the mouse cursor. Made,
// drawn and freed within one paint, on the user-interface thread.
#pragma once

#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "viewer/window/SoColors.h"

class QPainter;

namespace orbenta {

class TSoAnnotationsDisplay;
class TSoAnnotationDisplayItem;

struct TSoPopupContentLine {
    std::string Label;
    QSize LabelExtent;
    double Metric = 0;
    std::string Value;
    QSize ValueExtent;
};

class TSoAnnotationsPopupInfo {
public:
    static constexpr int32_t Margin = 5;
    static constexpr int32_t DotGap = 2;
    static constexpr int32_t BadgeRadius = 12;
    static constexpr int32_t DotRadius = 2;

    // Colours, box corners, title and lines of the item; prepared only when it has a valid box.
    void Prepare(const TSoAnnotationsDisplay* Display, const TSoAnnotationDisplayItem* Item);
    // Measures the texts and places the popup; Cursor is the mouse cursor's window rectangle,
    // none when not known.
    void Layout(const std::optional<QRect>& Cursor);
    // Lays out and draws a prepared popup; nothing otherwise.
    void Draw(QPainter& Canvas, const std::optional<QRect>& Cursor);

    bool Prepared() const { return prepared_; }
    TSoColor FillColor = 0;
    TSoColor TextColor = 0;
    TPoint BoxTopLeft;
    TPoint BoxBottomRight;
    // Right and bottom exclusive.
    TRect PopupRect;
    std::string Title;
    QSize TitleExtent;
    std::vector<TSoPopupContentLine> Lines;
    int32_t LabelX = 0;
    int32_t ValueRight = 0;

private:
    bool prepared_ = false;
    const TSoAnnotationsDisplay* display_ = nullptr;
    const TSoAnnotationDisplayItem* item_ = nullptr;
};

}  // namespace orbenta
