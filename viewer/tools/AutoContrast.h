// The automatic contrast levels ("optimal contrast"): from the 256-bin grey-level histogram of an
// image, the black and white points and the gamma of a linear contrast stretch. Two variants: the
// clip levels (white clipped at a fraction of the histogram maximum) and the peak window (the
// densest band of the histogram and the white point after its peak). Pure code: nothing here
// touches an image; both variants report what they did through the general log. Also the display
// values of an image stretched by what a search found.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orbenta {

struct TPhotoDisplayRecord;
struct TProgramSettings;
struct TSharedImageSettings;

// The settings that steer the search.
struct TAutoContrastOptions {
    int32_t Version = 1;      // 2 selects the peak window, anything else the clip levels
    double Gamma = -0.5;      // the gamma handed back by both variants
    double WhiteClip = 0.06;  // clip levels: white clip as a fraction of the histogram maximum
};
// The options of the program settings (AutoHistVersion, EnhanceImgGamma, DefAutoHistWhite).
TAutoContrastOptions AutoContrastOptionsOf(const TProgramSettings& Settings, const TSharedImageSettings& Shared);

// What a search found. Markers stay -1 (bins) and 0 (values) where the variant sets none.
struct TAutoContrastResult {
    std::vector<int32_t> Smoothed;  // one smoothed count per bin; empty without a histogram
    int32_t PeakBin = -1;
    int32_t PeakValue = 0;
    int32_t BandCentre = -1;
    int32_t BandWidth = 0;
    int32_t WhiteMarker = -1;
    double Gamma = 0;  // set by every search on a histogram
    int32_t Black = 0;
    int32_t White = 0;  // bin count - 1 by default
};

// Dispatches on Options.Version. Histogram: one count per bin (256); the peak-window variant
// repairs spikes in it in place. Maximum: the histogram's largest count. An empty histogram gives
// black 0 and white 255 and nothing else.
TAutoContrastResult AutoFindLinearContrast(std::span<int32_t> Histogram, int32_t Maximum,
                                           const TAutoContrastOptions& Options);
TAutoContrastResult AutoHistClipLevels(std::span<const int32_t> Histogram, int32_t Maximum,
                                       const TAutoContrastOptions& Options);
TAutoContrastResult AutoHistPeakWindow(std::span<int32_t> Histogram, const TAutoContrastOptions& Options);

// The linear stretch of the levels found: enhance type 1, shadow and highlight at the black and
// white levels (of 256) less Offset (the program's brightness offset), contrast C 0, the gamma
// found.
void SetLinearStretch(TPhotoDisplayRecord& Display, const TAutoContrastResult& Found, double Offset);

// The building blocks of the peak-window variant.
// s[i] = integer mean of h[i-14 .. i+14] over the bins that exist; peak = first maximum of s.
std::vector<int32_t> SmoothHistogram29(std::span<const int32_t> Histogram, int32_t& PeakBin, int32_t& PeakValue);
// Repairs single spikes and steps (differences above Scale / 5 and Scale / 4) in place; nothing
// for a scale of 0.
void RemoveHistogramSpikes(std::span<int32_t> Histogram, int32_t Scale);
// The first centre whose window of Width bins (clamped at the edges) holds the largest sum.
int32_t FindDensestWindow(std::span<const int32_t> Smoothed, int32_t Width);
// The white point after the peak: where the smoothed flank falls to 5 % of the peak (or rises
// again below half of it), continued as a line to the zero level, then moved down to the last
// raw count of at least that 5 %. A peak value of 0 gives the last bin.
int32_t FindWhiteAfterPeak(std::span<const int32_t> Histogram, std::span<const int32_t> Smoothed, int32_t PeakBin,
                           int32_t PeakValue);

}  // namespace orbenta
