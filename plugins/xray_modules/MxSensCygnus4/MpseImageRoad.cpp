/*
 * Turns the 16-bit samples of a sensor image into an 8-bit DIB. MpseImageToDib runs the steps in a
 * fixed order: a normalised copy, the hand-over of that copy to the raw image keeper, the
 * reduction to 8 bits, then the optional filters. The source samples are only read, and both
 * working blocks sit in owners, so an early return frees what was already made.
 */
#include "plugins/xray_modules/MxSensCygnus4/MpseImageRoad.h"

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tiff/TiffDib.h"
#include "plugins/xray_modules/MxSensCygnus4/GlobalBlockOwner.h"
#include "plugins/xray_modules/MxSensCygnus4/RawImageKeeper.h"

namespace orbenta::MxSensCygnus4 {
namespace {

constexpr int32_t kSignificantBits = 12;

// The sensor type's filters in the pre-filter set's form, whose filter order (median, noise,
// super filter) is the one the sensor's images take.
TPreFiltersCfg FilterSetOf(const TMpseFilterSettings& Filters)
{
    TPreFiltersCfg set;
    set.MedianEnabled = Filters.EnableMedianFilter;
    set.NoiseFilterEnabled = Filters.EnableNoiseFilter;
    set.NoiseRadius = Filters.NoiseFilterStrength;
    set.SuperFilterEnabled = Filters.EnableSuperFilter;
    set.SuperFilterSd = Filters.SuperFilterSd;
    set.SuperFilterAm = Filters.SuperFilterAm;
    return set;
}

}  // namespace

void Normalize16BitSamples(const uint16_t* Source, uint16_t* Target, int32_t Width, int32_t Height, int32_t Bits,
                           bool Swap, bool KeepHigh, bool Invert)
{
    // Bits must lie in 1 to 16, or the shift count falls outside the word. With Bits 12 the shift
    // is 4 and the mask 0xFFF0: a word read as 0x3412 is swapped to 0x1234, then becomes 0x1230
    // with KeepHigh or 0x2340 without it.
    const int32_t shift = 16 - Bits;
    const auto mask = static_cast<uint16_t>(0xFFFFu << shift);
    const size_t count = size_t(Width) * size_t(Height);
    for (size_t i = 0; i < count; ++i) {
        uint16_t v = Source[i];
        if (Swap) v = static_cast<uint16_t>(v >> 8 | v << 8);
        v = KeepHigh ? static_cast<uint16_t>(v & mask) : static_cast<uint16_t>(v << shift);
        Target[i] = Invert ? static_cast<uint16_t>(~v) : v;
    }
}

HGLOBAL Normalize16BitBlock(const uint16_t* Source, int32_t Width, int32_t Height, int32_t Bits, bool Swap,
                            bool KeepHigh)
{
    if (Width < 1 || Height < 1) return nullptr;
    // The size_t casts make the product wider than 32 bits on 64-bit builds. The block is movable,
    // so it has an address only between GlobalLock and GlobalUnlock.
    HGLOBAL block = GlobalAlloc(GHND, size_t(Height) * 2 * size_t(Width));
    if (block == nullptr) return nullptr;
    auto* target = static_cast<uint16_t*>(GlobalLock(block));
    Normalize16BitSamples(Source, target, Width, Height, Bits, Swap, KeepHigh, false);
    GlobalUnlock(block);
    return block;
}

HGLOBAL MpseImageToDib(const uint16_t* Data, int32_t Width, int32_t Height, double PixelSizeX,
                       const TMpseFilterSettings* Filters)
{
    size_t size = 0;
    TGlobalBlockOwner dib(DibCreateGrayHandle(Width, Height, 8, size));
    if (dib.block == nullptr) return nullptr;
    TGlobalBlockOwner raw(Normalize16BitBlock(Data, Width, Height, kSignificantBits, true, true));
    if (raw.block == nullptr) return nullptr;
    const auto* samples = static_cast<const uint16_t*>(GlobalLock(raw.block));
    KeepRawImage16(samples, Width, Height, PixelSizeX);
    {
        // The inner scope ends the DIB's lock before the filters get the bare handle.
        const TLockedDib locked(dib.block);
        ReduceAdaptive16(samples, Width, Height, Width * 2, static_cast<uint8_t*>(DibGetBits(locked.Dib())),
                         static_cast<int32_t>(DibRowBytes(locked.Dib())), true, false, 0.0);
    }
    // The 16-bit copy is no longer needed, so it goes before the filters run; release keeps the
    // owner from freeing it again.
    GlobalUnlock(raw.block);
    GlobalFree(raw.release());
    // A filter that raises leaves the block of the filters before it, which the owner frees.
    if (Filters != nullptr) FilterSetOf(*Filters).ApplyFilters(dib.block);
    return dib.release();
}

}  // namespace orbenta::MxSensCygnus4
