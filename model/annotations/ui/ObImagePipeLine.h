// The pipeline of the still view of image data: it takes the display settings of every stage from
// the operations stored with the image whenever a new image is shown, and carries the overlay
// that draws and edits the image's annotations.
#pragma once

#include "imaging/pipeline/ImagePipeline.h"
#include "model/annotations/ui/AnnotationsOverlay.h"

namespace orbenta {

class TObImageData;

class TObImagePipeLine : public TImagePipeline {
public:
    explicit TObImagePipeLine(QWidget* view);

    // Brightness, contrast, curve, super filter, mirror and rotation, sharpen and smoothen, the
    // soft-tissue record and the mode from the image's operations; the overlay gets its
    // annotations. Values that are no numbers or out of range take their defaults. An image that
    // is no TObImageData raises.
    void ImageChanged() override;

    TObImageData* ObImage() const { return obImage_; }
    TAnnotationsOverlay& Overlay() const { return *overlay_; }

private:
    TObImageData* obImage_ = nullptr;
    TAnnotationsOverlay* overlay_ = nullptr;
};

}  // namespace orbenta
