// Feeds arbitrary bytes as an imported JPEG file to the Exif orientation reader and the Exif
// rotation (silent), as the import of files from disk does. Every input must end in an orientation
// (0 for none), a turned JPEG or a refusal, never in a crash, a leak or a read outside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/images/ImageFileImport.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/win/GlobalMemory.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCoreTestDouble core;
    (void)ReadJpegExifOrientation(data, size);
    if (size == 0) return 0;
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (block == nullptr) return 0;
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    HGLOBAL turned = nullptr;
    size_t turnedSize = 0;
    RotateJpegByExif(block, size, true, turned, turnedSize);
    if (turned != nullptr) GlobalFree(turned);
    GlobalFree(block);
    return 0;
}
