// Feeds arbitrary bytes to the Ajat module as the DIB a scan source hands over: the first byte
// chooses the fixed pixel size (none, 0, 85 micrometres, or a size read from the next eight
// bytes), the rest is the block. Every input must end in a DIB to deliver or a refusal, never in a
// read past the block, a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensAjat/TwainImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta;
    if (size < 1) return 0;
    std::optional<double> pixelSize;
    size_t at = 1;
    switch (data[0] % 4) {
    case 1: pixelSize = 0.0; break;
    case 2: pixelSize = 85.0; break;
    case 3:
        if (size < 9) return 0;
        pixelSize.emplace();
        std::memcpy(&*pixelSize, data + 1, sizeof(double));
        at = 9;
        break;
    default: break;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size - at);
    if (block == nullptr) return 0;
    if (size > at) {
        std::memcpy(GlobalLock(block), data + at, size - at);
        GlobalUnlock(block);
    }
    try {
        if (HGLOBAL dib = MxSensAjat::PrepareReceivedDib(block, pixelSize, [](const std::string&) {})) GlobalFree(dib);
    } catch (const std::exception&) {
        // The image library's refusals.
    }
    return 0;
}
