/*
 * Recolours tables of palette entries in place, through a contrast window, a level curve, a gamma
 * curve or a six-colour ramp. ApplyIntensityToPalette applies the mapping its record selects first
 * and bends the result by gamma second, so gamma works on levels already mapped.
 * PseudoColorPalette is a separate path that spreads the ramp over the luminance range found in
 * the table. Nothing is kept between calls.
 */
#include "imaging/dib/IntensityPalette.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

uint8_t Clamp255(double value) { return static_cast<uint8_t>(std::clamp<double>(Round(value), 0, 255)); }

void SetGray(TRGBQuad& entry, uint8_t value) { entry.rgbBlue = entry.rgbGreen = entry.rgbRed = value; }

struct TRamp {
    uint8_t Red, Green, Blue;
};
constexpr TRamp kRamp[6] = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {255, 255, 255}};

// The ramp colour at Position (0..5, clamped).
void RampColour(double position, TRGBQuad& entry)
{
    position = std::clamp(position, 0.0, 5.0);
    // Position 5 would give segment 5 and read past the ramp for its end colour; held at 4, it
    // gives t = 1 and so exactly white.
    const int32_t segment = std::min(static_cast<int32_t>(position), 4);
    const double t = position - segment;
    const TRamp& a = kRamp[segment];
    const TRamp& b = kRamp[segment + 1];
    entry.rgbRed = Clamp255(a.Red + (b.Red - a.Red) * t);
    entry.rgbGreen = Clamp255(a.Green + (b.Green - a.Green) * t);
    entry.rgbBlue = Clamp255(a.Blue + (b.Blue - a.Blue) * t);
}

int32_t Luminance(const TRGBQuad& entry)
{
    return static_cast<int32_t>(Round(0.299 * entry.rgbRed + 0.587 * entry.rgbGreen + 0.114 * entry.rgbBlue));
}

void ApplyGamma(TRGBQuad* entries, int32_t count, double gamma)
{
    // Gamma 1 gives e = 0.5 and lifts level 64 to 128; Gamma -1 gives e = 2 and lowers it to 16.
    const double e = gamma < 0 ? 1 - gamma : 1 / (1 + gamma);
    uint8_t table[256];
    table[0] = 0;
    for (int32_t c = 1; c < 256; ++c) table[c] = Clamp255(256 * std::pow(c / 256.0, e));
    for (int32_t i = 0; i < count; ++i) {
        entries[i].rgbBlue = table[entries[i].rgbBlue];
        entries[i].rgbGreen = table[entries[i].rgbGreen];
        entries[i].rgbRed = table[entries[i].rgbRed];
    }
}

}  // namespace

void ApplyIntensityToPalette(std::span<const double> Curve, TRGBQuad* Entries, int32_t Count,
                             const TIntensityRecord& Record)
{
    if (Entries == nullptr || Count <= 0) return;
    const double s = Record.Shadow;
    const double h = Record.Highlight;
    switch (Record.EnhanceType) {
    case EnhanceNone: return;
    case EnhanceLinear: {
        const double w = std::abs(h - s) < 1e-15 ? 99999 : 1 / (h - s);
        const double offset = Round(256 * s);
        uint8_t table[256];
        // With Shadow 0.25 and Highlight 0.75 the offset is 64 and w is 2: level 100 becomes 72,
        // and 192 reaches 256 and is limited to 255.
        for (int32_t c = 0; c < 256; ++c) table[c] = Clamp255((c - offset) * w);
        for (int32_t i = 0; i < Count; ++i) {
            Entries[i].rgbBlue = table[Entries[i].rgbBlue];
            Entries[i].rgbGreen = table[Entries[i].rgbGreen];
            Entries[i].rgbRed = table[Entries[i].rgbRed];
        }
        break;
    }
    case EnhanceGreen:
        for (int32_t i = 0; i < Count; ++i) SetGray(Entries[i], Entries[i].rgbGreen);
        break;
    case EnhanceBanding:
        // The integer division makes the bands: green 96 to 111 all give 6, hence position 2, pure
        // green.
        for (int32_t i = 0; i < Count; ++i) RampColour(Entries[i].rgbGreen / 16 * 5.0 / 15, Entries[i]);
        break;
    case EnhanceDifference:
        // The ramp restarts after 64 levels, so greens 40 and 104 both land on position 3.125.
        for (int32_t i = 0; i < Count; ++i) RampColour(std::fmod(Entries[i].rgbGreen * 4 / 256.0, 1.0) * 5, Entries[i]);
        break;
    default:
        // Returning here, unlike the breaks above, also skips the gamma step.
        if (Curve.empty()) return;
        for (int32_t i = 0; i < Count; ++i) {
            const uint8_t g = Entries[i].rgbGreen;
            if (g < Curve.size()) SetGray(Entries[i], Clamp255(256 * (s + (h - s) * Curve[g])));
        }
        break;
    }
    if (Record.Gamma != 0) ApplyGamma(Entries, Count, Record.Gamma);
}

void PseudoColorPalette(TRGBQuad* Entries, int32_t Count)
{
    if (Entries == nullptr || Count <= 0) return;
    int32_t lowest = 255;
    int32_t highest = 0;
    for (int32_t i = 0; i < Count; ++i) {
        lowest = std::min(lowest, Luminance(Entries[i]));
        highest = std::max(highest, Luminance(Entries[i]));
    }
    if (highest == lowest) return;
    const double steps = highest - lowest;
    // The range must be complete before this pass overwrites entries. With luminances from 50 to
    // 150, an entry of 90 gets position 2.
    for (int32_t i = 0; i < Count; ++i) RampColour((Luminance(Entries[i]) - lowest) * 5 / steps, Entries[i]);
}

}  // namespace orbenta
