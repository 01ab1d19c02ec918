// Drawing into pixels with the toolkit's painter: a bitmap of 8-bit gray or 24-bit pixels with a
// painter open on it, whose rows are then copied into an image buffer. The acquisition
// pre-filters build their rounded-rectangle mask this way. Qt paints in true colour, so no palette
// is selected: an 8-bit bitmap takes the luminance of what is drawn. GUI-library code, usable from
// any one thread at a time (QImage painting needs no display).
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/util/Geometry.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

class QPainter;

namespace orbenta {

class TImageData;

class TBitmapDcImage : public TObject {
public:
    TBitmapDcImage();
    ~TBitmapDcImage() override;
    TBitmapDcImage(const TBitmapDcImage&) = delete;
    TBitmapDcImage& operator=(const TBitmapDcImage&) = delete;

    // A zero (black) bitmap of the size with a painter open on it: pixel format 1 gives 8-bit gray,
    // 2 24-bit colour (bytes blue, green, red). Raises "AllocDc: invalid pixel format" for any other
    // format; a failure leaves nothing allocated.
    void AllocDc(TPoint Size, int32_t PixelFormat);
    // Ends the painter and frees the bitmap; nothing when none is allocated.
    void FreeDc();

    // The painter while allocated, else none.
    QPainter* Dc() const { return painter_.get(); }
    // The first row in memory is the top row of the picture (the toolkit's order); rows are
    // RowSize bytes apart, ((bits per pixel x width + 31) div 32) x 4. Ends the painter's pending
    // work first (call after drawing).
    const uint8_t* Pixels();
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t RowSize() const { return rowSize_; }
    int32_t PixelFormat() const { return pixelFormat_; }

private:
    QImage bitmap_;
    std::unique_ptr<QPainter> painter_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t rowSize_ = 0;
    int32_t pixelFormat_ = 0;
};

// A new image (the caller owns it) of 8u C1 pixels of the size: 0 everywhere except a white (255)
// rounded rectangle Inset pixels inside each edge, its corners arcs of Radius pixels. With inset 0
// and radius 0 every pixel is 255.
std::unique_ptr<TImageData> CreateRoundRectMaskImage(TPoint Size, int32_t Inset, int32_t Radius);

// A new DIB (the caller owns it): the DIB (gray images made square-pixelled first) with everything
// outside the rounded rectangle of InsetMm and RadiusMm millimetres set to 0. Without a pixel size
// the rectangle covers the whole image. The result keeps the image's pixel size and precision.
HGLOBAL ApplyRoundRectMask(HGLOBAL Dib, double InsetMm, double RadiusMm);

}  // namespace orbenta
