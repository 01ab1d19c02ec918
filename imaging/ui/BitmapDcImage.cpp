/*
 * Paints shapes into a top-down Qt bitmap and uses one to black out the border of a scanned DIB.
 * AllocDc opens a painter on the bitmap, the caller draws through Dc, and Pixels ends the painter
 * before handing out the rows. CreateRoundRectMaskImage runs that sequence and copies the rows,
 * turned over, into a bottom-up image buffer. ApplyRoundRectMask turns millimetres into pixels,
 * copies the picture through such a mask and returns the result as a new DIB.
 */
#include "imaging/ui/BitmapDcImage.h"

#include <QPainter>

#include <cstring>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

TBitmapDcImage::TBitmapDcImage() = default;

TBitmapDcImage::~TBitmapDcImage() { FreeDc(); }

void TBitmapDcImage::AllocDc(TPoint Size, int32_t PixelFormat)
{
    // Released before the format check, so a call that throws leaves the object empty instead of
    // holding the previous bitmap.
    FreeDc();
    if (PixelFormat != IppFormat8uC1 && PixelFormat != IppFormat8uC3) throw Exception("AllocDc: invalid pixel format");
    QImage bitmap(Size.X, Size.Y, PixelFormat == IppFormat8uC1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    if (bitmap.isNull()) throw Exception("AllocDc: cannot create the bitmap");
    bitmap.fill(0);
    bitmap_ = std::move(bitmap);
    // Opened on the member, after the move: a painter keeps a pointer to its device, so it must
    // not be opened on the local image.
    painter_ = std::make_unique<QPainter>(&bitmap_);
    width_ = Size.X;
    height_ = Size.Y;
    pixelFormat_ = PixelFormat;
    // Rows are padded to four bytes: 5 gray pixels are 40 bits and take 8 bytes, 5 colour pixels
    // are 120 bits and take 16.
    rowSize_ = static_cast<int32_t>(DibWidthBytes(int64_t{IppBitsPerPixel(PixelFormat)} * Size.X));
}

void TBitmapDcImage::FreeDc()
{
    // The painter goes first, because it must not outlive the image it paints on.
    painter_.reset();
    bitmap_ = QImage();
    width_ = height_ = rowSize_ = pixelFormat_ = 0;
}

const uint8_t* TBitmapDcImage::Pixels()
{
    if (bitmap_.isNull()) return nullptr;
    // Drawing is over after this: Dc still returns the painter, but it is inactive until AllocDc
    // opens a new one.
    if (painter_ && painter_->isActive()) painter_->end();
    return bitmap_.constBits();
}

std::unique_ptr<TImageData> CreateRoundRectMaskImage(TPoint Size, int32_t Inset, int32_t Radius)
{
    TBitmapDcImage bitmap;
    bitmap.AllocDc(Size, IppFormat8uC1);
    QPainter& dc = *bitmap.Dc();
    // A pen would add an outline around the filled shape and shift its edge.
    dc.setPen(Qt::NoPen);
    dc.setBrush(Qt::white);
    // Aliased, the inset pixels of each side stay black: the white area is Size - 2 x Inset.
    dc.drawRoundedRect(QRectF(Inset, Inset, Size.X - 2.0 * Inset, Size.Y - 2.0 * Inset), Radius, Radius);
    const uint8_t* pixels = bitmap.Pixels();

    std::unique_ptr<TImageData> mask = TImageData::Create(true);
    mask->GetCore().InitIpp();
    IntfPtr<IHvxMemoryIpp> buffer = mask->GetCore().GetIppBuffer();
    buffer->Allocate(IppFormat8uC1, Size);
    // Buffers keep the bottom row first.
    for (int32_t y = 0; y < Size.Y; ++y) {
        // Of 4 rows, bitmap row 0 goes to buffer row 3. Only Size.X bytes are copied, since the
        // two row strides may differ.
        std::memcpy(IppPixelPtr(0, Size.Y - 1 - y, buffer->GetData(), IppFormat8uC1, buffer->GetStep()),
                    pixels + static_cast<ptrdiff_t>(y) * bitmap.RowSize(), static_cast<size_t>(Size.X));
    }
    return mask;
}

HGLOBAL ApplyRoundRectMask(HGLOBAL Dib, double InsetMm, double RadiusMm)
{
    TIppImage image;
    image.LoadFromGlobalHandle(Dib, static_cast<int64_t>(GlobalSize(Dib)), 0, -1, true, true);
    TImageDataCore& core = image.GetCore();
    const double m = core.GetMeanImageRes();
    int32_t inset = 0;
    int32_t radius = 0;
    // The mean resolution divides as micrometres per pixel: at 50, an inset of 2 mm gives 2 / 50 x
    // 1000 = 40 pixels. At 0 both values stay 0 and the mask is white throughout.
    if (m != 0) {
        inset = static_cast<int32_t>(Round(InsetMm / m * 1000));
        radius = static_cast<int32_t>(Round(RadiusMm / m * 1000));
    }
    IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
    const TPoint size = buffer->GetDimensions();
    // Sized from the loaded buffer, whose dimensions can differ from those of the DIB once its
    // pixels are made square.
    const std::unique_ptr<TImageData> mask = CreateRoundRectMaskImage(size, inset, radius);
    const std::unique_ptr<TIppImage> result = TIppImage::CreateLike(*buffer);
    // The masked image is the same picture: it keeps the pixel size and precision.
    result->GetCore().SetProps(core.GetPrecision(), core.GetOrgPrecision(), core.GetQuality(), core.GetImageRes());
    image.Processor()->CopyMaskedToImage(result->GetIppBuffer().get(), mask->GetCore().GetIppBuffer().get(),
                                         TPoint{0, 0}, IppiRect{0, 0, size.X, size.Y});
    size_t bytes = 0;
    return result->ConvertToDib(bytes, false);
}

}  // namespace orbenta
