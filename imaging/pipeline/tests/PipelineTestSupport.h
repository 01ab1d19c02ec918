// Images for the pipeline tests: image data over a buffer, and the rendered picture's samples.
#pragma once

#include <QImage>

#include <functional>
#include <memory>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/tests/ImageDataTestSupport.h"

namespace orbenta::testing {

// Uncompressed image data holding the buffer.
inline std::unique_ptr<TImageData> ImageOver(const IntfPtr<IHvxMemoryIpp>& buffer)
{
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().InitIpp();
    image->GetCore().SetBuffer(buffer.get());
    return image;
}

// Gray levels that differ in every pixel of a small image: value = 10 x column + row counted
// from the top (the buffer's last row is the top one).
inline IntfPtr<IHvxMemoryIpp> Asymmetric(int32_t format, int width, int height)
{
    return MakeBuffer(format, width, height, [&](int x, int row, int c) {
        const int top = height - 1 - row;
        const int v = 10 * x + top + 3 * c;
        return IppPrecision(format) > 8 ? v << 8 : v;
    });
}

// A pipeline without a view showing the buffer in a view rectangle of the size at (0, 0).
struct TShown {
    TShown(const IntfPtr<IHvxMemoryIpp>& buffer, TPoint view = {64, 64}) : image(ImageOver(buffer)), pipeline(nullptr)
    {
        pipeline.SetViewRect({0, 0, view.X, view.Y});
        pipeline.SetImage(*image);
    }
    std::unique_ptr<TImageData> image;
    TImagePipeline pipeline;
};


}  // namespace orbenta::testing
