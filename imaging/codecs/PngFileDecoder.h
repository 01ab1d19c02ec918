// PNG files decoded without the image codec library, for a library build that has no PNG coding.
// libpng stands in for the general image library the program uses there and gives the same
// result.
#pragma once

#include <cstddef>

#include "foundation/util/Geometry.h"
#include "foundation/values/HvxMemoryIntf.h"

namespace orbenta {

struct TDecodedPng {
    IntfPtr<IHvxMemoryIpp> Pixels;  // rows bottom-up
    TDPoint ImageRes;               // micrometres per pixel; 0 without a pHYs chunk in metres
};

// 16-bit gray files become 16u C1 (samples as stored), gray files and files whose palette is all
// gray 8u C1, everything else 8u C3; transparency is dropped. A file that cannot be read raises
// "Error reading Png from stream".
TDecodedPng DecodePngFile(const void* data, size_t count);

}  // namespace orbenta
