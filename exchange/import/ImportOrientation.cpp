/*
 * Turns imported images on two paths: JPEG bytes go through a chain of lossless transforms, each
 * reading the block the previous one produced, while a bitmap gets its turn and mirrors encoded
 * into one flags value that is applied in a single call.
 */
#include "exchange/import/ImportOrientation.h"

#include <cstdint>

#include "imaging/codecs/JpegTransform.h"
#include "imaging/codecs/StoredImageCodes.h"

namespace orbenta {

namespace {

constexpr int32_t JpegMirrorX = 1;
constexpr int32_t JpegMirrorY = 2;
constexpr int32_t JpegRotate90Clockwise = 5;
constexpr int32_t JpegRotate180 = 6;
constexpr int32_t JpegRotate270Clockwise = 7;

}  // namespace

bool TransformImportJpeg(HGLOBAL Block, const TImportOrientation& Orientation, HGLOBAL& Result, size_t& ResultSize)
{
    Result = Block;
    ResultSize = GlobalSize(Block);
    // A half turn and both mirrors cancel out.
    if (Orientation.Rot180 && Orientation.MirrorX && Orientation.MirrorY) return true;
    // One rotation at most plus two mirrors fit the three slots; Rot270 with MirrorY gives codes
    // 5, 2 and a count of 2.
    int32_t codes[3] = {0, 0, 0};
    int32_t count = 0;
    if (Orientation.Rot90)
        codes[count++] = JpegRotate270Clockwise;
    else if (Orientation.Rot180)
        codes[count++] = JpegRotate180;
    else if (Orientation.Rot270)
        codes[count++] = JpegRotate90Clockwise;
    if (Orientation.MirrorX) codes[count++] = JpegMirrorX;
    if (Orientation.MirrorY) codes[count++] = JpegMirrorY;
    for (int32_t i = 0; i < count; ++i) {
        HGLOBAL next = nullptr;
        size_t nextSize = 0;
        const bool failed = JpegTransformHandle(Result, next, nextSize, codes[i], -1, 0) != 0;
        // Only an intermediate block is freed here, once the transform has read it and even when
        // that failed; Block belongs to the caller.
        if (Result != Block) GlobalFree(Result);
        if (failed) {
            Result = nullptr;
            ResultSize = 0;
            return false;
        }
        Result = next;
        ResultSize = nextSize;
    }
    return true;
}

void ApplyOrientationToDib(HGLOBAL& Dib, const TImportOrientation& Orientation)
{
    // Rot90 wins over Rot180, and Rot180 over Rot270, so Rot90 with Rot270 gives 1.
    const int32_t rotation = Orientation.Rot90 ? 1 : Orientation.Rot180 ? 2 : Orientation.Rot270 ? 3 : 0;
    uint32_t flags = 0;
    EncodeOrientationFlags(flags, rotation, Orientation.MirrorX, Orientation.MirrorY);
    ApplyOrientationFlags(flags, Dib);
}

}  // namespace orbenta
