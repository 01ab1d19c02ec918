// The per-channel intensity histogram of one image, its display histogram stretched over the
// intensity window, and the display properties that choose the clip fractions and the window.
// A histogram belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"

namespace orbenta {

// One channel of one data set.
class THistogramChannel : public TObject {
public:
    std::vector<uint32_t> Counts;  // one per level
    int32_t PeakLevel = 0;         // level of the largest count
    uint32_t PeakCount = 0;
    int32_t Marker = -1;
    uint64_t Total = 0;            // sum of Counts

    void ComputeTotals();
};

// Two parallel arrays of channel objects, one object per image channel in each; the histogram
// uses Channels.
class THistogramData : public TObject {
public:
    std::vector<std::unique_ptr<THistogramChannel>> Channels;
    std::vector<std::unique_ptr<THistogramChannel>> SecondChannels;

    // The automatic window of the first channel (video acquisition): AutoBottom and AutoTop as
    // levels, AutoValid set. The bottom may lie below level 0 (a flank that runs out of the
    // histogram); the top is at most the last level.
    void AutoWindow();
    int32_t AutoBottom = 0;
    int32_t AutoTop = 0;
    bool AutoValid = false;
};

// The intensity window and tone of a displayed image.
class TImgPropsIntensity : public TObject {
public:
    TImgPropsIntensity() { SetDefaults(); }
    void SetDefaults();

    // The still view's display window (fractions; within the automatic window when that is on).
    double Value1 = 0.0;
    double Value2 = 1.0;
    double WindowBottom = 0.0;  // fraction of the level range; the automatic window of the stretch
    double WindowTop = 1.0;
    double Value3 = 1.0;    // the still view's window width (its contrast)
    double Value4 = 0.0;    // the still view's brightness
    double Gamma = 0.0;     // 0 none; g > 0 raises the normalised level to 1/(g + 1), g < 0 to |g| + 1
    double Contrast = 0.5;  // S-curve parameter, 0.5 none
    int32_t Flags = 0;      // IntensityFlag... bits
};

inline constexpr int32_t IntensityFlagNegative = 1;    // the still view shows a negative
inline constexpr int32_t IntensityFlagAutoWindow = 2;  // its window lies within WindowBottom..WindowTop

// Display properties of the histogram; the options without a name belong to the viewer's display.
class THistogramProps : public TObject {
public:
    THistogramProps() { SetDefaults(); }
    // Also resets the intensity properties.
    void SetDefaults();

    bool Option1 = true;
    bool Option2 = false;
    bool Option3 = false;
    bool Option4 = false;
    bool ClearEnds = true;  // clear the counts of the lowest and highest level before analysis
    bool DropPeak = true;   // zero the count of the peak level
    bool Option7 = true;
    bool Option8 = true;
    double DisplayValue = 0.1;
    double BlackClip = 0.01;  // percent of all pixels cut at the dark end
    double WhiteClip = 0.1;   // percent of all pixels cut at the bright end
    std::unique_ptr<TImgPropsIntensity> Intensity = std::make_unique<TImgPropsIntensity>();
};

class TImageHistogram : public TObject {
public:
    TImageHistogram();

    // Clears the counts, keeps the buffer and sizes the histogram to its format's channel count
    // and level count (256 or 65536; other formats raise).
    void SetImage(IHvxMemoryIpp* buffer);
    // Clears the counts and releases the image.
    void ClearImage();
    // Clears the counts and gives both data sets Channels channel objects in both arrays, each
    // with Levels zero counts and Marker -1.
    void SetSize(int32_t channels, int32_t levels);
    // Frees all channel objects (when there are levels) and sets LevelCount to 0.
    void ClearData();
    int32_t ChannelCount() const { return static_cast<int32_t>(Source.Channels.size()); }
    // Reverses the level order of every count array (an inverted display).
    void Reverse();
    // From the Source counts: the intensity window (Props->Intensity WindowBottom/WindowTop)
    // by the black and white clip percentages, then the Display counts stretched over it.
    void ComputeIntensityWindow();
    // The display window (Value1, Value2), within the automatic one when IntensityFlagAutoWindow
    // is set.
    void GetWindow(double& low, double& high) const;
    // A moving average of the channel's counts over Ceil(levels x DisplayValue) bins ending
    // half of them past each bin, into out (sized like the counts; out[0] is left as it is).
    void SmoothChannel(const THistogramChannel& channel, THistogramChannel& out) const;
    // The attached image's counts (LevelCount levels), each channel smoothed into the second
    // array; with the automatic window the intensity window is computed and the display counts
    // smoothed too. Nothing without an image.
    void Update();

    IntfPtr<IHvxMemoryIpp> Image;
    int32_t LevelCount = 0;
    THistogramData Source;
    THistogramData Display;
    std::unique_ptr<THistogramProps> Props = std::make_unique<THistogramProps>();
};

}  // namespace orbenta
