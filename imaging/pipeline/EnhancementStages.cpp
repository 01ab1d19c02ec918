/*
 * Implements three optional picture filters that sit one behind the other in the image pipeline.
 * Each Apply either hands its input buffer on unchanged, when nothing is switched on, or writes
 * its result into an output buffer of its own. The input is never written to, because it is also
 * the previous stage's output and is read again on the next run. Setters store their value and
 * call Rerun, which restarts the chain at that stage.
 */
#include "imaging/pipeline/EnhancementStages.h"

#include <cmath>

#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImgLut.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

// --- super filter --------------------------------------------------------------------------------

void TImageSuperFilter::Apply(bool, bool sizeChanged)
{
    if (!On) {
        Output = Input;
        return;
    }
    // The filter works in place, so it needs a private copy of the input.
    CopyInputToOutput(sizeChanged);
    TImageProcessor::CreateForBuffer(Output.get())->LoGFilterConv(P1, P2, P3);
}

void TImageSuperFilter::SetOn(bool on)
{
    if (on == On) return;
    On = on;
    Rerun();
}

// --- soft tissue ---------------------------------------------------------------------------------

void TImageSoftTissueFilter::Apply(bool, bool sizeChanged)
{
    // Pictures with more than one channel pass through whatever the mode.
    if (Mode == ModeOff || IppNumChannels(Input->GetPixelFormat()) != 1) {
        Output = Input;
        return;
    }
    // Both modes start from this copy: CLAHE changes it in place, and SoftTissue blends over it.
    CopyInputToOutput(sizeChanged);
    if (Mode == ModeSoftTissue) {
        SoftTissue();
    } else {
        // The full window: a window of width 0 would map every level to one.
        TImageProcessor::CreateForBuffer(Output.get())->ClaheFilter(4, 255, ClaheClip, 1.0, 0.0, 1.0, 0.0);
    }
}

// The regions darker than the threshold are lifted towards a brightened copy, through the
// inverted threshold mask softened over a box of Area / 400 of the width.
void TImageSoftTissueFilter::SoftTissue()
{
    const int32_t format = Input->GetPixelFormat();
    const TPoint size = BufferSize(Input.get());
    const bool wide = IppPrecision(format) > 8;
    const std::unique_ptr<TImageProcessor> source = TImageProcessor::CreateForBuffer(Input.get());
    TImageBuffer mask = NewImageBuffer(IppFormat8uC1, size.X, size.Y);
    // The threshold is kept on the 8-bit scale and moved to the high byte for deeper pictures: 35
    // becomes 8960.
    source->Threshold8uIToImage(mask.get(), wide ? Threshold << 8 : Threshold);
    const std::unique_ptr<TImageProcessor> masker = TImageProcessor::CreateForBuffer(mask.get());
    masker->Invert();
    // Softening the mask makes the lifted regions fade into the rest instead of ending at a hard
    // edge. A width of 2000 with an Area of 30 gives a box of 150.
    masker->AverageI(static_cast<int32_t>(Round(size.X * double(Area) / 400)));
    TImageBuffer brightened = NewImageBuffer(format, size.X, size.Y);
    TImgLut lut(format, wide ? TImgLut::Mode16 : TImgLut::Mode8);
    // The window ends at 195 for an Effect of 60, or at 49920 in 16 bits. A larger Effect lowers
    // that end and so brightens more.
    lut.BuildWindow(0, wide ? (255 - Effect) << 8 : 255 - Effect, 0.0, 0.5);
    lut.PerformLut(Input.get(), brightened.get());
    TImageProcessor::CreateForBuffer(brightened.get())->AlphaBlendToImage(Output.get(), mask.get());
}

void TImageSoftTissueFilter::SetMode(int32_t mode)
{
    if (mode == Mode) return;
    Mode = mode;
    Rerun();
}

void TImageSoftTissueFilter::SetClaheClip(double value)
{
    if (value == ClaheClip) return;
    ClaheClip = value;
    Rerun();
}

void TImageSoftTissueFilter::SetParams(int32_t threshold, int32_t area, int32_t effect)
{
    if (threshold == Threshold && area == Area && effect == Effect) return;
    Threshold = threshold;
    Area = area;
    Effect = effect;
    Changed = true;
    // With the mode off the stage passes its input through, so the new values can wait until
    // SetMode re-runs it.
    if (Mode != ModeOff) Rerun();
}

// --- noise stage ---------------------------------------------------------------------------------

void TImageMessFilter::Apply(bool, bool sizeChanged)
{
    if (!AnyOn()) {
        Output = Input;
        return;
    }
    // No copy is needed here, since both branches below fill the whole output.
    OwnOutput(sizeChanged);
    const std::unique_ptr<TImageProcessor> source = TImageProcessor::CreateForBuffer(Input.get());
    if (Emboss) {
        // Blurs from the untouched input into the output, then embosses there in place.
        source->BlurToImage(Output.get(), 0.625);
        TImageProcessor::CreateForBuffer(Output.get())->EmbossFilter(5);
    } else {
        source->CopyToImage(Output.get());
    }
    const std::unique_ptr<TImageProcessor> result = TImageProcessor::CreateForBuffer(Output.get());
    if (Median) result->MedianFilter(3);
    // Only the first of these.
    if (Sharpen) result->LoGFilterConv(1.0, 0.2, 0.0);
    else if (Smoothen) result->Blur(3.0);
    else if (Wiener) result->Wiener(7, WienerNoise);
    else if (Homomorphic) result->FilterHomomorphic(SpectrumBuffer.get(), HomCutoff, HomSharpness, HomHighGain, HomLowGain);
}

// Takes the member by reference, so the comparison and the re-run are written once for all the
// on/off setters that use it.
void TImageMessFilter::SetFlag(bool& field, bool value)
{
    if (field == value) return;
    field = value;
    Rerun();
}

void TImageMessFilter::SetMedian(bool flag) { SetFlag(Median, flag); }
void TImageMessFilter::SetSharpen(bool flag) { SetFlag(Sharpen, flag); }
void TImageMessFilter::SetSmoothen(bool flag) { SetFlag(Smoothen, flag); }
void TImageMessFilter::SetWiener(bool flag) { SetFlag(Wiener, flag); }

void TImageMessFilter::SetWienerNoise(double value)
{
    if (value == WienerNoise) return;
    WienerNoise = value;
    Rerun();
}

void TImageMessFilter::SetHomomorphic(bool flag, TImageBuffer spectrum)
{
    if (flag == Homomorphic) return;
    Homomorphic = flag;
    // The buffer is replaced on switching off too, so passing null then releases the old one.
    SpectrumBuffer = std::move(spectrum);
    Rerun();
}

}  // namespace orbenta
