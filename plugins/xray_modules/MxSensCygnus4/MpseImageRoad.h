// The preparation of an MPSe image for the host: the sensor box's big-endian 12-bit samples made
// into 16-bit words, an automatic window over the occupied levels into an 8-bit grey DIB, then the
// filters of the sensor type: median, Gaussian noise filter and super filter (Laplacian of
// Gaussian), each when enabled, in that order. Rows keep their order: the first row of the data
// is the DIB's first (bottom) row, as in the BMP the box sends.
#pragma once

#include <cstdint>

#include "platform/win/GlobalMemory.h"

namespace orbenta::MxSensCygnus4 {

// The filters of one CCD sensor type.
struct TMpseFilterSettings {
    bool HighResSensor = true;
    bool EnableMedianFilter = false;
    bool EnableNoiseFilter = true;
    double NoiseFilterStrength = 1.2;
    bool EnableSuperFilter = false;
    double SuperFilterSd = 2.0;
    double SuperFilterAm = 2.0;
};

// Height rows of Width 16-bit samples into Target: each swapped when Swap; with KeepHigh the top
// Bits bits kept in place (v AND (0xFFFF << (16 - Bits))), else the sample shifted up by 16 - Bits;
// Invert complements every result.
void Normalize16BitSamples(const uint16_t* Source, uint16_t* Target, int32_t Width, int32_t Height, int32_t Bits,
                           bool Swap, bool KeepHigh, bool Invert);
// Normalize16BitSamples into a new movable zero-filled block of Height x 2 x Width bytes the
// caller owns (no complement); none when it cannot be allocated.
HGLOBAL Normalize16BitBlock(const uint16_t* Source, int32_t Width, int32_t Height, int32_t Bits, bool Swap,
                            bool KeepHigh);

// The 8-bit packed DIB of the box's image (a new block the caller owns), with Filters when given;
// none when no DIB could be made. Keeps the normalised samples with the host's last-image keeper.
HGLOBAL MpseImageToDib(const uint16_t* Data, int32_t Width, int32_t Height, double PixelSizeX,
                       const TMpseFilterSettings* Filters);

}  // namespace orbenta::MxSensCygnus4
