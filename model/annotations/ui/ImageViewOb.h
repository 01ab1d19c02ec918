// The still view of image data: the image view over the image-data pipeline (stored display
// settings, annotations overlay), whose caption shows the image's status box, name, date and
// first line of notes before the settings summary.
#pragma once

#include <string>

#include "imaging/ui/ImageView.h"
#include "model/annotations/ui/ObImagePipeLine.h"

namespace orbenta {

class TObImageData;

// Label and colour of a status box by the image's status index; an empty label for another.
struct TStatusBox {
    const char* Label;
    QColor Colour;
};
TStatusBox StatusBoxOf(int32_t statusIndex);

class TImageViewV6 : public TImageView {
public:
    explicit TImageViewV6(QWidget* parent = nullptr);

    TObImageData* GetObImage() const;
    TObImagePipeLine& ObPipeline() const { return static_cast<TObImagePipeLine&>(Pipeline()); }
    // Name, date and first line of the notes as the caption shows them before the summary.
    std::string CaptionText() const;

protected:
    std::unique_ptr<TImagePipeline> CreatePipeline() override;
    void PaintCaptionText(QPainter& canvas, const QRect& rect) override;
};

}  // namespace orbenta
