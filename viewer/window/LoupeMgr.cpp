/*
 * Magnifies the part of a window's image under the cursor. Prepare copies the shown pixels once
 * into padded_, with a margin around them, and sizes the bitmap bits_; until it has succeeded,
 * active_ stays false and moves draw nothing. After that Move turns the cursor into a region of
 * the copy, resamples it into bits_ and asks the window for a rebuild. The window calls Draw back
 * from its own paint path, so nothing here paints to the screen directly. Hide drops the copy, and
 * a new Prepare is needed before the loupe can work again.
 */
#include "viewer/window/LoupeMgr.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/imglib/IppTypes.h"
#include "platform/rtl/RtlMath.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

constexpr int32_t NoPoint = 2147483647;
constexpr int32_t CubicInterpolation = 4;

}  // namespace

double LoupeMagnification(int32_t ZoomIndex) {
    static constexpr double Steps[] = {1.25, 1.5, 2.0, 3.0, 4.0};
    return ZoomIndex >= 0 && ZoomIndex < 5 ? Steps[ZoomIndex] : 2.0;
}

int32_t LoupeSizeDivisor(int32_t SizeIndex) {
    static constexpr int32_t Divisors[] = {6, 8, 10};
    return SizeIndex >= 0 && SizeIndex < 3 ? Divisors[SizeIndex] : 8;
}

// The odd side leaves one middle pixel for the cursor. A client area of 1200 x 800 with the medium
// size gives 1200 / 8 = 150, which is even, so 151: 75 pixels on either side of the centre.
int32_t LoupeSide(int32_t ClientWidth, int32_t ClientHeight, int32_t SizeIndex) {
    const int32_t Side = std::max(ClientWidth, ClientHeight) / LoupeSizeDivisor(SizeIndex);
    return Side % 2 == 0 ? Side + 1 : Side;
}

TLoupeMgr::TLoupeMgr(TO3BitmapWindow& Window) : window_(Window), padded_(TIppImage::CreateWH(1, 1, 1)) {}

TLoupeMgr::~TLoupeMgr() = default;

// The image area that fills the square: its side in image pixels, divided by the magnification.
// Where one client pixel shows one image pixel, a side of 151 at magnification 2 gives 75.5,
// rounded to 76.
TPoint TLoupeMgr::RegionSize() const {
    const TImageWindowSettings& S = window_.WindowSettings();
    const double Magnification = LoupeMagnification(S.LoupeZoomIndex);
    const TPoint Screen = window_.ScreenDeltaToImage({side_, side_});
    return {static_cast<int32_t>(Round(Screen.X / Magnification)),
            static_cast<int32_t>(Round(Screen.Y / Magnification))};
}

void TLoupeMgr::Prepare() {
    lastPoint_ = {NoPoint, NoPoint};
    side_ = LoupeSide(window_.width(), window_.height(), window_.WindowSettings().LoupeSizeIndex);
    TLockedDib Locked(window_.GetShownPixels());
    void* Dib = Locked.Dib();
    if (!Dib) return;
    const int32_t BitCount = DibBitCount(Dib);
    const bool HasTable = DibNumColors(Dib) > 0;
    if ((HasTable && BitCount != 8) || (!HasTable && BitCount != 24)) {
        // The window shows 8-bit palette images and 24-bit colour; nothing else is magnified.
        LogImage("Loupe: image format not supported", llWarning);
        return;
    }
    pixelFormat_ = HasTable ? 1 : 2;
    const int32_t BytesPerPixel = HasTable ? 1 : 3;
    // Rows are rounded up to a multiple of 4 bytes. A side of 151 takes 152 bytes in 8-bit and 456
    // in 24-bit, where the 453 pixel bytes get 3 of padding.
    rowSize_ = (BytesPerPixel * side_ + 3) & ~3;
    bits_.assign(size_t(rowSize_) * size_t(side_), 0);
    colourTable_.clear();
    if (HasTable) colourTable_ = window_.GetShownColours();

    sourceSize_ = RegionSize();
    const TDibSize Size = DibGetSize(Dib);
    imageHeight_ = Size.Height;
    // The margin is half a region plus one pixel on each side. Move keeps the centre inside the
    // image, so a region at the border reaches out by no more than that. A region 76 wide widens
    // the copy by 78 and puts the image at column 39.
    padded_ = TIppImage::CreateWH(pixelFormat_, Size.Width + sourceSize_.X + 2, Size.Height + sourceSize_.Y + 2);
    padded_->AttachProcessor();
    origin_ = {sourceSize_.X / 2 + 1, sourceSize_.Y / 2 + 1};
    TImageProcessor& Copy = *padded_->Processor();
    const auto* Bits = static_cast<const uint8_t*>(DibGetBits(Dib));
    const int64_t DibRow = DibRowBytes(Dib);
    const bool TopDown = DibHeight(Dib) < 0;
    for (int32_t Row = 0; Row < Size.Height; ++Row) {
        // Rows are kept bottom-up, as a bottom-up DIB stores them.
        const int32_t Stored = TopDown ? Size.Height - 1 - Row : Row;
        std::memcpy(Copy.PixelPtrAt(origin_.X, origin_.Y + Row), Bits + Stored * DibRow,
                    size_t(Size.Width) * size_t(BytesPerPixel));
    }
    active_ = true;
}

void TLoupeMgr::Hide() {
    if (!active_) return;
    bits_.clear();
    // A one-pixel image takes the place of the large copy, so padded_ is never null.
    padded_ = TIppImage::CreateWH(1, 1, 1);
    active_ = false;
}

void TLoupeMgr::MouseDown(int32_t X, int32_t Y) {
    pressed_ = true;
    Move(X, Y);
}

void TLoupeMgr::MouseMove(int32_t X, int32_t Y) { Move(X, Y); }

void TLoupeMgr::MouseUp() {
    // IsShown is false from here on, so the rebuild requested next paints the image without the
    // loupe.
    pressed_ = false;
    window_.RebuildPaintBuffer(TO3BitmapWindow::RebuildAnnotations);
    lastPoint_ = {NoPoint, NoPoint};
}

bool TLoupeMgr::Move(int32_t X, int32_t Y) {
    const bool Down = window_.MouseIsDown();
    // The button state is returned even when nothing is resampled. A repeated position is skipped;
    // Prepare and MouseUp set lastPoint_ to NoPoint so that the next move counts as new even at
    // the same place.
    if (!Down || !active_ || (X == lastPoint_.X && Y == lastPoint_.Y)) return Down;
    lastPoint_ = {X, Y};
    // ClampPointToDestRect works on a rectangle's left and top, so the point travels as an empty
    // one.
    TRect Point{X, Y, X, Y};
    window_.GetCalculator().ClampPointToDestRect(Point);
    centre_ = {Point.Left, Point.Top};
    screenRect_.Left = centre_.X - side_ / 2;
    screenRect_.Top = centre_.Y - side_ / 2;
    screenRect_.Right = screenRect_.Left + side_;
    screenRect_.Bottom = screenRect_.Top + side_;

    imagePoint_ = window_.GetCalculator().ScreenToImage(centre_);
    sourceSize_ = RegionSize();
    sourceRect_.Left = imagePoint_.X - sourceSize_.X / 2;
    sourceRect_.Top = imagePoint_.Y - sourceSize_.Y / 2;
    sourceRect_.Right = sourceRect_.Left + sourceSize_.X;
    sourceRect_.Bottom = sourceRect_.Top + sourceSize_.Y;

    // The copy's rows run bottom-up: the region's bottom edge gives its first row.
    padded_->Processor()->ResampleTo(origin_.X + sourceRect_.Left, origin_.Y + imageHeight_ - sourceRect_.Bottom,
                                     sourceSize_.X, sourceSize_.Y, CubicInterpolation, bits_.data(), rowSize_, side_,
                                     side_);
    window_.RebuildPaintBuffer(TO3BitmapWindow::RebuildAnnotations | TO3BitmapWindow::RebuildLoupe);
    return Down;
}

QImage TLoupeMgr::LoupeImage() const {
    if (bits_.empty()) return {};
    // This QImage only borrows bits_. The mirrored result returned below has its own pixels, so it
    // stays valid when the next move overwrites the buffer.
    QImage Bottom(bits_.data(), side_, side_, rowSize_,
                  pixelFormat_ == 1 ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (pixelFormat_ == 1) Bottom.setColorTable(colourTable_);
    return Bottom.mirrored(false, true);
}

void TLoupeMgr::Draw(QImage& PaintBm) const {
    if (bits_.empty()) return;
    QPainter Canvas(&PaintBm);
    Canvas.setPen(Qt::gray);
    Canvas.setBrush(Qt::NoBrush);
    // The frame lies one pixel outside the loupe on every side.
    Canvas.drawRect(QRect(screenRect_.Left - 1, screenRect_.Top - 1, side_ + 1, side_ + 1));
    Canvas.drawImage(QPoint(screenRect_.Left, screenRect_.Top), LoupeImage());
}

}  // namespace orbenta
