/*
 * Turns a raw 16-bit sensor buffer into the host's image values. InvertedImageValues checks the
 * sizes, inverts the samples into a buffer of its own and passes that to GrayImageValues, which
 * loads it and sets precision, resolution and modality.
 */
#include "plugins/driver_packages/common/e2vio/E2vIoImage.h"

#include <memory>
#include <vector>

#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

namespace orbenta::E2vIo {

// A sample of 0 becomes 65535 and 1000 becomes 64535. Each sample is read before its place is
// written, so In and Out may be the same buffer.
void InvertRaw16(const uint16_t* In, uint16_t* Out, size_t Count)
{
    for (size_t i = 0; i < Count; ++i) Out[i] = static_cast<uint16_t>(65535u - In[i]);
}

// Does no size check of its own: Samples must hold Width x Height values, and the row length
// passed on is Width * 2 bytes, without padding.
IntfPtr<IPersistentValues> GrayImageValues(const uint16_t* Samples, int32_t Width, int32_t Height, double PixelSize)
{
    const std::unique_ptr<TObImageData> data = TObImageData::Create();
    // The sensor's first row is the top one; the image library keeps its rows bottom first.
    data->LoadRawFromBuffer(Samples, IppFormat16uC1, Width, Height, Width * 2, 15, true);
    TImageDataCore& core = data->GetCore();
    core.SetPrecision(16);
    core.SetOrgPrecision(16);
    core.SetImageResUniform(PixelSize);
    data->GetImageMeta().SetModality("Intra");
    return data->Values();
}

IntfPtr<IPersistentValues> InvertedImageValues(const uint16_t* Buffer, size_t Samples, int32_t Width, int32_t Height,
                                               double PixelSize)
{
    // The limit on Samples comes before the doubling, which could otherwise wrap around. A buffer
    // of 12 samples is 24 bytes: 4 x 3 needs 24 and passes, 4 x 4 needs 32 and gives an empty
    // result. Zero or negative sizes also stop here, so the casts below see positive values only.
    if (Buffer == nullptr || Samples > SIZE_MAX / 2 || !RawImageFits(Samples * 2, Width, Height)) return {};
    const size_t count = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    std::vector<uint16_t> inverted(count);
    InvertRaw16(Buffer, inverted.data(), count);
    return GrayImageValues(inverted.data(), Width, Height, PixelSize);
}

}  // namespace orbenta::E2vIo
