// The viewport of one image window: image size, the client area it is shown in, zoom and pan,
// and every conversion between client (screen) and image coordinates. Image coordinates count
// pixel columns and rows from the image's top-left corner, y downwards.
//
// Pure arithmetic without a window; allocates nothing (it runs on every mouse move and for every
// annotation point drawn). Rectangles are kept as origin and size and handed out as two corners
// (TRect, right and bottom exclusive). Round is the halves-to-even rounding.
#pragma once

#include <cstdint>

#include "foundation/util/Geometry.h"

namespace orbenta {

class TImageViewCalculator {
public:
    // Origin and size.
    struct TOriginRect {
        int32_t Left = 0;
        int32_t Top = 0;
        int32_t Width = 0;
        int32_t Height = 0;
        friend bool operator==(const TOriginRect&, const TOriginRect&) = default;
    };

    TImageViewCalculator() { Reset(); }

    // Back to no image: not valid, zoom 1.0, no scroll bars, zero rectangles. The client
    // rectangle and the document mode stay.
    void Reset();
    // Reset, then the new image size, then a recalculation.
    void SetImageSize(int32_t Width, int32_t Height);
    void SetClientRect(const TRect& R);
    // Takes effect at the next recalculation.
    void SetScrollBarSizes(int32_t VerticalBarWidth, int32_t HorizontalBarHeight);
    void SetDocumentMode(bool Value);
    // Factors below 1.0 become 1.0; the current factor changes nothing.
    void SetZoom(double Factor);
    // Zooms to Factor (used unchanged) keeping the image point under P where clamping allows.
    void ZoomAt(const TPoint& P, double Factor);
    // Moves the pan origin, clamped into the image; true when P differed from the old origin
    // (before clamping).
    bool SetOrigin(const TPoint& P);
    // Pans by a client offset; true when the origin actually moved.
    bool ScrollBy(int32_t DX, int32_t DY);

    TRect GetClientRect() const { return Corners(clientRect_); }
    TRect GetViewRect() const { return Corners(viewRect_); }
    TRect GetDestRect() const { return Corners(destRect_); }
    TRect GetSourceRect() const { return Corners(sourceRect_); }
    TPoint GetImageSize() const { return {imageWidth_, imageHeight_}; }
    double GetZoom() const { return zoom_; }
    double GetBaseScale() const { return baseScale_; }
    double GetScaleX() const { return scaleX_; }
    double GetScaleY() const { return scaleY_; }
    bool FitByWidth() const { return fitByWidth_; }
    bool Valid() const { return valid_; }
    bool ScrollNeeded() const { return scrollNeeded_; }
    bool DocumentMode() const { return documentMode_; }

    // Client to image; (0, 0) while a scale is zero.
    TPoint ScreenToImage(const TPoint& P) const;
    TDPoint ScreenToImageF(const TDPoint& P) const;
    // Image to client, each coordinate clamped into [-32000, 32000].
    TDPoint ImageToScreenF(const TDPoint& P) const;
    TPoint ImageToScreen(const TPoint& P) const;
    TDPoint ImageToScreenDPoint(const TDPoint& P) const { return ImageToScreenF(P); }
    // Lengths: no origin.
    void ScreenDeltaToImage(const TPoint& D, TPoint& Result) const { Result = ScreenDeltaToImage(D); }
    TPoint ScreenDeltaToImage(const TPoint& D) const;
    TPoint ImageDeltaToScreen(const TPoint& D) const;
    // The corner (left, bottom) gives the result's left and top, (right, top) its right and
    // bottom: a normal rectangle comes out with top > bottom. Callers normalise.
    TRect ScreenRectToImage(const TRect& R) const;
    TRect ImageRectToScreen(const TRect& R) const;

    // Moves R inside Area keeping its size, shrinking it where it is larger than Area.
    static void ConstrainRect(TRect& R, const TOriginRect& Area);
    void ConstrainRectToImage(TRect& R) const { ConstrainRect(R, {0, 0, imageWidth_, imageHeight_}); }
    void ConstrainRectToDestRect(TRect& R) const { ConstrainRect(R, destRect_); }
    // Clamps the point held in R's left and top into the destination rectangle.
    void ClampPointToDestRect(TRect& R) const;
    // Moves R without resizing so that it lies in the client (resp. source) rectangle.
    void KeepInClientRect(TRect& R) const { KeepInArea(R, clientRect_); }
    void KeepInSourceRect(TRect& R) const { KeepInArea(R, sourceRect_); }

private:
    static TRect Corners(const TOriginRect& R) { return {R.Left, R.Top, R.Left + R.Width, R.Top + R.Height}; }
    static void KeepInArea(TRect& R, const TOriginRect& Area);
    void Recalculate();
    // Source size for the view size at the current scales; true when the image underfills the
    // view in the direction that does not set the scale.
    bool ComputeSourceSize();
    void ComputeScales();
    void ClampOrigin();

    int32_t scrollBarWidth_ = 0;
    int32_t scrollBarHeight_ = 0;
    bool scrollNeeded_ = false;
    bool valid_ = false;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;
    TOriginRect viewRect_;
    TOriginRect clientRect_;
    int32_t minViewWidth_ = 10;
    int32_t minViewHeight_ = 10;
    TOriginRect sourceRect_;
    TOriginRect destRect_;
    bool fitByWidth_ = true;
    double baseScale_ = 0;
    double zoom_ = 1.0;
    double scaleX_ = 0;
    double scaleY_ = 0;
    bool documentMode_ = false;
};

}  // namespace orbenta
