// Feeds arbitrary bytes to the check of the bitmap the vendor's 2D processing hands back, as the
// block it was given in. Whatever the check takes must be a DIB whose copy stays inside the block;
// no input may read past it or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/dib/DibUtils.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakProcessedBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta;
    // A block of its own, so that the address sanitizer sees any read past it.
    void* block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr) return 0;
    if (size > 0) std::memcpy(block, data, size);
    if (ObDrvAcqKodak::ProcessedBitmapFits(block, size)) {
        size_t copied = 0;
        if (HGLOBAL dib = CopyDibToNewHandle(block, copied)) {
            if (copied > size) std::abort();
            GlobalFree(dib);
        }
    }
    std::free(block);
    return 0;
}
