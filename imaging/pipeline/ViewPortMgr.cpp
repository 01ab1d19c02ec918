/*
 * Converts between image pixels and client coordinates through a chain of five steps: fit scale,
 * zoom, scroll shift, centring shift and view offset. A new image, a new view size or a new zoom
 * goes through Anchor, which measures the zoomed image, limits the scroll shift and hands over to
 * Recalculate. Scrolling leaves the scales alone and goes straight to Recalculate, which derives
 * the visible image part, the centring shift and DestRect. The scroll ranges are computed on
 * demand from the zoomed and view rectangles, so those must be current before a range is read.
 */
#include "imaging/pipeline/ViewPortMgr.h"

#include <algorithm>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

int32_t Rounded(double value) { return static_cast<int32_t>(Round(value)); }

// Takes two opposite corners in either order, so a mapping that flips an axis still yields ordered
// edges.
TDRect Normalized(TDPoint a, TDPoint b)
{
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Left and top rounded; right and bottom the rounded width and height further.
TRect RoundedRect(const TDRect& r)
{
    // The size is rounded apart from the position, so it does not vary with where the rectangle
    // starts: edges 0.4 and 10.6 give left 0 and width 10, hence right 10, where rounding the edge
    // itself would give 11.
    const int32_t left = Rounded(r.Left), top = Rounded(r.Top);
    return {left, top, left + Rounded(r.Right - r.Left), top + Rounded(r.Bottom - r.Top)};
}

TDRect ToDRect(const TRect& r) { return {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}; }

// Rectangles that do not meet come out with Right below Left or Bottom below Top; the result is
// not normalized.
TDRect Intersected(const TDRect& a, const TDRect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

}  // namespace

// --- step chains -------------------------------------------------------------------------------

TDPoint TCoordinateSpaceMappings::MapPointF(TDPoint P, int32_t From, int32_t To) const
{
    // Both ends are included, and a From above To leaves the point unchanged.
    for (int32_t i = From; i <= To; ++i) AoXformStepForward(*Items.at(size_t(i)), P.X, P.Y);
    return P;
}

TDPoint TCoordinateSpaceMappings::UnmapPointF(TDPoint P, int32_t From, int32_t To) const
{
    // Undoes the steps last to first, so From is the higher index here, the reverse of MapPointF.
    for (int32_t i = From; i >= To; --i) AoXformStepInverse(*Items.at(size_t(i)), P.X, P.Y);
    return P;
}

TPoint TCoordinateSpaceMappings::MapPoint(TPoint P, int32_t From, int32_t To) const
{
    const TDPoint q = MapPointF({double(P.X), double(P.Y)}, From, To);
    return {Rounded(q.X), Rounded(q.Y)};
}

TPoint TCoordinateSpaceMappings::UnmapPoint(TPoint P, int32_t From, int32_t To) const
{
    const TDPoint q = UnmapPointF({double(P.X), double(P.Y)}, From, To);
    return {Rounded(q.X), Rounded(q.Y)};
}

TDRect TCoordinateSpaceMappings::MapRectF(const TDRect& R, int32_t From, int32_t To) const
{
    return Normalized(MapPointF({R.Left, R.Top}, From, To), MapPointF({R.Right, R.Bottom}, From, To));
}

TDRect TCoordinateSpaceMappings::UnmapRectF(const TDRect& R, int32_t From, int32_t To) const
{
    return Normalized(UnmapPointF({R.Left, R.Top}, From, To), UnmapPointF({R.Right, R.Bottom}, From, To));
}

TRect TCoordinateSpaceMappings::MapRect(const TRect& R, int32_t From, int32_t To) const
{
    const TDRect r = MapRectF(ToDRect(R), From, To);
    // Each edge is rounded on its own, unlike RoundedRect.
    return {Rounded(r.Left), Rounded(r.Top), Rounded(r.Right), Rounded(r.Bottom)};
}

// --- view port ---------------------------------------------------------------------------------

TViewPortMgr::TViewPortMgr(int32_t hScrollBarHeight, int32_t vScrollBarWidth)
    : steps_{TCoordinateSpaceMapping("Source to Fit"), TCoordinateSpaceMapping("Fit to Zoomed"),
             TCoordinateSpaceMapping("Zoomed to View"), TCoordinateSpaceMapping("View to Centered View"),
             TCoordinateSpaceMapping("Centered View to Offset")},
      hScrollBarHeight_(hScrollBarHeight),
      vScrollBarWidth_(vScrollBarWidth)
{
    steps_[SourceToFit].Flags = AoXformScale;
    steps_[FitToZoomed].Flags = AoXformScale;
    // The chain points at the elements of steps_, so a changed scale or shift counts in the next
    // mapping. The order must match the step indices, which address both lists.
    for (TCoordinateSpaceMapping& step : steps_) mappings_.Items.push_back(&step);
    SetImageAndView({100, 100}, {100, 100}, {0, 0});
}

std::vector<TAoXformStep> TViewPortMgr::XformSteps() const { return {steps_.begin(), steps_.end()}; }

int32_t TViewPortMgr::ZoomedWidth() const { return zoomedImageRect_.Right - zoomedImageRect_.Left; }
int32_t TViewPortMgr::ZoomedHeight() const { return zoomedImageRect_.Bottom - zoomedImageRect_.Top; }
int32_t TViewPortMgr::ViewWidth() const { return viewRect_.Right - viewRect_.Left; }
int32_t TViewPortMgr::ViewHeight() const { return viewRect_.Bottom - viewRect_.Top; }

void TViewPortMgr::SetImageAndView(TPoint imageSize, TPoint viewSize, TPoint viewOrigin)
{
    bool changed = false;
    if (imageSize.X != imageRect_.Right || imageSize.Y != imageRect_.Bottom || imageRect_.Left != 0 || imageRect_.Top != 0) {
        imageRect_ = {0, 0, imageSize.X, imageSize.Y};
        // An image of another size starts unscrolled, while the zoom factor in FitToZoomed is
        // kept. An image of the same size keeps its scroll position too.
        for (const int32_t i : {ZoomedToView, ViewToCentered}) steps_[size_t(i)].ShiftX = steps_[size_t(i)].ShiftY = 0;
        steps_[SourceToFit].MirrorHeight = imageSize.Y;
        changed = true;
    }
    TCoordinateSpaceMapping& origin = steps_[CenteredToOffset];
    if (viewOrigin.X != origin.ShiftX || viewOrigin.Y != origin.ShiftY || viewSize.X != ViewWidth() || viewSize.Y != ViewHeight()) {
        origin.ShiftX = viewOrigin.X;
        origin.ShiftY = viewOrigin.Y;
        viewRect_ = {0, 0, viewSize.X, viewSize.Y};
        clientViewRect_ = {viewOrigin.X, viewOrigin.Y, viewOrigin.X + viewSize.X, viewOrigin.Y + viewSize.Y};
        changed = true;
    }
    // Forced, because clientViewRect_ may already hold the new rectangle and the comparison in
    // SetViewRect would then see no change.
    if (changed) SetViewRect(clientViewRect_, true);
}

void TViewPortMgr::SetViewRect(const TRect& rect, bool force)
{
    if (!force && rect == clientViewRect_) return;
    const int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    const bool sizeChanged = force || width != RectWidth(clientViewRect_) || height != RectHeight(clientViewRect_);
    TPoint topLeft;
    if (sizeChanged) {
        // The image point at the view's corner has to be read while the old fit scale is still in
        // place; Anchor uses it below.
        topLeft = mappings_.UnmapPoint({0, 0}, ZoomedToView, SourceToFit);
        viewRect_ = {0, 0, width, height};
    }
    clientViewRect_ = rect;
    steps_[CenteredToOffset].ShiftX = rect.Left;
    steps_[CenteredToOffset].ShiftY = rect.Top;
    if (!sizeChanged) return;
    ViewCentre = {width / 2, height / 2};
    const double iw = RectWidth(imageRect_), ih = RectHeight(imageRect_);
    double scale;
    // Picks the tighter side by cross-multiplying, which needs no division. A 400 by 200 image in
    // a 200 by 200 view compares 40000 with 80000, so the width decides and the scale is 0.5.
    if (double(width) * ih < iw * height) scale = iw == 0 ? 0 : width / iw;
    else scale = ih == 0 ? 0 : height / ih;
    // An empty image or view can give 0, which could not be inverted, so 1.0 stands in.
    steps_[SourceToFit].Scale = scale == 0 ? 1.0 : scale;
    Anchor({0, 0}, topLeft);
}

TPoint TViewPortMgr::ScreenToImage(TPoint clientPoint) const { return mappings_.UnmapPoint(clientPoint, CenteredToOffset, SourceToFit); }
TPoint TViewPortMgr::ImageToScreen(TPoint imagePoint) const { return mappings_.MapPoint(imagePoint, SourceToFit, CenteredToOffset); }
// Stops after the scroll shift, leaving out centring and the view's offset.
TPoint TViewPortMgr::ImageToView(TPoint imagePoint) const { return mappings_.MapPoint(imagePoint, SourceToFit, ZoomedToView); }

int32_t TViewPortMgr::HScrollPage() const { return ViewWidth(); }
int32_t TViewPortMgr::VScrollPage() const { return std::max(ViewHeight(), 0); }

// A bar takes only the part of its thickness that the free space beside the image does not cover.
int32_t TViewPortMgr::HScrollBarLoss() const
{
    // The two loss methods call each other, but the call ends there: this one asks the other only
    // when the height overflows, and that settles the other's test before it could call back.
    const bool needed = ZoomedWidth() > ViewWidth() || (ZoomedHeight() > ViewHeight() && VScrollBarLoss() > 0);
    if (!needed) return 0;
    const int32_t free = ViewHeight() - ZoomedHeight();
    if (free < 0) return hScrollBarHeight_;
    // With a bar 17 thick and 5 pixels free, the loss is 12; with 17 or more free it is 0.
    return free < hScrollBarHeight_ ? hScrollBarHeight_ - free : 0;
}

int32_t TViewPortMgr::VScrollBarLoss() const
{
    const bool needed = ZoomedHeight() > ViewHeight() || (ZoomedWidth() > ViewWidth() && HScrollBarLoss() > 0);
    if (!needed) return 0;
    const int32_t free = ViewWidth() - ZoomedWidth();
    if (free < 0) return vScrollBarWidth_;
    return free < vScrollBarWidth_ ? vScrollBarWidth_ - free : 0;
}

// The vertical bar takes width, so its loss adds to the horizontal range: view 200, zoomed width
// 195 and a loss of 12 give a range of 12.
int32_t TViewPortMgr::HScrollRange() const { return VScrollBarLoss() + std::max(0, ZoomedWidth() - ViewWidth()); }
int32_t TViewPortMgr::VScrollRange() const { return HScrollBarLoss() + std::max(0, ZoomedHeight() - ViewHeight()); }

int32_t TViewPortMgr::HScrollMax() const
{
    const int32_t range = HScrollRange();
    // Chosen so that maximum - page + 1 equals the range: view 200 and range 12 give 211, and 211
    // - 200 + 1 is 12.
    return range > 0 ? ViewWidth() + range - 1 : range;
}

int32_t TViewPortMgr::VScrollMax() const
{
    const int32_t range = VScrollRange();
    return range > 0 ? ViewHeight() + range - 1 : range;
}

void TViewPortMgr::SetHScrollPos(int32_t n)
{
    if (n == HScrollPos()) return;
    // The scroll position is stored as a negative shift. It is taken as passed; ScrollTo is the
    // variant that clamps.
    steps_[ZoomedToView].ShiftX = -n;
    Recalculate();
}

void TViewPortMgr::SetVScrollPos(int32_t n)
{
    if (n == VScrollPos()) return;
    steps_[ZoomedToView].ShiftY = -n;
    Recalculate();
}

void TViewPortMgr::ScrollTo(int32_t x, int32_t y)
{
    x = std::clamp(x, 0, std::max(0, HScrollRange()));
    y = std::clamp(y, 0, std::max(0, VScrollRange()));
    steps_[ZoomedToView].ShiftX = -x;
    steps_[ZoomedToView].ShiftY = -y;
    Recalculate();
}

void TViewPortMgr::SetZoom(double factor)
{
    // Read before the scale changes, so that Anchor can bring the same image point back to
    // ViewCentre as far as the scroll limits allow. Factors below 1.0 count as 1.0, the fitted
    // size.
    const TPoint p = ScreenToImage(ViewCentre);
    steps_[FitToZoomed].Scale = factor < 1.0 ? 1.0 : factor;
    Anchor(ViewCentre, p);
}

void TViewPortMgr::Anchor(TPoint point, TPoint imagePoint)
{
    // With both shifts cleared, the mapping below gives the unscrolled position, and its distance
    // from the wanted point is the scroll shift.
    for (const int32_t i : {ZoomedToView, ViewToCentered}) steps_[size_t(i)].ShiftX = steps_[size_t(i)].ShiftY = 0;
    // Must precede the range calls below, which measure the zoomed image.
    zoomedImageRect_ = mappings_.MapRect(imageRect_, SourceToFit, FitToZoomed);
    const TPoint q = ImageToScreen(imagePoint);
    TCoordinateSpaceMapping& scroll = steps_[ZoomedToView];
    // Keeps the shift between -range and 0: with a range of 300, -450 becomes -300 and 20 becomes
    // 0.
    const auto limit = [](int32_t offset, int32_t range) {
        if (range < -offset) return -range;
        return offset > 0 ? 0 : offset;
    };
    scroll.ShiftX = limit(point.X - q.X, HScrollRange());
    scroll.ShiftY = limit(point.Y - q.Y, VScrollRange());
    Recalculate();
}

void TViewPortMgr::Recalculate()
{
    // Unmapping starts at the scroll step, so the old centring shift has no influence on the
    // visible part.
    const TDRect visible = Intersected(mappings_.UnmapRectF(ToDRect(viewRect_), ZoomedToView, SourceToFit), ToDRect(imageRect_));
    visibleImageRect_ = RoundedRect(visible);
    const TDRect inView = Intersected(mappings_.MapRectF(visible, SourceToFit, ZoomedToView), ToDRect(viewRect_));
    // An image smaller than the view sits in its middle, beside the bar the other axis may need.
    TCoordinateSpaceMapping& centre = steps_[ViewToCentered];
    int32_t x = ViewWidth() + viewRect_.Left - ZoomedWidth();
    // The bar's full thickness is taken off before halving: view 200, zoomed width 153 and a bar
    // of 17 leave 30, so the shift is 15.
    if (VScrollRange() > 0) x -= vScrollBarWidth_;
    centre.ShiftX = x > 0 ? Rounded(x / 2.0) : 0;
    int32_t y = ViewHeight() - ZoomedHeight();
    if (HScrollRange() > 0) y -= hScrollBarHeight_;
    centre.ShiftY = y > 0 ? Rounded(y / 2.0) : 0;
    // Comes last because it needs the new centring shift. A 400 by 200 image fitted into a 200 by
    // 200 view at the origin is 200 by 100, shifted down by 50, so DestRect is (0, 50, 200, 150).
    DestRect = RoundedRect(mappings_.MapRectF(inView, ViewToCentered, CenteredToOffset));
}

}  // namespace orbenta
