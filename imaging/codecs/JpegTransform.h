// Lossless JPEG transforms: rotating, mirroring and turning to gray without recompression.
//
// The transform library is reached through one entry, JpegTransform, that takes a reader and a
// writer record and eight integers and returns 1 on failure. It is built on TurboJPEG's lossless
// transformer (the same operations as jpegtran) and bound once, on first use; TurboJPEG itself is
// loaded by the first transform, and a TurboJPEG that does not load fails every transform.
//
// Arguments as the program passes them: Transform 0 none, 1 mirror left to right, 2 mirror top
// to bottom, 3 transpose, 4 transverse, 5 rotate 90 degrees clockwise, 6 rotate 180, 7 rotate 270
// clockwise. Option2 (-1 for every rotation and mirroring) is not used: a transform is always
// exact or fails. It fails when the image has partial edge blocks (its width or height is no
// multiple of the block size) along an edge that the transform would move, as jpegtran -perfect
// does; the image is never cropped and no edge block is left unturned. A caller that must turn
// such an image decodes and encodes it again. GrayOption -1 keeps only the luminance (a gray
// JPEG). Option4 to Option8 are reserved and must be 0. Markers (EXIF, ICC, comments) are kept.
// Every warning of the decoder (truncated or corrupt data included) fails the transform, so a
// damaged file is never passed on as a good one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TStream;

struct TJpegTransStreamRec;
// Moves up to Count bytes between Buffer and the record's stream; returns the count moved, 0 at
// the end of the data or on any failure.
using TJpegTransStreamFunc = int32_t (*)(TJpegTransStreamRec* Rec, void* Buffer, int32_t Count);

struct TJpegTransStreamRec {
    TJpegTransStreamFunc Func = nullptr;
    TStream* Stream = nullptr;
};

using TJpegTransformFunc = int32_t (*)(TJpegTransStreamRec* Reader, TJpegTransStreamRec* Writer, int32_t Transform,
                                       int32_t Option2, int32_t GrayOption, int32_t Option4, int32_t Option5,
                                       int32_t Option6, int32_t Option7, int32_t Option8);

// The transform entry: reads the whole JPEG through Reader, writes the result through Writer.
// 0 on success, 1 on failure (unreadable or damaged JPEG, unknown transform, a transform the
// image's partial edge blocks do not allow, an image whose coefficients would exceed the pixel
// buffer limit of platform/rtl/PixelAllocGate.h, a short write).
int32_t JpegTransform(TJpegTransStreamRec* Reader, TJpegTransStreamRec* Writer, int32_t Transform, int32_t Option2,
                      int32_t GrayOption, int32_t Option4, int32_t Option5, int32_t Option6, int32_t Option7,
                      int32_t Option8);

// Binds the transform entry (once; nothing when bound).
void LoadJpegTransLib();

// Binds the library and transforms Source (from its position) into Destination; the entry's
// result.
int32_t JpegTransformStream(TStream& Source, TStream& Destination, int32_t Transform, int32_t Option2,
                            int32_t GrayOption, int32_t Option4 = 0, int32_t Option5 = 0, int32_t Option6 = 0,
                            int32_t Option7 = 0, int32_t Option8 = 0);

// Transforms the JPEG in a global memory block (the whole block) or in caller memory. On
// success NewBlock is a new zero-filled movable block of NewSize bytes holding the result (the
// caller owns it) and the result is 0; on failure NewBlock is nullptr, NewSize 0 and the result 1.
int32_t JpegTransformHandle(HGLOBAL Block, HGLOBAL& NewBlock, size_t& NewSize, int32_t Transform, int32_t Option2,
                            int32_t GrayOption, int32_t Option4 = 0, int32_t Option5 = 0, int32_t Option6 = 0,
                            int32_t Option7 = 0, int32_t Option8 = 0);
int32_t JpegTransformBuffer(const void* Data, size_t Count, HGLOBAL& NewBlock, size_t& NewSize, int32_t Transform,
                            int32_t Option2, int32_t GrayOption, int32_t Option4 = 0, int32_t Option5 = 0,
                            int32_t Option6 = 0, int32_t Option7 = 0, int32_t Option8 = 0);

// The lossless JPEG transform of an operation on the shown image (RotateMirrorDib's codes, whose
// quarter turns 3 and 5 are the JPEG's 270 and 90). A JPEG file that holds the shown image upside
// down (the flags say so) turns the other way: a quarter turn of the upside-down picture is the
// opposite quarter turn of the shown image.
int32_t JpegTransformOfOperation(int32_t Operation, bool UpsideDown);

}  // namespace orbenta
