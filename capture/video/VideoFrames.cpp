/*
 * Works on frames as packed DIBs in global memory: fills in a resolution, turns and mirrors a
 * copy, reduces a colourless frame to gray and copies a grabbed frame. No state survives a call,
 * so the functions can be used in whatever order the caller needs. Those that make a frame leave
 * their input unchanged and return null when they cannot; SetMissingResolution alone writes into
 * the block it is given.
 */
#include "capture/video/VideoFrames.h"

#include <algorithm>
#include <cstring>

#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"

namespace orbenta {

TFramePixelSize FramePixelSize(const TBitmapInfoHeader& Header)
{
    // One missing axis is enough for the default on both, which also keeps a zero divisor out of
    // the next line. 10,000 pixels per metre give 100 micrometres.
    if (Header.biXPelsPerMeter == 0 || Header.biYPelsPerMeter == 0) return {};
    return {1000000.0 / Header.biXPelsPerMeter, 1000000.0 / Header.biYPelsPerMeter};
}

void SetMissingResolution(HGLOBAL Dib, int32_t PelsPerMeter)
{
    const TLockedBlock block(Dib);
    if (block.Data() == nullptr || block.Size() < sizeof(TBitmapInfoHeader)) return;
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(block.Data());
    // One known axis blocks the change, so a value the source supplied is not overwritten.
    if (header->biXPelsPerMeter != 0 || header->biYPelsPerMeter != 0) return;
    header->biXPelsPerMeter = PelsPerMeter;
    header->biYPelsPerMeter = PelsPerMeter;
}

namespace {

// Copies block.Size() bytes without looking at the header, so a palette or trailing bytes come
// along.
HGLOBAL CopyBlock(HGLOBAL Dib)
{
    const TLockedBlock source(Dib);
    if (source.Data() == nullptr) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, source.Size());
    if (copy == nullptr) return nullptr;
    const TLockedBlock target(copy);
    if (source.Size() > 0) std::memcpy(target.Data(), source.Data(), source.Size());
    return copy;
}

// Replaces Dib by the result of RotateMirrorDib in place; false (Dib freed) when that failed.
bool Step(HGLOBAL& Dib, int32_t Code)
{
    HGLOBAL result = RotateMirrorDib(Dib, Code, true);
    if (result == nullptr) {
        GlobalFree(Dib);
        Dib = nullptr;
        return false;
    }
    Dib = result;
    return true;
}

}  // namespace

HGLOBAL ApplyOrientation(HGLOBAL Dib, const TFrameOrientation& Orientation)
{
    HGLOBAL result = CopyBlock(Dib);
    if (result == nullptr || !Orientation.IsSet()) return result;
    // RotateMirrorDib's codes: 3, 4, 5 a quarter, half and three-quarter turn; 1 mirror X, 2 mirror Y.
    const int32_t degrees = Orientation.Degrees();
    // Rotate90 alone gives 90 degrees and code 3, Rotate180 alone 180 and code 4, both together
    // 270 and code 5. The turn must come before the mirrors: a quarter turn and a single mirror
    // give another picture when swapped. When Step fails it has already freed the copy, so nothing
    // is left to release here.
    if (degrees != 0 && !Step(result, 2 + degrees / 90)) return nullptr;
    if (Orientation.MirrorX && !Step(result, 1)) return nullptr;
    if (Orientation.MirrorY && !Step(result, 2)) return nullptr;
    return result;
}

HGLOBAL ReduceToGray(HGLOBAL Dib, int32_t Tolerance)
{
    const TLockedBlock block(Dib);
    // The pixel loops take their bounds from the header, so the block is checked against it first.
    if (block.Data() == nullptr || block.Size() < sizeof(TBitmapInfoHeader) ||
        !DibFitsIn(block.Data(), static_cast<int64_t>(block.Size())))
        return nullptr;
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(block.Data());
    if (header->biSize < sizeof(TBitmapInfoHeader) || header->biBitCount != 24 || header->biCompression != BI_RGB)
        return nullptr;
    const TDibSize size = DibGetSize(header);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(block.Data()));
    const int64_t rowBytes = DibRowBytes(header);
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* row = bits + y * rowBytes;
        for (int32_t x = 0; x < size.Width; ++x) {
            const uint8_t* p = row + 3 * x;
            const auto [low, high] = std::minmax({p[0], p[1], p[2]});
            // The first pixel beyond the tolerance ends the scan before anything is allocated.
            // With tolerance 4, the channels 100, 103 and 104 pass and become 307 / 3 = 102, while
            // 100, 103 and 105 make the whole frame count as coloured.
            if (high - low > Tolerance) return nullptr;
        }
    }
    size_t graySize = 0;
    HGLOBAL gray = DibCreateGrayHandle(size.Width, size.Height, 8, graySize);
    if (gray == nullptr) return nullptr;
    const TLockedBlock target(gray);
    auto* grayHeader = reinterpret_cast<TBitmapInfoHeader*>(target.Data());
    // A negative biHeight marks a top-down DIB; without its sign the gray picture would appear
    // upside down.
    grayHeader->biHeight = header->biHeight;  // the rows keep their order
    grayHeader->biXPelsPerMeter = header->biXPelsPerMeter;
    grayHeader->biYPelsPerMeter = header->biYPelsPerMeter;
    auto* grayBits = static_cast<uint8_t*>(DibGetBits(target.Data()));
    // Gray rows have their own padding: at width 5 a 24-bit row takes 16 bytes and a gray row 8.
    const int64_t grayRowBytes = DibRowBytes(grayHeader);
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* row = bits + y * rowBytes;
        uint8_t* grayRow = grayBits + y * grayRowBytes;
        for (int32_t x = 0; x < size.Width; ++x) {
            const uint8_t* p = row + 3 * x;
            grayRow[x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
        }
    }
    return gray;
}

int32_t FrameBitCountIfNot24(HGLOBAL Dib)
{
    const TLockedBlock block(Dib);
    if (block.Data() == nullptr || block.Size() < sizeof(TBitmapCoreHeader)) return 0;
    const int32_t bits = DibBitCount(block.Data());
    return bits == 24 ? 0 : bits;
}

HGLOBAL CopyGrabbedFrame(const void* Dib, int64_t& SourceBytes, int64_t& CopyBytes)
{
    const auto* header = static_cast<const TBitmapInfoHeader*>(Dib);
    SourceBytes = DibImageSize(header);
    size_t size = 0;
    HGLOBAL copy = DibCreateHandle(header->biWidth, header->biHeight, 24, 0, size);
    if (copy == nullptr) {
        CopyBytes = 0;
        return nullptr;
    }
    const TLockedBlock target(copy);
    auto* copyHeader = reinterpret_cast<TBitmapInfoHeader*>(target.Data());
    CopyBytes = DibImageSize(copyHeader);
    // Equal byte counts keep the memcpy below within both pixel areas and turn away other depths:
    // 640 x 480 takes 921,600 bytes at 24 bits but 1,228,800 at 32. Both counts stay set on this
    // failure, whereas a failed allocation reports CopyBytes as 0.
    if (CopyBytes != SourceBytes) {
        GlobalFree(copy);
        return nullptr;
    }
    copyHeader->biXPelsPerMeter = header->biXPelsPerMeter;
    copyHeader->biYPelsPerMeter = header->biYPelsPerMeter;
    std::memcpy(DibGetBits(copyHeader), DibGetBits(header), static_cast<size_t>(CopyBytes));
    return copy;
}

}  // namespace orbenta
