// Draws the annotation items of an image's list onto a window bitmap with QPainter
// (antialiased), in list order so later items lie over earlier ones.
#pragma once

#include <cstdint>
#include <string>

class QPainter;
class QColor;

namespace orbenta {

class TAnnotations;
class TAnnotItem;
class TAnnotViewport;

// What the program settings and the tool box say about drawing.
struct TAnnotPaintOptions {
    uint32_t NonSelectedColor = 0x008000;    // 0x00BBGGRR, [Annotations] "Non-selected Color"
    uint32_t SelectedColor = 0xFF00FF;       // "Selected Color" (state 1)
    uint32_t ActiveColor = 0x0000FF;         // "Active Color" (state 2)
    std::string TextFont = "MS Sans Serif";  // [Annotations] TextFont / TextSize (text items)
    int32_t TextSize = 12;
    bool ViewMeasurements = false;  // [Options] ViewMeasurements
    bool ViewMarkers = false;       // [Options] ViewMarkers
    bool ToolBoxOpen = false;
    bool HideTomoRulers = false;  // tool box "Hide tomo rulers"
};

// 0x00BBGGRR -> an opaque colour.
QColor AnnotColorToQColor(uint32_t Color);

class TAnnotPainter {
public:
    TAnnotPainter(const TAnnotViewport& View, const TAnnotPaintOptions& Options) : view_(View), options_(Options) {}

    // Every item subject to the visibility rule: nothing unless measurements or markers are
    // viewed or the tool box is open; markers alone (tool box closed) show only dots and
    // coloured dots. Runs each item's screen-dependent preparation first.
    void Draw(QPainter& Canvas, TAnnotations& List) const;
    // One item, whatever the visibility rule.
    void PaintItem(QPainter& Canvas, TAnnotItem& Item) const;
    // The colour an item draws in: its own, or its state colour when it has none.
    QColor ItemColor(const TAnnotItem& Item) const;

private:
    const TAnnotViewport& view_;
    const TAnnotPaintOptions& options_;
};

}  // namespace orbenta
