// What the video form does to a grabbed frame before it keeps or stores it: the frame's pixel size,
// its orientation by the form's buttons, the reduction of a frame without colour to gray, and the
// check that a frame is 24 bits per pixel. Frames are packed DIBs in movable global memory blocks;
// new blocks are the caller's.
#pragma once

#include <cstdint>

#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// The pixel size in micrometres: 1,000,000 / biXPelsPerMeter and 1,000,000 / biYPelsPerMeter when
// both are not 0, else 100 each.
struct TFramePixelSize {
    double X = 100, Y = 100;
};
TFramePixelSize FramePixelSize(const TBitmapInfoHeader& Header);
// A frame without a resolution (both pixels-per-metre fields 0) gets PelsPerMeter in both.
void SetMissingResolution(HGLOBAL Dib, int32_t PelsPerMeter);

// The orientation buttons: the frame turns by 270 - 180 (Rotate180 up) - 90 (Rotate90 up) degrees
// (0, 90, 180 or 270), then mirrors in X and in Y.
struct TFrameOrientation {
    bool Rotate90 = false, Rotate180 = false, MirrorX = false, MirrorY = false;
    bool IsSet() const { return Rotate90 || Rotate180 || MirrorX || MirrorY; }
    int32_t Degrees() const { return 270 - (Rotate180 ? 0 : 180) - (Rotate90 ? 0 : 90); }
};
// A new block: a plain copy without orientation; none for no or an unusable block.
HGLOBAL ApplyOrientation(HGLOBAL Dib, const TFrameOrientation& Orientation);

// A new 8-bit gray DIB (gray = (R + G + B) / 3, integer division; the resolution kept) when in every
// pixel of the 24-bit frame the three channels differ pairwise by at most Tolerance; none when
// the frame has colour (or is not a 24-bit frame).
HGLOBAL ReduceToGray(HGLOBAL Dib, int32_t Tolerance = 4);

// The frame's bit count when it is not 24 (0 for no DIB), else 0.
int32_t FrameBitCountIfNot24(HGLOBAL Dib);

// A copy of a packed 24-bit DIB at Dib into a new block; none when its pixel bytes differ from
// those of a new 24-bit DIB of its size (SourceBytes and CopyBytes tell them).
HGLOBAL CopyGrabbedFrame(const void* Dib, int64_t& SourceBytes, int64_t& CopyBytes);

}  // namespace orbenta
