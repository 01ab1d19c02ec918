// The bitmap the vendor's 2D processing hands back is outside data: before it is copied it must
// be a packed DIB this system reads (one plane, uncompressed 8, 24 or 32 bits, at most 256
// colours, a width and rows) whose header, colour table and rows lie inside the block.
#pragma once

#include <cstddef>

namespace orbenta::ObDrvAcqKodak {

bool ProcessedBitmapFits(const void* Bitmap, size_t BlockSize);

}  // namespace orbenta::ObDrvAcqKodak
