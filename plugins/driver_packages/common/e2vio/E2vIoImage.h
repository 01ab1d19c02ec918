// The sensor's raw image as the host takes it: the samples inverted (the sensor gives dark for
// much exposure) in a 16-bit gray image with the sensor's pixel pitch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::E2vIo {

// Out[i] = 65535 - In[i] for Count samples.
void InvertRaw16(const uint16_t* In, uint16_t* Out, size_t Count);

// Image data values of the full-range 16-bit intra-oral image of Width x Height samples (row by
// row); PixelSize in micrometres.
IntfPtr<IPersistentValues> GrayImageValues(const uint16_t* Samples, int32_t Width, int32_t Height, double PixelSize);

// Image data values of Width x Height samples (row by row) of Buffer, which holds Samples
// samples; nothing when the sizes do not fit the buffer. PixelSize in micrometres.
IntfPtr<IPersistentValues> InvertedImageValues(const uint16_t* Buffer, size_t Samples, int32_t Width, int32_t Height,
                                               double PixelSize);

}  // namespace orbenta::E2vIo
