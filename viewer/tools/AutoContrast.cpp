/*
 * Finds the black and white levels of a grey-level histogram and turns them into display values
 * for a linear stretch. The dispatcher picks one of two searches by version. The clip search walks
 * the white level down from the bright end and leaves the histogram alone. The peak search smooths
 * the histogram, may leave early on the share of dark counts, then repairs spikes in the caller's
 * data, smooths again, picks the densest band and follows the flank behind its peak. Its smoothed
 * curve and peak are passed from step to step, so the order of these steps matters.
 */
#include "viewer/tools/AutoContrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

constexpr int32_t ClipRing = 30;     // bins of the clip variant's moving sum
// The 30 bins are 14 behind, the bin itself and 15 ahead.
constexpr int32_t ClipLead = 15;     // how far that sum looks ahead
constexpr int32_t SmoothHalf = 14;   // half width of the peak variant's mean
constexpr int32_t BandWidthBins = 80;
constexpr double SkipShare = 40;     // percent of the histogram in the dark band that skips the search
constexpr int32_t StepPasses = 4;

void Log(const std::string& Text) { LogGeneral(Text, llInfo); }

int32_t Size(std::span<const int32_t> H) { return static_cast<int32_t>(H.size()); }

int32_t FirstNonEmpty(std::span<const int32_t> H) {
    for (int32_t i = 0; i < Size(H); ++i)
        if (H[i] != 0) return i;
    return -1;
}

int32_t LastNonEmpty(std::span<const int32_t> H) {
    for (int32_t i = Size(H) - 1; i >= 0; --i)
        if (H[i] != 0) return i;
    return -1;
}

// N must be at least 1, because std::clamp needs an upper limit that is not below the lower one.
int32_t Clamp(int32_t I, int32_t N) { return std::clamp(I, 0, N - 1); }

// Sets black and white to the first and last non-empty bins (kept when all are empty).
void TakeOuterBins(std::span<const int32_t> H, TAutoContrastResult& R) {
    const int32_t First = FirstNonEmpty(H);
    if (First < 0) return;
    // One non-empty bin is known to exist here, so LastNonEmpty cannot return -1.
    R.Black = First;
    R.White = LastNonEmpty(H);
}

}  // namespace

TAutoContrastOptions AutoContrastOptionsOf(const TProgramSettings& Settings, const TSharedImageSettings& Shared) {
    // The order must follow the fields of TAutoContrastOptions: Gamma and WhiteClip are both
    // double, so swapping them would still compile.
    return {Shared.AutoHistVersion, Shared.EnhanceImgGamma, Settings.DefAutoHistWhite};
}

void SetLinearStretch(TPhotoDisplayRecord& Display, const TAutoContrastResult& Found, double Offset) {
    Display.EnhanceType = 1;
    // The divisor is 256 whatever the bin count. Black 32 and white 224 with an offset of 0.05
    // give 0.125 - 0.05 = 0.075 and 0.875 - 0.05 = 0.825.
    Display.Shadow = Found.Black / 256.0 - Offset;
    Display.Highlight = Found.White / 256.0 - Offset;
    Display.ParmC = 0;
    Display.Gamma = Found.Gamma;
}

TAutoContrastResult AutoFindLinearContrast(std::span<int32_t> Histogram, int32_t Maximum,
                                           const TAutoContrastOptions& Options) {
    // The peak window works out its own peak and has no use for Maximum.
    if (Options.Version == 2) return AutoHistPeakWindow(Histogram, Options);
    return AutoHistClipLevels(Histogram, Maximum, Options);
}

TAutoContrastResult AutoHistClipLevels(std::span<const int32_t> Histogram, int32_t Maximum,
                                       const TAutoContrastOptions& Options) {
    TAutoContrastResult R;
    const int32_t N = Size(Histogram);
    R.White = 255;
    if (N == 0) return R;
    R.White = N - 1;
    // The moving sum of 30 bins, 14 behind and 15 ahead; bins beyond the edges count as 0.
    R.Smoothed.assign(N, 0);
    for (int32_t k = 0; k < N; ++k) {
        int64_t Sum = 0;
        // The sum is divided by 30 even where fewer bins exist, so the curve sinks at the edges: a
        // flat histogram of 300 gives 16 * 300 / 30 = 160 at bin 0.
        for (int32_t j = k - (ClipRing - ClipLead - 1); j <= k + ClipLead; ++j)
            if (j >= 0 && j < N) Sum += Histogram[j];
        R.Smoothed[k] = static_cast<int32_t>(Sum / ClipRing);
    }
    // A maximum of 1000 at 0.06 clips at 60; a maximum of 50 would give 3 and is raised to 4.
    // White first passes raw counts up to the clip, then goes on by the smoothed curve, which
    // carries it past a lone bright spike. Black stays 0, so the walk ends at bin 10 at the
    // latest.
    const int64_t Clip = std::max<int64_t>(4, Round(Maximum * Options.WhiteClip));
    while (R.Black + 10 < R.White && Histogram[R.White] <= Clip) --R.White;
    while (R.Black + 10 < R.White && R.Smoothed[R.White] <= Clip) --R.White;
    R.Gamma = Options.Gamma;
    return R;
}

std::vector<int32_t> SmoothHistogram29(std::span<const int32_t> Histogram, int32_t& PeakBin, int32_t& PeakValue) {
    const int32_t N = Size(Histogram);
    std::vector<int32_t> S(N, 0);
    PeakBin = -1;
    PeakValue = 0;
    for (int32_t i = 0; i < N; ++i) {
        const int32_t From = std::max(0, i - SmoothHalf);
        const int32_t To = std::min(N - 1, i + SmoothHalf);
        int64_t Sum = 0;
        for (int32_t j = From; j <= To; ++j) Sum += Histogram[j];
        // The sum is divided by the number of bins that exist, 15 at bin 0, so a flat histogram
        // stays flat up to its edges.
        S[i] = static_cast<int32_t>(Sum / (To - From + 1));
        // The first bin is taken even when its mean is 0, so an all-zero histogram gives peak bin
        // 0 with value 0. Equal later means do not replace the peak.
        if (PeakBin < 0 || S[i] > PeakValue) {
            PeakBin = i;
            PeakValue = S[i];
        }
    }
    return S;
}

void RemoveHistogramSpikes(std::span<int32_t> H, int32_t Scale) {
    const int32_t N = static_cast<int32_t>(H.size());
    // The edge repairs below read H[1] and H[N - 2], which need at least two bins.
    if (Scale == 0 || N < 2) return;
    const int64_t SpikeStep = Scale / 5;
    // Widened before subtracting, so the difference of two large counts cannot overflow 32 bits.
    auto Diff = [&H](int32_t A, int32_t B) { return std::llabs(static_cast<int64_t>(H[A]) - H[B]); };
    // Single spikes, left to right: a repaired bin is the left neighbour of the next one.
    for (int32_t i = 0; i < N; ++i) {
        const bool NearLeft = i > 0 && Diff(i - 1, i) < SpikeStep;
        const bool NearRight = i < N - 1 && Diff(i, i + 1) < SpikeStep;
        // Being close to one neighbour is enough to keep a bin, which spares the ends of a
        // plateau. With a scale of 1000 the step is 200: a 900 between 100 and 120 is far from
        // both and becomes 110.
        if (NearLeft || NearRight) continue;
        if (i == 0)
            H[i] = H[1];
        else if (i == N - 1)
            H[i] = H[N - 2];
        else
            H[i] = static_cast<int32_t>((static_cast<int64_t>(H[i - 1]) + H[i + 1]) / 2);
        Log(Format("Single spike artifact on pos %d removed.", i));
    }
    // Steps, from the bright end: the first edge found is levelled over a width that grows with it.
    const int64_t StepLimit = Scale / 4;
    // Each pass searches again from the bright end, because the levelling of the pass before
    // changed the bins. After four passes any remaining steps stay.
    for (int32_t Pass = 0; Pass < StepPasses; ++Pass) {
        int32_t At = -1;
        int64_t Edge = 0;
        for (int32_t i = N - 2; i >= 0 && At < 0; --i) {
            for (int32_t Reach = 0; Reach < 3; ++Reach) {
                // Reach 0 compares direct neighbours; 1 and 2 compare bins two and four apart,
                // which also catches an edge spread over several bins.
                const int64_t D = Reach == 0 ? Diff(i, i + 1) : Diff(Clamp(i - Reach, N), Clamp(i + Reach, N));
                if (D > StepLimit) {
                    At = i;
                    Edge = D;
                    break;
                }
            }
        }
        if (At < 0) return;
        // With a scale of 1000 and an edge of 1500 at bin 100, G is 3 and bins 96 to 102 are
        // levelled. The minimum of 1 keeps M from going below 0 when At is 0.
        const int64_t G = std::max<int64_t>(1, 2 * Edge / Scale);
        const int32_t K = static_cast<int32_t>(std::max<int64_t>(0, At - 1 - G));
        int64_t M = At - 1 + G;
        int64_t V = 0;
        if (M > N - 1) {
            // The range runs past the last bin, so there is no right-hand level to average and the
            // left one is used alone.
            M = N - 1;
            V = H[K];
        } else {
            V = (static_cast<int64_t>(H[K]) + H[M]) / 2;
        }
        for (int64_t j = K; j <= M; ++j) H[j] = static_cast<int32_t>(V);
        Log(Format("Artifact on pos %d removed.", At));
    }
}

int32_t FindDensestWindow(std::span<const int32_t> S, int32_t Width) {
    const int32_t N = Size(S);
    // A width of 80 gives 40 bins on either side of the centre, so a window away from the edges
    // sums 81 bins.
    const int32_t Half = Width / 2;
    int64_t Best = -1;
    int32_t Centre = 0;
    for (int32_t i = 0; i < N; ++i) {
        int64_t Sum = 0;
        for (int32_t j = std::max(0, i - Half); j <= std::min(N - 1, i + Half); ++j) Sum += S[j];
        // Starting from -1 lets bin 0 win when all sums are 0, and the strict comparison keeps the
        // first of equal windows.
        if (Sum > Best) {
            Best = Sum;
            Centre = i;
        }
    }
    const int64_t Total = std::accumulate(S.begin(), S.end(), int64_t{0});
    if (Total == 0)
        Log("Dent/Glace area = 0%");
    else
        Log(Format("Dent/Glace area = %f%%", static_cast<double>(Best) / static_cast<double>(Total) * 100));
    return Centre;
}

int32_t FindWhiteAfterPeak(std::span<const int32_t> H, std::span<const int32_t> S, int32_t PeakBin,
                           int32_t PeakValue) {
    const int32_t N = Size(H);
    // Without a peak there is no flank to follow, so white stays at the last bin.
    if (PeakValue == 0 || PeakBin < 0 || N == 0) return N - 1;
    // A peak of 1000 gives a low limit of 50 and a half level of 500. The floor of 4 keeps tiny
    // peaks from setting a limit near zero.
    const int64_t Low = std::max<int64_t>(4, Round(PeakValue * 5 / 100.0));
    const int64_t Half = Round(PeakValue * 50 / 100.0);
    // Walk down the flank until it reaches 5 % of the peak or rises again below half of it.
    int32_t i = PeakBin;
    while (i + 1 < N - 1 && S[i + 1] > Low && !(S[i + 1] < Half && S[i] < S[i + 1])) ++i;
    double X = i + 1;
    const double Y = S[std::min(i, N - 1)];
    // The line from the peak through the stop point, continued to the zero level.
    const double Det = -(Y - PeakValue) * 255.0;
    // Peak 1000 at bin 100 and a stop at i = 140 with height 200 give 100 + 41 * 1000 / 800 =
    // 151.25, so bin 151. A stop still at peak height would divide by zero, so X is then left as
    // it is.
    if (std::fabs(Det) > 1e-20) X = PeakBin + (X - PeakBin) * PeakValue / (PeakValue - Y);
    // An index into the histogram: a line falling backwards may meet zero before bin 0.
    int32_t White = static_cast<int32_t>(Round(std::clamp(X, 0.0, static_cast<double>(N - 1))));
    while (White > 1 && H[White] < Low) --White;
    return White;
}

TAutoContrastResult AutoHistPeakWindow(std::span<int32_t> Histogram, const TAutoContrastOptions& Options) {
    TAutoContrastResult R;
    const int32_t N = static_cast<int32_t>(Histogram.size());
    R.White = 255;
    if (N == 0) return R;
    R.White = N - 1;
    R.Smoothed = SmoothHistogram29(Histogram, R.PeakBin, R.PeakValue);
    // For 256 bins the dark band runs from bin 13 to bin 102.
    const int32_t From = static_cast<int32_t>(Round(N * 0.05));
    const int32_t To = std::min(N - 1, static_cast<int32_t>(Round(N * 0.4)));
    const int64_t Total = std::accumulate(Histogram.begin(), Histogram.end(), int64_t{0});
    int64_t Dark = 0;
    for (int32_t i = From; i <= To; ++i) Dark += Histogram[i];
    const double Share = Total == 0 ? 0.0 : static_cast<double>(Dark) / static_cast<double>(Total) * 100;
    Log(Format("AutoHist: Pct=%f%%", Share));
    R.Gamma = Options.Gamma;
    // An empty dark band, or a histogram without counts, ends the search with black 0 and white at
    // the last bin; the peak of the first smoothing stays in the result.
    if (Share == 0) {
        Log("Skipping autohist because Pct=0");
        return R;
    }
    if (Share > SkipShare) {
        Log(Format("Skipping autohist because Pct>%f%%", SkipShare));
        // The histogram has not been repaired yet at this point, so the caller's counts are
        // unchanged on this path.
        TakeOuterBins(Histogram, R);
        return R;
    }
    RemoveHistogramSpikes(Histogram, R.PeakValue);
    // The first curve still contains the spikes and served to scale the repair, so curve and peak
    // are computed anew.
    R.Smoothed = SmoothHistogram29(Histogram, R.PeakBin, R.PeakValue);
    // Black is final here, while White is replaced by the result of the flank search below.
    TakeOuterBins(Histogram, R);
    R.BandWidth = BandWidthBins;
    R.BandCentre = FindDensestWindow(R.Smoothed, BandWidthBins);
    // The peak of the smoothed histogram inside the band.
    R.PeakBin = -1;
    // If the band holds no counts the peak stays at -1 and 0, and FindWhiteAfterPeak answers with
    // the last bin.
    R.PeakValue = 0;
    for (int32_t i = std::max(0, R.BandCentre - BandWidthBins / 2);
         i <= std::min(N - 1, R.BandCentre + BandWidthBins / 2); ++i) {
        if (R.Smoothed[i] > R.PeakValue) {
            R.PeakBin = i;
            R.PeakValue = R.Smoothed[i];
        }
    }
    R.White = FindWhiteAfterPeak(Histogram, R.Smoothed, R.PeakBin, R.PeakValue);
    // The early returns above and the clip variant leave this at -1, so a set marker tells that
    // the flank search ran.
    R.WhiteMarker = R.White;
    return R;
}

}  // namespace orbenta
