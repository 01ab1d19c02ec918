// The image buffer a file reader fills row by row. Its pixels are left as the allocator gives
// them (the reader writes every one), so that memory is committed as the reader's data arrives
// rather than for the size a header declares; the reader clears the row padding too, once its
// data is known to be there.
#pragma once

#include <cstdint>

#include "foundation/values/HvxMemory.h"

namespace orbenta {

// Rows of width pixels of the format, height of them, content undefined. Raises EOutOfMemory
// naming the reader when the allocator refuses the size.
IntfPtr<IHvxMemoryIpp> NewReaderImageBuffer(int32_t format, int32_t width, int32_t height, const char* reader);

// Clears the bytes between each row's last pixel and the next row.
void ClearRowPadding(IHvxMemoryIpp& buffer);

}  // namespace orbenta
