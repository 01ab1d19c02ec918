// Feeds arbitrary bytes to the Cygnus 3 module's reading of a capture library's image: the first
// 40 bytes are the header's ten values (this machine's order), the next byte chooses the
// conversion (bit 0 the histogram stretch, bit 1 full range, bit 2 a gamma), the rest is the
// pixel block the header names. Every input must end in an 8-bit DIB or a refusal, never in a
// read past the pixel block, a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugins/xray_modules/MxSensCygnus3/Cr3Session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta;
    using namespace orbenta::MxSensCygnus3;
    constexpr size_t headerBytes = offsetof(TCr3CaptureHeader, ImageData);
    if (size < headerBytes + 1) return 0;
    TCr3Settings settings;
    settings.EnableHistoStretch = (data[headerBytes] & 1) != 0;
    settings.FullRange = (data[headerBytes] & 2) != 0;
    settings.Gamma = (data[headerBytes] & 4) != 0 ? 0.6 : 0;
    Cr3TakeSettings(settings);

    const size_t pixelBytes = size - headerBytes - 1;
    HMXBLOCK pixels = MxBlockAlloc(pixelBytes);
    if (pixelBytes > 0) std::memcpy(MxBlockLock(pixels), data + headerBytes + 1, pixelBytes);
    MxBlockUnlock(pixels);
    HMXBLOCK image = MxBlockAlloc(sizeof(TCr3CaptureHeader));
    auto* header = static_cast<TCr3CaptureHeader*>(MxBlockLock(image));
    std::memcpy(header, data, headerBytes);
    header->ImageData = pixels;
    MxBlockUnlock(image);

    double pixelSize = 0;
    try {
        if (HGLOBAL dib = Cr3GetImage(image, pixelSize)) GlobalFree(dib);
    } catch (const std::exception&) {
        // The image library's refusals.
    }
    return 0;
}
