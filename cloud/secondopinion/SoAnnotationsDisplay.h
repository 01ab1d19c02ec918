// The cloud-analysis overlay of one image window: the decoded result of the shown image, one
// display item per finding that can be shown and per tooth part with a polygon, drawn over the
// image in window coordinates by the program-wide display properties, counted for the AI tool box
// and hit-tested under the mouse. User-interface thread only.
#pragma once

#include <QPainterPath>
#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cloud/documents/SecondOpinionResponseData.h"
#include "cloud/documents/SoVocabularies.h"
#include "foundation/util/Geometry.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/SoColors.h"

namespace orbenta {

// The box's top-left and bottom-right corners in image pixels. Boxes come from the service: the
// corners are kept within +-2^30, so that no later sum or screen conversion can overflow.
std::pair<TPoint, TPoint> SoBoxCorners(const TSoContour& Box);

class TImageViewCalculator;

// One finding that the overlay can show. Colours missing or unparsable are 0 (transparent).
class TSoAnnotationDisplayItem : public TAnalysisFinding {
public:
    explicit TSoAnnotationDisplayItem(const TSoAnnotationsItem& Source);
    // Measurements (anatomy with the biowidth condition) are shown at every level.
    bool IsMeasurement() const;

    const TSoAnnotationsItem* Finding;  // not owned
    TSoCategory Category;
    TSoGroup Group;
    TSoCondition Condition;
    TSoLevel Level;
    TSoColor StrokeColor = 0;
    TSoColor FillColor = 0;
    TSoColor TextColor = 0;
    int32_t StrokeWidth = 0;
    bool HasBox = false;
    bool HasSegment = false;
    bool HasText = false;
    bool HasPolygon = false;
    // The outline of the polygon as last drawn, in window coordinates; none before.
    std::optional<QPainterPath> Region;
    bool Visible = false;
};

class TSoToothPartsDisplayItem {
public:
    explicit TSoToothPartsDisplayItem(const TSoToothPartsItem& Source);

    const TSoToothPartsItem* ToothPart;  // not owned
    TSoColor StrokeColor = 0;
    TSoColor FillColor = 0;
    int32_t StrokeWidth = 1;
    bool HasPolygon = false;
};

class TSoAnnotationsDisplay : public ISoAnnotationsDisplay {
public:
    // Decodes the record's cache (none when it has none) and loads it, owned.
    void Load(const TImageViewCalculator& Calculator, const TSecondOpinionData* Data) override;
    // Loads a result (none: no findings), owned when Owned; findings of the groups 2, 3 and 4
    // become items, tooth parts with a polygon too. Counts, and marks the display loaded.
    void Load(const TImageViewCalculator* Calculator, TSoImageResponseGetEndpoints* Result, bool Owned);
    bool Loaded() const override { return loaded_; }
    void Clear() override;
    void ClearItems() override;

    void Paint(QPainter& Canvas, const TAnalysisFinding* Hot) override;
    // Categories 3 and 5 to 11 by their box; caries by the outline drawn last. The smallest box
    // wins, the earlier item among equal ones.
    const TAnalysisFinding* HitTest(int32_t X, int32_t Y) override;
    void ShowPopup(QPainter& Canvas, const TAnalysisFinding* Finding) override;
    const TSoAnnotationsDisplayCounters& Counters() const override { return counters_; }
    // The counts of the current items and properties, without drawing.
    void Recount(TSoAnnotationsDisplayCounters& Counters);

    // Through the calculator, rounded; (0, 0) without one.
    TPoint ImageToScreen(TPoint P) const;
    const TImageViewCalculator* Calculator() const { return calculator_; }
    const std::vector<std::unique_ptr<TSoAnnotationDisplayItem>>& Items() const { return items_; }
    const std::vector<std::unique_ptr<TSoToothPartsDisplayItem>>& ToothPartItems() const { return toothParts_; }
    // Where the mouse cursor covers the window, as far as the display knows: the popup keeps off
    // it. Set by the last hit test; none before.
    std::optional<QRect> CursorRect;

private:
    bool EvaluateVisibility(TSoAnnotationDisplayItem& Item) const;
    void CountItem(const TSoAnnotationDisplayItem& Item, TSoAnnotationsDisplayCounters& Counters);
    QPainterPath PolygonPath(const TSoPolygon& Polygon) const;
    void DrawPolygon(QPainter& Canvas, const TSoPolygon& Polygon, TSoColor Stroke, TSoColor Fill, int32_t Width,
                     bool Filled, std::optional<QPainterPath>* Region) const;
    void DrawBox(QPainter& Canvas, const TSoAnnotationDisplayItem& Item) const;
    void DrawSegment(QPainter& Canvas, const TSoAnnotationDisplayItem& Item) const;
    void DrawText(QPainter& Canvas, const TSoAnnotationDisplayItem& Item, const QFont& Font) const;

    const TImageViewCalculator* calculator_ = nullptr;
    TSoImageResponseGetEndpoints* result_ = nullptr;
    std::unique_ptr<TSoImageResponseGetEndpoints> owned_;
    std::vector<std::unique_ptr<TSoAnnotationDisplayItem>> items_;
    std::vector<std::unique_ptr<TSoToothPartsDisplayItem>> toothParts_;
    TSoAnnotationsDisplayCounters counters_;
    bool loaded_ = false;
};

// Makes every new image window's overlay a TSoAnnotationsDisplay (the inference overlay stays as
// installed).
void InstallSoAnnotationsDisplay();

}  // namespace orbenta
