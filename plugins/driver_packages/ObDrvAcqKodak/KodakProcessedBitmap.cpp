/*
 * Checks in 64-bit arithmetic that a DIB's header, colour table and rows fit into its block; the
 * header tests come first because the size sums rely on them.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakProcessedBitmap.h"

#include <cstdint>
#include <cstring>

#include "imaging/dib/DibUtils.h"
#include "platform/win/Dib.h"

namespace orbenta::ObDrvAcqKodak {

bool ProcessedBitmapFits(const void* Bitmap, size_t BlockSize)
{
    if (Bitmap == nullptr || BlockSize < sizeof(TBitmapInfoHeader)) return false;
    TBitmapInfoHeader header;
    // Copied out, as Bitmap need not be aligned for the header type.
    std::memcpy(&header, Bitmap, sizeof header);
    if (header.biSize < sizeof header || header.biSize > BlockSize || header.biPlanes != 1 || header.biCompression != 0)
        return false;
    if (header.biBitCount != 8 && header.biBitCount != 24 && header.biBitCount != 32) return false;
    // INT32_MIN is refused because its magnitude does not fit into the header's 32-bit height.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN || header.biClrUsed > 256)
        return false;
    const uint64_t colours = header.biBitCount == 8 && header.biClrUsed == 0 ? 256 : header.biClrUsed;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits take (240 + 31) / 32 * 4 = 32 bytes, not
    // 30.
    const uint64_t stride = (static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight)
                                                                    : header.biHeight);
    const uint64_t needed = header.biSize + colours * 4 + stride * rows;
    if (needed > BlockSize) return false;
    // The copy takes the size the image library reckons: it must lie inside the block as well.
    const int64_t total = DibTotalSizeEx(Bitmap);
    return total > 0 && static_cast<uint64_t>(total) <= BlockSize;
}

}  // namespace orbenta::ObDrvAcqKodak
