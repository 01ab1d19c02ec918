// A plug-in library for the tests: it carries its own copies of the image library and of the
// global memory functions, as every plug-in module does, and JPEG-codes a gray picture through
// the codec library that the program uses too.
#include <cstddef>
#include <cstdint>

#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/GlobalMemory.h"

extern "C" __attribute__((visibility("default"))) int64_t ProbeCodeJpeg()
{
    using namespace orbenta;
    size_t dibSize = 0;
    HGLOBAL dib = DibCreateGrayHandle(64, 48, 8, dibSize);
    if (dib == nullptr) return -1;
    size_t bytes = 0;
    HGLOBAL jpeg = CompressDibToJpeg(dib, 90, bytes, 2);
    GlobalFree(dib);
    if (jpeg == nullptr) return 0;
    // The block must be one of this copy's: locked and freed here.
    const bool ours = GlobalLock(jpeg) != nullptr;
    if (ours) GlobalUnlock(jpeg);
    GlobalFree(jpeg);
    return ours ? static_cast<int64_t>(bytes) : -2;
}
