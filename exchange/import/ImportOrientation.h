// How the import turns and mirrors its images: one state of the dialog's orientation buttons for
// the whole run. JPEG file bytes are turned without loss by the lossless transforms; bitmaps by
// the orientation flags, so that the same buttons give the same picture for both. Main thread.
#pragma once

#include <cstddef>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

struct TImportOrientation {
    bool Rot90 = false;   // a quarter turn counter-clockwise
    bool Rot180 = false;
    bool Rot270 = false;  // a quarter turn clockwise
    bool MirrorX = false;
    bool MirrorY = false;

    bool Any() const { return Rot90 || Rot180 || Rot270 || MirrorX || MirrorY; }
};

// Turns the JPEG bytes of Block without loss: the rotation (Rot90 transform 7, else Rot180 6,
// else Rot270 5), then MirrorX (1), then MirrorY (2). Rot180 with both mirrors is no change.
// True with Result (the caller's, Block when nothing was to be done, else a new block of
// ResultSize bytes) when every transform succeeded; false and none when one failed (a damaged
// JPEG, or one whose partial edge blocks a transform cannot move). Block stays the caller's.
bool TransformImportJpeg(HGLOBAL Block, const TImportOrientation& Orientation, HGLOBAL& Result, size_t& ResultSize);

// Turns the bitmap in place by the buttons' orientation flags (the variable may receive a new
// block).
void ApplyOrientationToDib(HGLOBAL& Dib, const TImportOrientation& Orientation);

}  // namespace orbenta
