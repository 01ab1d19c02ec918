// Packed DIBs (movable global memory blocks, rows bottom row first) on Qt paint devices: drawing a
// scaled region of a DIB, and converting between DIBs and QImage, the toolkit's bitmap. Qt paints
// in true colour, so no logical palette is selected or realised: the DIB's own colour table gives
// the colours. GUI thread only, like every QPainter on a widget.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

#include "platform/win/GlobalMemory.h"

class QPainter;

namespace orbenta {

// Draws the DIB's region (SourceX, SourceY, SourceWidth, SourceHeight; stored coordinates, Y
// counting rows from the first stored one, the bottom of the picture) scaled into the rectangle
// (DestX, DestY, DestWidth, DestHeight) of the painter's device: nearest neighbour without Smooth,
// super-sampling with Smooth when the destination is smaller in both directions, cubic otherwise.
// 8- and 24-bit DIBs are drawn as they are, 16- and 32-bit ones through 24-bit colour, 1- to
// 7-bit ones through 8-bit gray. Nothing is drawn for a block that cannot be used, a size of 0 or
// less, or a region that is not inside the image. Returns 0; raises as the codec library's
// binding does.
int32_t DrawDibToDc(QPainter& Dc, HGLOBAL Handle, int32_t DestX, int32_t DestY, int32_t DestWidth,
                    int32_t DestHeight, int32_t SourceX, int32_t SourceY, int32_t SourceWidth, int32_t SourceHeight,
                    bool Smooth);

// The colours DrawDibToDc shows a DIB of up to 8 bits in: the DIB's own colour table for 8 bits
// (filled up to 256 entries with black), the gray ramp for 1 to 7 bits, whose values are drawn
// through 8-bit gray. Empty for deeper DIBs and unusable blocks.
QList<QRgb> DibShownColourTable(HGLOBAL Handle);

// Resamples the DIB's region as DrawDibToDc does, but keeps values instead of colours: Target, an
// 8-bit indexed image, receives in its rectangle Dest the values of a DIB of up to 8 bits (the
// indices of an 8-bit DIB, the gray levels of a 1- to 7-bit one) upright, to be shown through
// DibShownColourTable. Its colour table and the pixels outside Dest stay. False, with nothing
// written, where DrawDibToDc would draw nothing, for deeper DIBs, for another Target format and
// when Dest does not lie inside Target.
bool ResampleDibValues(HGLOBAL Handle, QImage& Target, const QRect& Dest, int32_t SourceX, int32_t SourceY,
                       int32_t SourceWidth, int32_t SourceHeight, bool Smooth);

// Writes the pixels of Source, an 8-bit indexed image, in its rectangle Part mapped through its
// colour table into Target (32-bit RGB, ARGB or premultiplied ARGB; opaque colours) with Part's
// top-left corner at At; indices past the table give black. Only what lies in both images is
// written; large parts are split into row bands on several threads.
void MapIndexedToRgb32(const QImage& Source, const QRect& Part, QImage& Target, const QPoint& At);

// Draws the rectangle Part of Values, an 8-bit indexed image, through its colour table as
// MapIndexedToRgb32 maps it, with Part's top-left corner at At of the painter. A painter that
// draws into a 32-bit image by whole pixels, without a clip of its own, blending or transparency,
// gets the colours written into that image at once (inside the paint event's region); others are
// drawn a band of rows at a time.
void DrawIndexedImage(QPainter& Dc, const QPoint& At, const QImage& Values, const QRect& Part);

// A new image of the DIB's size: 8-bit indexed with the colour table for DIBs of 1 to 8 bits,
// 24-bit colour for deeper ones. A null image for no or an unusable block.
QImage DibHandleToBitmap(HGLOBAL Handle);

// A new DIB of the image: 8-bit images (indexed or gray) become 8-bit DIBs with the gray ramp
// (their indices kept, their own colour table not), 24-bit images stay 24-bit and 32-bit images
// become 24-bit. Other formats show "BitmapToDib: unsupported pixel format" as an error message
// and are converted to 24-bit. None (Size 0) for a null image or when the block cannot be had.
HGLOBAL BitmapToDib(const QImage& Bitmap, size_t& Size);
// The same, except that other formats give none (after the message).
HGLOBAL BitmapToDibHandle(const QImage& Bitmap, size_t& Size);

// The image's colour table (at most 256 entries; Count receives how many): true when it has
// entries and in every one red, green and blue differ pairwise by at most Tolerance.
bool GetBitmapGrayPalette(const QImage& Bitmap, int32_t& Count, int32_t Tolerance);

}  // namespace orbenta
