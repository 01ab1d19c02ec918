// Feeds arbitrary bytes as the TIFF file the DCam sensor's image library writes to the Hamamatsu
// module's road from that file to the DIB it delivers (load, invert, mirror, turn, and with the
// first byte's low bit the 3 x 3 median). Every input must end in a DIB or a refusal, never in a
// crash or a leak.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInputFile.h"
#include "imaging/tiff/TiffDib.h"
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string& file = orbenta::fuzzing::WriteInputFile(data + 1, size - 1);
    try {
        if (orbenta::HGLOBAL dib = orbenta::MxSensHamamatsu::LoadHamamatsuTiff(file, (data[0] & 1) != 0,
                                                                                 orbenta::TiffMessageSilent))
            orbenta::GlobalFree(dib);
    } catch (const std::exception&) {
        // The image library's refusals.
    }
    return 0;
}
