/*
 * Turns an image's level counts into a histogram for display, and derives intensity windows from
 * them. SetImage must come first, because it sizes Source and Display to the pixel format. Update
 * then passes the histogram to an image processor and smooths Source's Channels into
 * SecondChannels. With the automatic window flag set, it also finds the clip window from Source
 * and stretches those counts into Display, which is smoothed last. LevelCount ties the steps
 * together: it is the length given to the count arrays, and 0 means there is nothing to clear.
 * AutoWindow is a separate estimate from the first channel alone.
 */
#include "imaging/core/ImageHistogram.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImgLut.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

void Fill(std::vector<std::unique_ptr<THistogramChannel>>& channels, int32_t count, int32_t levels)
{
    // Destroys the old channel objects, so a pointer to a channel does not survive resizing.
    channels.clear();
    for (int32_t c = 0; c < count; ++c) {
        auto channel = std::make_unique<THistogramChannel>();
        channel->Counts.assign(static_cast<size_t>(levels), 0);
        channels.push_back(std::move(channel));
    }
}

void ReverseAll(std::vector<std::unique_ptr<THistogramChannel>>& channels)
{
    for (auto& channel : channels) std::reverse(channel->Counts.begin(), channel->Counts.end());
}

// Peak (first maximum wins) and total of a channel.
void Analyse(THistogramChannel& channel)
{
    channel.PeakLevel = 0;
    channel.PeakCount = 0;
    for (size_t i = 0; i < channel.Counts.size(); ++i) {
        if (channel.Counts[i] > channel.PeakCount) {
            channel.PeakCount = channel.Counts[i];
            channel.PeakLevel = static_cast<int32_t>(i);
        }
    }
    channel.ComputeTotals();
}

}  // namespace

void THistogramChannel::ComputeTotals()
{
    // The 64-bit start value makes the whole sum 64-bit; a 32-bit one could wrap on large images.
    Total = std::accumulate(Counts.begin(), Counts.end(), uint64_t{0});
}

void THistogramData::AutoWindow()
{
    AutoValid = false;
    if (Channels.empty() || Channels[0]->Counts.empty()) return;
    const std::vector<uint32_t>& counts = Channels[0]->Counts;
    const int32_t n = static_cast<int32_t>(counts.size());
    // One fifth of the levels, at least 1: 256 levels give w = 51 and half = 25.
    const int32_t w = std::max<int32_t>(1, static_cast<int32_t>(Round(0.2 * n)));
    const int32_t half = w / 2;

    // The densest run of w levels; its centre is the first guess of the peak.
    int32_t centre = n / 2;
    // The centre stays at the middle level unless some run moved up from the start holds a count.
    uint64_t best = 0, sum = 0;
    const int32_t lastEnd = std::min(n - w, n - 1);
    for (int32_t i = 0; i < w && i < n; ++i) sum += counts[i];
    for (int32_t end = w; end <= lastEnd; ++end) {
        sum += counts[end];
        // Adding the new level and removing the one that left keeps the search linear in n. With w
        // = 51, end = 51 covers levels 1 to 51, so its centre is 26.
        sum -= counts[end - w];
        if (sum > best) {
            best = sum;
            centre = end - half;
        }
    }

    const int32_t first = std::max(0, centre - half);
    int32_t peak = first;
    for (int32_t i = first; i < std::min(n, first + w); ++i) {
        if (counts[i] > counts[peak]) peak = i;
    }
    // Reference levels on both flanks, kept within the level range (they index the counts).
    const int32_t left = std::clamp(static_cast<int32_t>(Round(peak - half * 1.4)), 0, n - 1);
    // With the peak at 100 and half = 25 the references are levels 65 and 130.
    const int32_t right = std::clamp(static_cast<int32_t>(Round(peak + half * 1.2)), 0, n - 1);

    // Where the line through the peak and a reference level meets count 0; 0 when it never does.
    // The crossing may lie outside the levels: only the top is limited (to the last level); a
    // flat flank can put it beyond any level, so it is held within the 32-bit range.
    auto zeroCrossing = [&](int32_t reference) -> int64_t {
        const double dyPeak = counts[peak];
        const double dy = dyPeak - counts[reference];
        // Covers a reference as high as the peak, or clamped onto it at an end of the range, and
        // avoids dividing by zero.
        if (dy == 0) return 0;
        // A peak of 1000 at level 100 and a count of 300 at level 65 give 100 - 1000 * 35 / 700 =
        // 50.
        const double x = peak - dyPeak * (peak - reference) / dy;
        return std::clamp<int64_t>(Round(x), INT32_MIN, INT32_MAX);
    };
    AutoBottom = static_cast<int32_t>(zeroCrossing(left));
    AutoTop = static_cast<int32_t>(std::min<int64_t>(zeroCrossing(right), n - 1));
    AutoValid = true;
}

void TImgPropsIntensity::SetDefaults()
{
    Value1 = 0.0;
    Value2 = 1.0;
    WindowBottom = 0.0;
    WindowTop = 1.0;
    Value3 = 1.0;
    Value4 = 0.0;
    Gamma = 0.0;
    Contrast = 0.5;
    Flags = 0;
}

void THistogramProps::SetDefaults()
{
    // The constructor can call this because the member initialiser has already created Intensity.
    Option1 = true;
    Option2 = false;
    Option3 = false;
    Option4 = false;
    ClearEnds = true;
    DropPeak = true;
    Option7 = true;
    Option8 = true;
    DisplayValue = 0.1;
    BlackClip = 0.01;
    WhiteClip = 0.1;
    Intensity->SetDefaults();
}

TImageHistogram::TImageHistogram() = default;

void TImageHistogram::SetImage(IHvxMemoryIpp* buffer)
{
    ClearData();
    Image = buffer;
    if (buffer == nullptr) return;
    const int32_t format = buffer->GetPixelFormat();
    const int64_t levels = IppLevelCount(format);
    if (levels != 256 && levels != 65536) throw Exception(Format("TImageHistogram.SetImage: format not supported (%d)", format));
    // The check above leaves only 256 or 65536, so the narrowing loses nothing.
    SetSize(IppNumChannels(format), static_cast<int32_t>(levels));
}

void TImageHistogram::ClearImage()
{
    ClearData();
    Image.reset();
}

void TImageHistogram::SetSize(int32_t channels, int32_t levels)
{
    ClearData();
    // Set after ClearData, which resets it to 0.
    LevelCount = levels;
    for (THistogramData* data : {&Source, &Display}) {
        Fill(data->Channels, channels, levels);
        Fill(data->SecondChannels, channels, levels);
    }
}

void TImageHistogram::ClearData()
{
    if (LevelCount == 0) return;
    for (THistogramData* data : {&Source, &Display}) {
        data->Channels.clear();
        data->SecondChannels.clear();
    }
    LevelCount = 0;
}

void TImageHistogram::Reverse()
{
    for (THistogramData* data : {&Source, &Display}) {
        ReverseAll(data->Channels);
        ReverseAll(data->SecondChannels);
    }
}

// Relies on each Source channel's Total matching its Counts and on LevelCount entries per channel.
// All channels share one window, so their relative positions are kept.
void TImageHistogram::ComputeIntensityWindow()
{
    TImgPropsIntensity& intensity = *Props->Intensity;
    const int32_t levels = LevelCount;
    uint64_t all = 0;
    for (const auto& channel : Source.Channels) all += channel->Total;
    // The full range remains when there are no levels, or when no sum exceeds its limit, as with
    // all counts zero.
    intensity.WindowBottom = 0;
    intensity.WindowTop = 1;
    if (levels <= 0 || Source.Channels.empty()) return;

    auto levelSum = [&](int32_t k) {
        uint64_t sum = 0;
        for (const auto& channel : Source.Channels) sum += channel->Counts[k];
        return sum;
    };
    // The clips are percentages: 1,000,000 counts at 0.01 give a limit of 100, and the window
    // starts at the first level where the running sum exceeds 100.
    const auto blackLimit = static_cast<uint64_t>(std::max<int64_t>(0, Round(Props->BlackClip * static_cast<double>(all) / 100)));
    const auto whiteLimit = static_cast<uint64_t>(std::max<int64_t>(0, Round(Props->WhiteClip * static_cast<double>(all) / 100)));
    uint64_t accumulated = 0;
    for (int32_t k = 0; k < levels; ++k) {
        accumulated += levelSum(k);
        if (blackLimit < accumulated) {
            intensity.WindowBottom = static_cast<double>(k) / levels;
            break;
        }
    }
    accumulated = 0;
    for (int32_t k = levels - 1; k >= 0; --k) {
        accumulated += levelSum(k);
        if (whiteLimit < accumulated) {
            // k + 1 is the upper edge of level k, so stopping at level 255 of 256 gives exactly
            // 1.0.
            intensity.WindowTop = static_cast<double>(k + 1) / levels;
            break;
        }
    }

    // The display histogram: the source counts between the window's ends stretched over all
    // levels, as lines between the sampled levels.
    const double bottom = intensity.WindowBottom, top = intensity.WindowTop;
    for (size_t c = 0; c < Display.Channels.size() && c < Source.Channels.size(); ++c) {
        const std::vector<uint32_t>& counts = Source.Channels[c]->Counts;
        std::vector<uint32_t>& shown = Display.Channels[c]->Counts;
        std::fill(shown.begin(), shown.end(), 0);
        // Each line's last point in a column is the one kept.
        const auto setter = [&shown](int32_t x, int32_t y) {
            if (x >= 0 && static_cast<size_t>(x) < shown.size()) shown[x] = static_cast<uint32_t>(std::max(y, 0));
        };
        // Line coordinates are signed 32-bit, so larger counts are capped instead of turning
        // negative.
        auto countAt = [&counts](int64_t level) { return static_cast<int32_t>(std::min<uint32_t>(counts[level], INT32_MAX)); };
        int64_t previous = Round(levels * bottom);
        int32_t drawnTo = 0;
        for (int32_t m = 0; m < levels; ++m) {
            const int64_t s = Round((bottom + static_cast<double>(m) / levels * (top - bottom)) * (levels - 1));
            // Draws only when the sampled source level changes. For 256 levels and a window of
            // 0.25 to 0.75, columns 0 and 1 sample level 64 and column 2 samples 65, so the first
            // line runs from column 0 to 2.
            if (s != previous) {
                TImgLut::FillLineColumns(drawnTo, countAt(previous), m, countAt(s), setter);
                drawnTo = m;
            }
            previous = s;
        }
        // Carries the last sampled count flat to the right edge; otherwise those columns would
        // stay 0.
        if (drawnTo < levels - 1) TImgLut::FillLineColumns(drawnTo, countAt(previous), levels - 1, countAt(previous), setter);
        Analyse(*Display.Channels[c]);
    }
}

}  // namespace orbenta

namespace orbenta {

void TImageHistogram::GetWindow(double& low, double& high) const
{
    const TImgPropsIntensity& intensity = *Props->Intensity;
    low = intensity.Value1;
    high = intensity.Value2;
    if (intensity.Flags & IntensityFlagAutoWindow) {
        const double span = intensity.WindowTop - intensity.WindowBottom;
        // Value1 and Value2 are fractions of the automatic window here: 0.25 and 0.75 within 0.2
        // to 0.6 give 0.3 and 0.5.
        low = intensity.WindowBottom + span * intensity.Value1;
        high = intensity.WindowBottom + span * intensity.Value2;
    }
}

// out must be a different channel, since counts behind the current bin are still read after their
// averages are written.
void TImageHistogram::SmoothChannel(const THistogramChannel& channel, THistogramChannel& out) const
{
    const auto levels = static_cast<int64_t>(channel.Counts.size());
    out.Counts.resize(channel.Counts.size());
    if (levels < 2) return;
    // 256 levels at 0.1 give a = 26, so bin j averages j - 12 to j + 13. A width of 1 copies the
    // counts.
    const int64_t a = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(levels * Props->DisplayValue)));
    // A running sum over the bins j + a div 2 - a + 1 .. j + a div 2, those outside counting 0.
    const auto countAt = [&](int64_t i) -> uint64_t { return i >= 0 && i < levels ? channel.Counts[size_t(i)] : 0; };
    uint64_t sum = 0;
    const int64_t firstEnd = 1 + a / 2;
    for (int64_t i = firstEnd - a + 1; i <= firstEnd; ++i) sum += countAt(i);
    for (int64_t j = 1; j < levels; ++j) {
        // The unsigned difference may wrap, but adding it to sum wraps back to the right value.
        if (j > 1) sum += countAt(j + a / 2) - countAt(j + a / 2 - a);
        // The divisor stays a even where the run passes an end, so the curve falls off there.
        out.Counts[size_t(j)] = static_cast<uint32_t>(sum / static_cast<uint64_t>(a));
    }
}

void TImageHistogram::Update()
{
    if (!Image || !Image->IsAssigned()) return;
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(Image.get());
    processor->GetHistogram(*this, LevelCount, Props->ClearEnds, Props->DropPeak, false);
    for (size_t c = 0; c < Source.Channels.size() && c < Source.SecondChannels.size(); ++c)
        SmoothChannel(*Source.Channels[c], *Source.SecondChannels[c]);
    if (Props->Intensity->Flags & IntensityFlagAutoWindow) {
        // Must precede the smoothing below, which reads the Display counts it writes.
        ComputeIntensityWindow();
        for (size_t c = 0; c < Display.Channels.size() && c < Display.SecondChannels.size(); ++c)
            SmoothChannel(*Display.Channels[c], *Display.SecondChannels[c]);
    }
}

}  // namespace orbenta
