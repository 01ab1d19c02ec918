#include "imaging/ui/BitmapHelpers.h"

#include <QPainter>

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
    if (Index < 0 || static_cast<size_t>(Index) >= List.Items.size() || Bitmap.isNull()) return;
    QPainter painter(&Bitmap);
    painter.drawImage(0, 0, List.Items[static_cast<size_t>(Index)]);
}

QImage CenterGraphicOnBitmap(const QImage& Graphic, int32_t Width, int32_t Height)
{
    QImage bitmap = TransparentBitmap(Width, Height);
    if (bitmap.isNull() || Graphic.isNull()) return bitmap;
    QPainter painter(&bitmap);
    painter.drawImage((Width - Graphic.width()) / 2, (Height - Graphic.height()) / 2, Graphic);
    return bitmap;
}

}  // namespace orbenta
