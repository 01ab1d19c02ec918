// The geometry of the still-image view: image size, the view's rectangle in the control, fit
// scale, zoom and scroll position, and the conversion of points and rectangles between image and
// client coordinates through five named steps. It drives the view's scroll bars and tells the
// image pipeline which part of the image goes into which rectangle of the screen.
//
// Owned by the pipeline; one thread (the GUI thread).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "foundation/util/XformStep.h"

namespace orbenta {

struct TDRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    friend bool operator==(const TDRect&, const TDRect&) = default;
};

// One named step; a new one shifts by (0, 0) at scale 1.
struct TCoordinateSpaceMapping : TAoXformStep {
    explicit TCoordinateSpaceMapping(std::string name = {}) : Name(std::move(name)) { Flags = AoXformShift; }
    std::string Name;
};

// An ordered list of steps that does not own them.
class TCoordinateSpaceMappings {
public:
    std::vector<TCoordinateSpaceMapping*> Items;

    // Forward through Items[From] .. Items[To] (nothing when To < From).
    TDPoint MapPointF(TDPoint P, int32_t From, int32_t To) const;
    // Inverse through Items[From] down to Items[To] (nothing when From < To).
    TDPoint UnmapPointF(TDPoint P, int32_t From, int32_t To) const;
    // The same on integer points, rounded (halves to even) at the end only.
    TPoint MapPoint(TPoint P, int32_t From, int32_t To) const;
    TPoint UnmapPoint(TPoint P, int32_t From, int32_t To) const;
    // Both corners, then the rectangle normalised (Left <= Right, Top <= Bottom).
    TDRect MapRectF(const TDRect& R, int32_t From, int32_t To) const;
    TDRect UnmapRectF(const TDRect& R, int32_t From, int32_t To) const;
    TRect MapRect(const TRect& R, int32_t From, int32_t To) const;
};

class TViewPortMgr {
public:
    // The step indexes.
    enum : int32_t { SourceToFit = 0, FitToZoomed = 1, ZoomedToView = 2, ViewToCentered = 3, CenteredToOffset = 4 };

    // The heights of a horizontal and the width of a vertical scroll bar (the toolkit's style
    // metric); starts with a 100 x 100 image in a 100 x 100 view at (0, 0).
    TViewPortMgr(int32_t hScrollBarHeight, int32_t vScrollBarWidth);
    TViewPortMgr(const TViewPortMgr&) = delete;
    TViewPortMgr& operator=(const TViewPortMgr&) = delete;

    void SetImageAndView(TPoint imageSize, TPoint viewSize, TPoint viewOrigin);
    // The view's client rectangle; unless forced, nothing happens when it is the current one.
    // A new size refits the image and keeps the image point at the scrolled view's top-left.
    void SetViewRect(const TRect& rect, bool force);

    TPoint ScreenToImage(TPoint clientPoint) const;
    TPoint ImageToScreen(TPoint imagePoint) const;
    // Before centring and the view origin.
    TPoint ImageToView(TPoint imagePoint) const;

    int32_t HScrollPage() const;
    int32_t VScrollPage() const;
    int32_t HScrollPos() const { return -steps_[ZoomedToView].ShiftX; }
    int32_t VScrollPos() const { return -steps_[ZoomedToView].ShiftY; }
    int32_t HScrollBarLoss() const;
    int32_t VScrollBarLoss() const;
    int32_t HScrollRange() const;
    int32_t VScrollRange() const;
    int32_t HScrollMax() const;
    int32_t VScrollMax() const;
    // Scroll-bar positions, already limited by the bar: not clamped here.
    void SetHScrollPos(int32_t n);
    void SetVScrollPos(int32_t n);
    // Clamped to 0 .. the ranges.
    void ScrollTo(int32_t x, int32_t y);

    double GetZoom() const { return steps_[FitToZoomed].Scale; }
    // Keeps the image point under ViewCentre there; below 1 becomes 1.
    void SetZoom(double factor);
    // Scrolls so that the image point comes to the client point, within the ranges.
    void Anchor(TPoint point, TPoint imagePoint);
    // The visible image region, the centring and DestRect from the current steps.
    void Recalculate();

    double FitScale() const { return steps_[SourceToFit].Scale; }
    const TCoordinateSpaceMapping& Step(int32_t index) const { return steps_[size_t(index)]; }
    const TCoordinateSpaceMappings& Mappings() const { return mappings_; }
    // A copy of the five steps, for drawing through them.
    std::vector<TAoXformStep> XformSteps() const;

    const TRect& ImageRect() const { return imageRect_; }
    const TRect& VisibleImageRect() const { return visibleImageRect_; }
    const TRect& ViewRect() const { return viewRect_; }
    const TRect& ClientViewRect() const { return clientViewRect_; }
    const TRect& ZoomedImageRect() const { return zoomedImageRect_; }

    // Client rectangle the visible image occupies.
    TRect DestRect;
    // Client point SetZoom keeps fixed.
    TPoint ViewCentre;

private:
    int32_t ZoomedWidth() const;
    int32_t ZoomedHeight() const;
    int32_t ViewWidth() const;
    int32_t ViewHeight() const;

    std::array<TCoordinateSpaceMapping, 5> steps_;
    TCoordinateSpaceMappings mappings_;
    int32_t hScrollBarHeight_;
    int32_t vScrollBarWidth_;
    TRect imageRect_;
    TRect visibleImageRect_;
    TRect viewRect_;
    TRect clientViewRect_;
    TRect zoomedImageRect_;
};

}  // namespace orbenta
