// What the MPSe sensor box sends, all of it the box's word: an error text, decoded into the
// user's message, and a capture's image (a BMP file of 16-bit samples), whose rows the image
// road then turns into an 8-bit DIB.
//
// Input: the first byte chooses: even, the rest is an error text; odd, the rest is the image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"
#include "plugins/xray_modules/MxSensCygnus4/MpseImageRoad.h"

using namespace orbenta;
using namespace orbenta::MxSensCygnus4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0) return 0;
    if (Data[0] % 2 == 0) {
        (void)Mps4ErrorText(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
        return 0;
    }
    const std::vector<uint8_t> message(Data + 1, Data + Size);
    TMps4Image image;
    if (!Mps4ImageOfMessage(message, image)) return 0;
    TMpseFilterSettings filters;
    filters.EnableNoiseFilter = false;
    filters.EnableMedianFilter = true;
    if (HGLOBAL dib = MpseImageToDib(image.Pixels, image.Width, image.Height, image.PixelSizeX, &filters))
        GlobalFree(dib);
    return 0;
}
