// Feeds arbitrary bytes to the Digora module's reader of the raw files a DSD scanner leaves: the
// first five bytes are the parameters the engine would report (width and height, 16 bits each,
// little-endian, and the bits per pixel; its top bit asks for the pre-filters' illumination and
// filters), the rest is the file. Every input must end in an 8-bit DIB or a refusal, never in a
// read past the file's end, a crash or a leak.
#include <cstddef>
#include <cstdint>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "fuzz/FuzzInputFile.h"
#include "plugins/xray_modules/MxSensDigora/DsdImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    orbenta::MxSensDigora::TDsdImageParms params;
    params.Width = data[0] | (data[1] << 8);
    params.Height = data[2] | (data[3] << 8);
    params.Bits = data[4] & 0x7F;
    params.Format = orbenta::MxSensDigora::DsdFormatRaw;
    params.PixelSizeH = params.PixelSizeV = 40;
    params.FileName = orbenta::fuzzing::WriteInputFile(data + 5, size - 5);
    orbenta::TPreFiltersCfg filters("Intra");
    filters.Negative = true;
    try {
        if (orbenta::HGLOBAL dib = orbenta::MxSensDigora::ReadDsdImageFile(params, (data[4] & 0x80) ? &filters : nullptr))
            orbenta::GlobalFree(dib);
    } catch (const std::exception&) {
        // The image library's refusals.
    }
    return 0;
}
