// Feeds arbitrary bytes to the still-image pipeline as a grabbed or dragged-in picture and the
// display settings stored with it: byte 0 the pixel format (8-bit gray, 24-bit colour, 16-bit
// gray), bytes 1..4 width and height (1..160 each), 5..6 the view's size, 7 the zoom, 8 mirror,
// turn and option bits, 9 the soft-tissue mode and 10..11 brightness and contrast; the rest are
// the pixels (repeated to fill). Every input must end in a rendered picture or an Exception, never
// in a crash, a leak or a read outside a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/pipeline/EnhancementStages.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13) return 0;
    static const int32_t formats[] = {IppFormat8uC1, IppFormat8uC3, IppFormat16uC1};
    const int32_t format = formats[data[0] % 3];
    const int32_t width = 1 + (data[1] | data[2] << 8) % 160;
    const int32_t height = 1 + (data[3] | data[4] << 8) % 160;
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, width, height);
    const uint8_t* pixels = data + 12;
    const size_t count = size - 12;
    const int32_t rowBytes = width * IppBytes(format);
    size_t at = 0;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(buffer->GetData()) + static_cast<ptrdiff_t>(y) * buffer->GetStep();
        for (int32_t i = 0; i < rowBytes; ++i, ++at) row[i] = pixels[at % count];
    }
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().InitIpp();
    image->GetCore().SetBuffer(buffer.get());
    try {
        TImagePipeline pipeline(nullptr);
        pipeline.SetViewRect({0, 0, data[5] % 200, data[6] % 200});
        const uint8_t bits = data[8];
        pipeline.SetMirrorX(bits & 1);
        pipeline.SetMirrorY(bits & 2);
        pipeline.SetRotation(90 * ((bits >> 2) & 3));
        pipeline.SetImage(*image);
        pipeline.SetZoom(1 + data[7] / 16.0);
        pipeline.ViewPort().ScrollTo(data[9], data[10]);
        pipeline.Invalidate(1);
        pipeline.SetBrightnessContrast(data[11] / 128.0, data[10] / 128.0 - 1);
        pipeline.SetSoftTissueMode(data[9] % 3);
        pipeline.SetSuperFilter(bits & 16);
        pipeline.SetMedian(bits & 32);
        pipeline.SetSharpen(bits & 64);
        pipeline.SetWiener(bits & 128);
        if ((bits & 0xC0) == 0 && format != IppFormat8uC3) pipeline.SetHomomorphic(true, THvxMemoryIpp::Create());
        pipeline.SetViewRect({3, 7, 3 + data[6] % 150, 7 + data[5] % 150});
        pipeline.RenderSource().Picture();
    } catch (const Exception&) {
    }
    return 0;
}
