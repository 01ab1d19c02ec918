// The CCD sensor's image as the host takes it: 12 significant bits stretched to the 16-bit range
// and inverted (the sensor gives dark for much exposure).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::ObDrvAcqE2V {

// Out[i] = 65535 - In[i] stretched from 12 to 16 bits (bits above the twelfth are dropped), so
// that 0 gives 65535 and 4095 gives 0.
void Expand12Inverted(const uint16_t* In, uint16_t* Out, size_t Count);

// Image data values of Width x Height samples (row by row) of Buffer, which holds Samples
// samples; nothing when the sizes do not fit the buffer. PixelSize in micrometres.
IntfPtr<IPersistentValues> CcdImageValues(const uint16_t* Buffer, size_t Samples, int32_t Width, int32_t Height,
                                          double PixelSize);

}  // namespace orbenta::ObDrvAcqE2V
