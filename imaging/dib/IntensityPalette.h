// The intensity mapping of the displayed image: a colour table mapped through the image record's
// contrast window, curve and gamma, and the pseudo-colour ramp. The viewer, printing and export
// apply them to the colour table of a gray DIB (or to a level table for a colour DIB), so the
// pixels themselves never change.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win/Dib.h"

namespace orbenta {

// Kinds of EnhanceType.
inline constexpr uint8_t EnhanceNone = 0;
inline constexpr uint8_t EnhanceLinear = 1;     // the window Shadow..Highlight
inline constexpr uint8_t EnhanceEqualize = 2;   // the levels table (Curve) stretched over the window
inline constexpr uint8_t EnhanceGreen = 3;      // every channel takes the green value
inline constexpr uint8_t EnhanceBanding = 8;    // colour banding
inline constexpr uint8_t EnhanceDifference = 9; // colour differencing

// The intensity part of an image record; the identity is kind 1 with 0, 1, 0.
struct TIntensityRecord {
    uint8_t EnhanceType = EnhanceLinear;
    double Shadow = 0;     // bottom of the window, a fraction of the level range
    double Highlight = 1;  // top of the window
    double Gamma = 0;      // 0 none; above 0 brightens, below 0 darkens
};

// Maps Entries (blue, green, red, unused) in place.
// - Kind 0 changes nothing.
// - Kind 1: each channel c becomes round((c - round(256 Shadow)) / (Highlight - Shadow)), limited
//   to 0..255 (a window narrower than 1e-15 uses the factor 99999).
// - Kind 3: each channel becomes the green value.
// - Kinds 8 and 9 colour the table by the entry's green level: 8 with the pseudo-colour ramp in
//   16 bands of equal colour, 9 with the ramp repeated four times over the level range, so that
//   neighbouring levels get clearly different colours.
// - Any other kind needs Curve (one value 0..1 per level, indexed by the entry's green value; a
//   level beyond the curve keeps its entry): every channel becomes
//   round(256 x (Shadow + (Highlight - Shadow) x Curve[g])), limited to 0..255. Without Curve
//   nothing changes.
// Then, unless nothing changed for want of a curve or kind 0, a Gamma other than 0 bends every
// nonzero channel c to round(256 x (c / 256)^e), limited to 0..255, e = 1 - Gamma for a negative
// Gamma and 1 / (1 + Gamma) otherwise.
void ApplyIntensityToPalette(std::span<const double> Curve, TRGBQuad* Entries, int32_t Count,
                             const TIntensityRecord& Record);

// Replaces each entry by a colour of the ramp black, blue, green, yellow, red, white, chosen by its
// luminance round(0.299 red + 0.587 green + 0.114 blue) relative to the lowest and highest
// luminance among the entries (five steps between the six colours). Nothing changes when all
// entries have the same luminance.
void PseudoColorPalette(TRGBQuad* Entries, int32_t Count);

}  // namespace orbenta
