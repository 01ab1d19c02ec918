// Display filters on packed DIBs: the processor filters of the image library turned into
// operations on the DIBs that the viewer shows. Source and Dest are locked packed DIBs with info
// headers (IObDibLock::Dib); a two-DIB filter needs both of the same width, height and bit count
// and does nothing otherwise. Unless a filter says otherwise it works on 8-bit and 24-bit DIBs and
// leaves others as they are. Rows are filtered as stored (bottom row first); the filters are
// symmetric, except the emboss, whose kernel is anchored at its first entry.
//
// The pixel work runs through the image codec library (imaging/codecs/HvxImgLib.h) and raises as
// its binding and status checks do.
#pragma once

#include <cstdint>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

// A new DIB (the caller owns it) with a copy of the 8-bit or 16-bit gray DIB blurred by the
// separable Gaussian of round(3 Sigma) x 2 + 1 taps; none for other DIBs or no usable block.
HGLOBAL DibGaussianBlur(HGLOBAL Handle, double Sigma);

// N x N box mean of Source into Dest (which may be Source), edges replicated.
void DibBoxBlur(void* Source, void* Dest, int32_t N);
void DibBoxBlurInPlace(void* Dib, int32_t N);

// N x N median of Source into Dest, edges replicated; 24-bit DIBs take the 3 x 3 (N < 4) or 5 x 5
// vector median.
void DibMedianFilter(void* Source, void* Dest, int32_t N);

// In place: a 3 x 3 box blur, then the emboss kernel of Strength (the processor's EmbossFilter
// kernel) anchored at its first column and row, edges replicated.
void DibEmboss(void* Dib, int32_t Strength);

// Source's rows into Dest, then the processor's Laplacian-of-Gaussian sharpening over Dest.
void DibLoGFilter(void* Source, void* Dest, double Sigma, double Amount, double Threshold);
// DibLoGFilter with Sigma 1.0, Amount 0.2, Threshold 0.
void DibSharpen(void* Source, void* Dest);

// The soft-tissue structure filter (the processor's StFilterTo) from Source into Dest, which holds
// the unfiltered image on entry. Source must be 8-bit with a gray colour table and Dest of the same
// layout; otherwise "StFilter: invalid image format." is shown as an error message and nothing
// changes.
void DibStFilter(void* Source, void* Dest, int32_t Threshold, int32_t Area, int32_t Effect);

// A new DIB (the caller owns it): the 8-bit gray DIB equalised by the adaptive equalisation library
// over Regions x Regions regions with Clip / 10 (AdaptHistEqualizeLib.h), blended with the original
// at 100 / 256. The top two rows of the picture are not equalised (the library is given the height
// less two). Raises the binding's errors, and "DibAdaptiveEqualize: image must be 8-bit gray" for
// other DIBs.
HGLOBAL DibAdaptiveEqualize(HGLOBAL Handle, int32_t Regions, double Clip);

}  // namespace orbenta
