/*
 * Turns a raw 12-bit sensor buffer into the values of an inverted 16-bit gray image, working on a
 * copy so that the raw samples stay unchanged.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VCcdImage.h"

#include <cstdint>
#include <vector>

#include "plugins/driver_packages/common/e2vio/E2vIoImage.h"
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

namespace orbenta::ObDrvAcqE2V {

void Expand12Inverted(const uint16_t* In, uint16_t* Out, size_t Count)
{
    for (size_t i = 0; i < Count; ++i) {
        // Bits above the twelfth are dropped. 0 becomes 65535, 4095 becomes 0, and 2048 becomes
        // 65535 - (32768 + 8) = 32759.
        const uint32_t v = In[i] & 0x0FFFu;
        // The high bits repeated below: the exact stretch of 0..4095 onto 0..65535.
        Out[i] = static_cast<uint16_t>(65535u - ((v << 4) | (v >> 8)));
    }
}

IntfPtr<IPersistentValues> CcdImageValues(const uint16_t* Buffer, size_t Samples, int32_t Width, int32_t Height,
                                          double PixelSize)
{
    // The limit on Samples keeps the doubling to bytes from wrapping round. Bad input gives an
    // empty result before anything is allocated.
    if (Buffer == nullptr || Samples > SIZE_MAX / 2 || !E2vIo::RawImageFits(Samples * 2, Width, Height)) return {};
    const size_t count = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    std::vector<uint16_t> samples(count);
    Expand12Inverted(Buffer, samples.data(), count);
    return E2vIo::GrayImageValues(samples.data(), Width, Height, PixelSize);
}

}  // namespace orbenta::ObDrvAcqE2V
