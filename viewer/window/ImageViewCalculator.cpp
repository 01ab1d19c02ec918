#include "viewer/window/ImageViewCalculator.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

constexpr double ZeroScale = 1e-12;
constexpr double ScreenLimit = 32000.0;

int32_t Round32(double Value) { return static_cast<int32_t>(Round(Value)); }

bool IsZeroScale(double Scale) { return std::fabs(Scale) <= ZeroScale; }

// A delta over a zero scale (no image shown yet) is no movement rather than an overflow.
int32_t DeltaOverScale(int32_t Delta, double Scale) { return IsZeroScale(Scale) ? 0 : Round32(Delta / Scale); }

}  // namespace

void TImageViewCalculator::Reset() {
    valid_ = false;
    scrollNeeded_ = false;
    zoom_ = 1.0;
    scrollBarWidth_ = 0;
    scrollBarHeight_ = 0;
    imageWidth_ = 0;
    imageHeight_ = 0;
    viewRect_ = clientRect_;
    minViewWidth_ = 10;
    minViewHeight_ = 10;
    sourceRect_ = {};
    destRect_ = {};
}

void TImageViewCalculator::SetImageSize(int32_t Width, int32_t Height) {
    Reset();
    imageWidth_ = Width;
    imageHeight_ = Height;
    Recalculate();
}

void TImageViewCalculator::SetClientRect(const TRect& R) {
    clientRect_ = {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top};
    Recalculate();
}

void TImageViewCalculator::SetScrollBarSizes(int32_t VerticalBarWidth, int32_t HorizontalBarHeight) {
    scrollBarWidth_ = VerticalBarWidth;
    scrollBarHeight_ = HorizontalBarHeight;
}

void TImageViewCalculator::SetDocumentMode(bool Value) {
    if (Value == documentMode_) return;
    documentMode_ = Value;
    Recalculate();
}

void TImageViewCalculator::SetZoom(double Factor) {
    if (Factor == zoom_) return;
    zoom_ = Factor >= 1.0 ? Factor : 1.0;
    Recalculate();
}

void TImageViewCalculator::ZoomAt(const TPoint& P, double Factor) {
    const TPoint Before = ScreenToImage(P);
    zoom_ = Factor;
    Recalculate();
    const TPoint After = ScreenToImage(P);
    sourceRect_.Left += Before.X - After.X;
    sourceRect_.Top += Before.Y - After.Y;
    ClampOrigin();
}

bool TImageViewCalculator::SetOrigin(const TPoint& P) {
    if (P.X == sourceRect_.Left && P.Y == sourceRect_.Top) return false;
    sourceRect_.Left = P.X;
    sourceRect_.Top = P.Y;
    ClampOrigin();
    return true;
}

bool TImageViewCalculator::ScrollBy(int32_t DX, int32_t DY) {
    const TPoint Old{sourceRect_.Left, sourceRect_.Top};
    SetOrigin({DeltaOverScale(DX, scaleX_) + Old.X, DeltaOverScale(DY, scaleY_) + Old.Y});
    return sourceRect_.Left != Old.X || sourceRect_.Top != Old.Y;
}

TPoint TImageViewCalculator::ScreenToImage(const TPoint& P) const {
    if (IsZeroScale(scaleX_) || IsZeroScale(scaleY_)) return {};
    return {Round32((P.X - destRect_.Left) / scaleX_) + sourceRect_.Left,
            Round32((P.Y - destRect_.Top) / scaleY_) + sourceRect_.Top};
}

TDPoint TImageViewCalculator::ScreenToImageF(const TDPoint& P) const {
    if (IsZeroScale(scaleX_) || IsZeroScale(scaleY_)) return {};
    return {(P.X - destRect_.Left) / scaleX_ + sourceRect_.Left, (P.Y - destRect_.Top) / scaleY_ + sourceRect_.Top};
}

TDPoint TImageViewCalculator::ImageToScreenF(const TDPoint& P) const {
    const double X = (P.X - sourceRect_.Left) * scaleX_ + destRect_.Left;
    const double Y = (P.Y - sourceRect_.Top) * scaleY_ + destRect_.Top;
    return {std::clamp(X, -ScreenLimit, ScreenLimit), std::clamp(Y, -ScreenLimit, ScreenLimit)};
}

TPoint TImageViewCalculator::ImageToScreen(const TPoint& P) const {
    const TDPoint S = ImageToScreenF({static_cast<double>(P.X), static_cast<double>(P.Y)});
    return {Round32(S.X), Round32(S.Y)};
}

TPoint TImageViewCalculator::ScreenDeltaToImage(const TPoint& D) const {
    return {DeltaOverScale(D.X, scaleX_), DeltaOverScale(D.Y, scaleY_)};
}

TPoint TImageViewCalculator::ImageDeltaToScreen(const TPoint& D) const {
    return {Round32(D.X * scaleX_), Round32(D.Y * scaleY_)};
}

TRect TImageViewCalculator::ScreenRectToImage(const TRect& R) const {
    const TPoint A = ScreenToImage({R.Left, R.Bottom});
    const TPoint B = ScreenToImage({R.Right, R.Top});
    return {A.X, A.Y, B.X, B.Y};
}

TRect TImageViewCalculator::ImageRectToScreen(const TRect& R) const {
    const TPoint A = ImageToScreen({R.Left, R.Bottom});
    const TPoint B = ImageToScreen({R.Right, R.Top});
    return {A.X, A.Y, B.X, B.Y};
}

void TImageViewCalculator::ConstrainRect(TRect& R, const TOriginRect& Area) {
    const int32_t AreaRight = Area.Left + Area.Width;
    const int32_t AreaBottom = Area.Top + Area.Height;
    const int32_t Width = R.Right - R.Left;
    const int32_t Height = R.Bottom - R.Top;
    if (R.Left < Area.Left) {
        R.Right = std::min(Area.Left + Width, AreaRight);
        R.Left = Area.Left;
    } else if (R.Right > AreaRight) {
        R.Left = std::max(AreaRight - Width, Area.Left);
        R.Right = AreaRight;
    }
    if (R.Top < Area.Top) {
        R.Bottom = std::min(Area.Top + Height, AreaBottom);
        R.Top = Area.Top;
    } else if (R.Bottom > AreaBottom) {
        R.Top = std::max(AreaBottom - Height, Area.Top);
        R.Bottom = AreaBottom;
    }
}

void TImageViewCalculator::ClampPointToDestRect(TRect& R) const {
    R.Left = std::clamp(R.Left, destRect_.Left, destRect_.Left + destRect_.Width - 1);
    R.Top = std::clamp(R.Top, destRect_.Top, destRect_.Top + destRect_.Height - 1);
}

void TImageViewCalculator::KeepInArea(TRect& R, const TOriginRect& Area) {
    int32_t DY = 0;
    if (Area.Top + Area.Height < R.Bottom) {
        DY = Area.Top + Area.Height - R.Bottom;
    } else if (R.Top < Area.Top) {
        DY = Area.Top - R.Top;
    }
    int32_t DX = 0;
    if (Area.Left + Area.Width < R.Right) {
        DX = Area.Left + Area.Width - R.Right;
    } else if (R.Left < Area.Left) {
        DX = Area.Left - R.Left;
    }
    if (DX == 0 && DY == 0) return;
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}

void TImageViewCalculator::ComputeScales() {
    baseScale_ = fitByWidth_ ? static_cast<double>(viewRect_.Width) / imageWidth_
                             : static_cast<double>(viewRect_.Height) / imageHeight_;
    scaleX_ = baseScale_ * zoom_;
    scaleY_ = scaleX_;
}

bool TImageViewCalculator::ComputeSourceSize() {
    sourceRect_.Width = Round32(viewRect_.Width / scaleX_);
    sourceRect_.Height = Round32(viewRect_.Height / scaleY_);
    if (fitByWidth_ && sourceRect_.Height > imageHeight_) {
        sourceRect_.Height = imageHeight_;
        return true;
    }
    if (!fitByWidth_ && sourceRect_.Width > imageWidth_) {
        sourceRect_.Width = imageWidth_;
        return true;
    }
    return false;
}

void TImageViewCalculator::ClampOrigin() {
    if (sourceRect_.Left < 0) {
        sourceRect_.Left = 0;
    } else if (sourceRect_.Left + sourceRect_.Width > imageWidth_) {
        sourceRect_.Left = imageWidth_ - sourceRect_.Width;
    }
    if (sourceRect_.Top < 0) {
        sourceRect_.Top = 0;
    } else if (sourceRect_.Top + sourceRect_.Height > imageHeight_) {
        sourceRect_.Top = imageHeight_ - sourceRect_.Height;
    }
}

void TImageViewCalculator::Recalculate() {
    viewRect_ = clientRect_;
    valid_ = imageWidth_ > 0 && imageHeight_ > 0 && minViewWidth_ + scrollBarWidth_ < clientRect_.Width &&
             minViewHeight_ + scrollBarHeight_ < clientRect_.Height;
    if (!valid_) {
        scrollNeeded_ = false;
        return;
    }
    // The client relatively wider than the image: the height limits.
    fitByWidth_ = documentMode_ || !(static_cast<double>(clientRect_.Width) / clientRect_.Height >
                                     static_cast<double>(imageWidth_) / imageHeight_);
    scrollNeeded_ = false;
    ComputeScales();
    bool Underfill = ComputeSourceSize();
    scrollNeeded_ = sourceRect_.Width < imageWidth_ || sourceRect_.Height < imageHeight_;
    if (scrollNeeded_) {
        viewRect_.Width -= scrollBarWidth_;
        // A document scrolls only vertically.
        if (!documentMode_) viewRect_.Height -= scrollBarHeight_;
        ComputeScales();
        Underfill = ComputeSourceSize();
    }
    ClampOrigin();
    destRect_.Height = Underfill && fitByWidth_ ? static_cast<int32_t>(Trunc(sourceRect_.Height * scaleY_))
                                                : viewRect_.Height;
    destRect_.Width = Underfill && !fitByWidth_ ? static_cast<int32_t>(Trunc(sourceRect_.Width * scaleX_))
                                                 : viewRect_.Width;
    const int32_t SpareWidth = viewRect_.Width - destRect_.Width;
    const int32_t SpareHeight = viewRect_.Height - destRect_.Height;
    destRect_.Left = viewRect_.Left + (SpareWidth > 0 ? Round32(SpareWidth / 2.0) : 0);
    destRect_.Top = viewRect_.Top + (SpareHeight > 0 ? Round32(SpareHeight / 2.0) : 0);
}

}  // namespace orbenta
