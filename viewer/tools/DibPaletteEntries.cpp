/*
 * Turns the raw histogram of a DIB into clamped counts, adjusts chosen bins, then derives the
 * maximum and the cumulative shares from the adjusted counts. The order matters: bins are cleared
 * before the peak is sought, so a cleared bin does not count as the peak.
 */
#include "viewer/tools/DibPaletteEntries.h"

#include <algorithm>
#include <cstdint>

#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"

namespace orbenta {

TDibHistogram GetDibPaletteEntries(const void* Dib, const TDibHistogramOptions& Options) {
    TDibHistogram R;
    std::vector<uint32_t> Raw;
    int32_t ByteSize = 0;
    const TDibSize Size = DibGetSize(Dib);
    DibComputeHistogram(Dib, 0, 0, Size.Width, Size.Height, Raw, ByteSize);
    const int32_t N = ByteSize / 4;
    R.Counts.assign(N, 0);
    // Raw counts are unsigned 32-bit; larger ones are capped so that they do not turn negative.
    for (int32_t i = 0; i < N; ++i) R.Counts[i] = static_cast<int32_t>(std::min<uint32_t>(Raw[i], INT32_MAX));
    std::vector<int32_t>& H = R.Counts;
    if (Options.Ignore0And255) H[0] = H[N - 1] = 0;
    if (Options.IgnoreBlackQuarter) std::fill(H.begin(), H.begin() + N / 4, 0);
    // The sum is taken in 64 bits because two capped counts would overflow 32.
    if (N == 256) H[191] = static_cast<int32_t>((static_cast<int64_t>(H[190]) + H[192]) / 2);
    if (Options.IgnoreMaximum) {
        const int32_t Top = static_cast<int32_t>(std::max_element(H.begin(), H.end()) - H.begin());
        if (Top == 0) {
            H[0] = H[1] = H[2];
        } else if (Top == N - 1) {
            H[N - 1] = H[N - 2] = H[N - 3];
        } else {
            // A peak at bin 100 with 40 in bin 98 and 60 in bin 102 sets bins 99 to 101 to 50. The
            // clamps matter for a peak one bin from either end.
            const int32_t Mean =
                static_cast<int32_t>((static_cast<int64_t>(H[std::max(0, Top - 2)]) + H[std::min(N - 1, Top + 2)]) / 2);
            for (int32_t i = Top - 1; i <= Top + 1; ++i) H[i] = Mean;
        }
    }
    R.Maximum = *std::max_element(H.begin(), H.end());
    int64_t Total = 0;
    for (int32_t C : H) Total += C;
    R.Distribution.assign(N, 0.0);
    // Counts 1, 3 and 4 give shares 0.125, 0.5 and 1.0; an empty histogram keeps its zeros instead
    // of dividing by zero.
    if (Total > 0) {
        int64_t Running = 0;
        for (int32_t i = 0; i < N; ++i) {
            Running += H[i];
            R.Distribution[i] = static_cast<double>(Running) / static_cast<double>(Total);
        }
    }
    return R;
}

TDibHistogram EnhancementHistogramOf(const void* Dib)
{
    TDibHistogramOptions options;
    options.IgnoreMaximum = true;
    options.Ignore0And255 = true;
    return GetDibPaletteEntries(Dib, options);
}

}  // namespace orbenta
