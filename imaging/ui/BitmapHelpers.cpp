/*
 * Builds small standalone images for the user interface. The two drawing functions start from the
 * same transparent canvas and paint on it only when there is something to draw, so bad input
 * yields a blank bitmap. DecodeStoredPicture instead reads the declared size first and decodes
 * only after the limit check.
 */
#include "imaging/ui/BitmapHelpers.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>

#include <limits>

#include "platform/rtl/PixelAllocGate.h"

namespace orbenta {

namespace {

QImage TransparentBitmap(int32_t Width, int32_t Height)
{
    QImage bitmap(Width, Height, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    return bitmap;
}

}  // namespace

void ImageListItemToBitmap(const TImageList& List, int32_t Index, QImage& Bitmap)
{
    Bitmap = TransparentBitmap(List.Width, List.Height);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (Index < 0 || static_cast<size_t>(Index) >= List.Items.size() || Bitmap.isNull()) return;
    QPainter painter(&Bitmap);
    painter.drawImage(0, 0, List.Items[static_cast<size_t>(Index)]);
}

QImage CenterGraphicOnBitmap(const QImage& Graphic, int32_t Width, int32_t Height)
{
    QImage bitmap = TransparentBitmap(Width, Height);
    if (bitmap.isNull() || Graphic.isNull()) return bitmap;
    QPainter painter(&bitmap);
    // A larger graphic gets a negative offset and is cropped on both sides: 32 pixels on a width
    // of 16 start at -8.
    painter.drawImage((Width - Graphic.width()) / 2, (Height - Graphic.height()) / 2, Graphic);
    return bitmap;
}

QImage DecodeStoredPicture(const void* Data, int64_t Size, const char* Format, const char* What)
{
    if (Data == nullptr || Size <= 0 || Size > std::numeric_limits<int>::max()) return {};
    // Wraps the caller's memory without copying, so Data must stay valid until the read below is
    // done.
    const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(Data), static_cast<int>(Size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, Format);
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    // Counted at 4 bytes a pixel, whatever depth the picture has; the exception leaves before read
    // allocates the pixels.
    CheckedPixelBufferSize(size.width(), size.height(), 4, What);
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace orbenta
