// The enhancement stages of the still-image pipeline, before mirroring and resampling: the super
// filter (LoG sharpening), the soft-tissue filter (soft-tissue brightening or CLAHE) and the
// noise stage (emboss, median, then one of sharpen, smoothen, Wiener, homomorphic). Each setter
// stores a new value only when it differs and re-runs the chain from its stage.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/pipeline/ImagePipeline.h"

namespace orbenta {

class TImageSuperFilter : public TImageFilter {
public:
    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;
    void SetOn(bool on);
    // Only the caption shows it: nothing re-runs.
    void SetText(const std::string& text) { Text = text; }

    std::string Text;
    bool On = false;
    // LoG sigma, amount and threshold; the fourth value is kept, the filter takes three.
    double P1 = 2.4, P2 = 2.0, P3 = 0.0, P4 = 0.0;
};

class TImageSoftTissueFilter : public TImageFilter {
public:
    enum : int32_t { ModeOff = 0, ModeSoftTissue = 1, ModeClahe = 2 };

    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;
    void SetMode(int32_t mode);
    void SetClaheClip(double value);
    // Stores all three when one differs; re-runs only while a mode is on.
    void SetParams(int32_t threshold, int32_t area, int32_t effect);

    int32_t Mode = ModeOff;
    double ClaheClip = 0.0;
    int32_t Area = 30;       // smoothing box, 1/400 parts of the image width
    int32_t Effect = 60;     // brightening reaches its top at 255 - Effect
    int32_t Threshold = 35;  // 8-bit threshold of the soft-tissue mask

private:
    void SoftTissue();
};

class TImageMessFilter : public TImageFilter {
public:
    using TImageFilter::TImageFilter;
    void Apply(bool isNew, bool sizeChanged) override;
    void SetMedian(bool flag);
    void SetSharpen(bool flag);
    void SetSmoothen(bool flag);
    void SetWiener(bool flag);
    void SetWienerNoise(double value);
    // Nothing (not even the buffer is taken) when the flag is the stored one.
    void SetHomomorphic(bool flag, TImageBuffer spectrum);
    bool AnyOn() const { return Emboss || Median || Sharpen || Smoothen || Wiener || Homomorphic; }

    bool Emboss = false;
    bool Median = false;
    bool Sharpen = false;
    bool Smoothen = false;
    bool Wiener = false;
    double WienerNoise = 0.0;
    bool Homomorphic = false;
    double HomLowGain = 0.25, HomHighGain = 2.0, HomSharpness = 1.0, HomCutoff = 80.0;
    // Receives the picture of the homomorphic transfer function when set.
    TImageBuffer SpectrumBuffer;

private:
    void SetFlag(bool& field, bool value);
};

}  // namespace orbenta
