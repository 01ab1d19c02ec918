// Small bitmap helpers of the user interface: an image-list item and a centred graphic as bitmaps
// of their own, on a transparent background, and pictures others stored decoded within the
// program's pixel limit.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace orbenta {

// Images of one size, as toolbars and lists keep their icons.
struct TImageList {
    int32_t Width = 16;
    int32_t Height = 16;
    std::vector<QImage> Items;
};

// Bitmap becomes the list's size, transparent, with item Index drawn at (0, 0); an index outside
// the list draws nothing.
void ImageListItemToBitmap(const TImageList& List, int32_t Index, QImage& Bitmap);

// A new transparent bitmap of Width x Height with the graphic drawn at
// ((Width - its width) div 2, (Height - its height) div 2).
QImage CenterGraphicOnBitmap(const QImage& Graphic, int32_t Width, int32_t Height);

// Decodes a picture in Format ("BMP", ...) that another program or the database stored: its
// declared size is checked against the program's pixel limit before any pixel is decoded (a few
// bytes can declare hundreds of megabytes). Raises EImageTooLarge, naming What, beyond the limit;
// bytes that are no such picture give a null image.
QImage DecodeStoredPicture(const void* Data, int64_t Size, const char* Format, const char* What);

}  // namespace orbenta
