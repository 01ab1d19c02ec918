/*
 * Feeds the settings stored with an image into the stages of the display pipeline and hands its
 * annotations to the overlay. ImageChanged does all of this in one pass, replacing unusable stored
 * values before a stage sees them. The overlay gets a pointer into the image, so the annotations
 * have to live as long as they are shown.
 */
#include "model/annotations/ui/ObImagePipeLine.h"

#include <cmath>
#include <memory>

#include "imaging/core/ImageProcessor.h"
#include "imaging/pipeline/EnhancementStages.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

// Has to run before the range tests below: NaN compares false with everything, so a test such as
// contrast <= 0 would let it through.
double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A stored value outside lo..hi (0 when it was never stored) takes the stage's default.
int32_t Within(int32_t value, int32_t lo, int32_t hi, int32_t fallback) { return value >= lo && value <= hi ? value : fallback; }

}  // namespace

TObImagePipeLine::TObImagePipeLine(QWidget* view) : TImagePipeline(view)
{
    auto overlay = std::make_unique<TAnnotationsOverlay>();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    overlay_ = overlay.get();
    AddOverlay(std::move(overlay));
}

void TObImagePipeLine::ImageChanged()
{
    // Both pointers are cleared so that nothing still refers to the previous image.
    if (Image() == nullptr) {
        obImage_ = nullptr;
        overlay_->SetAnnotations(nullptr);
        return;
    }
    auto* image = dynamic_cast<TObImageData*>(Image());
    if (image == nullptr) throw EInvalidCast("TObImagePipeLine: the image is no TObImageData");
    obImage_ = image;
    const TImageOperations& ops = image->GetOperations();
    // A window of no width would show one level; the curve's shape lies within (0, 1), and an
    // image that never stored one has the linear 0.5.
    double contrast = Finite(ops.GetContrast(), 1.0);
    if (contrast <= 0) contrast = 1.0;
    SetBrightnessContrast(contrast, Finite(ops.GetBrightness(), 0.0));
    // Values() may be null, which also gives 0.5. The ends are excluded, so a stored 0 or 1
    // becomes 0.5 as well.
    double shape = Finite(ops.Values() ? ops.Values()->GetDouble("IMGOPS_SGAIN", 0.5) : 0.5, 0.5);
    if (shape <= 0 || shape >= 1) shape = 0.5;
    SetCurve(Finite(ops.GetGamma(), 0.0), shape);
    SetSuperFilter(ops.GetSuperFilter() > 0);
    SetMirrorX(ops.GetMirrorX());
    SetMirrorY(ops.GetMirrorY());
    // Only quarter turns are shown.
    const int32_t rotation = NormalizeAngle(ops.GetRotation());
    // 270 is kept, while 45 leaves a remainder of 45 and is shown as 0.
    SetRotation(rotation % 90 == 0 ? rotation : 0);
    SetSharpen(ops.GetSharpen());
    SetSmoothen(ops.GetSmoothen());
    const TStFilter& stFilter = ops.GetStFilter();
    // A threshold of 0 or 300 becomes 35, while 255 is still accepted.
    SetSoftTissueParams(Within(stFilter.GetThreshold(), 1, 255, 35), Within(stFilter.GetArea(), 1, 400, 30),
                        Within(stFilter.GetEffect(), 1, 254, 60));
    // The stage has one mode, so the soft-tissue filter wins when both filters are switched on.
    SetSoftTissueMode(stFilter.GetStFilterOn() ? TImageSoftTissueFilter::ModeSoftTissue
                      : ops.GetClaheFilter().GetClaheFilterOn() ? TImageSoftTissueFilter::ModeClahe
                                                                : TImageSoftTissueFilter::ModeOff);
    overlay_->SetAnnotations(&image->GetAnnotations());
}

}  // namespace orbenta
