// A scanner source's memory transfer of any shape: the image information, strips with any row
// layout and bytes, placed into the image and made a DIB as the scan engine does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/scan/TwainDib.h"
#include "platform/rtl/Exceptions.h"

namespace {

struct TReader {
    const uint8_t* Data;
    size_t Size;
    template <class T>
    T Take()
    {
        T value{};
        const size_t n = Size < sizeof value ? Size : sizeof value;
        std::memcpy(&value, Data, n);
        Data += n;
        Size -= n;
        return value;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace orbenta;
    TReader in{Data, Size};
    TRawImageFacts facts;
    // Sizes up to 2047 keep a run's pixel buffers small; the checks are the same for any size.
    facts.Info.ImageWidth = in.Take<int16_t>() % 2048;
    facts.Info.ImageLength = in.Take<int16_t>() % 2048;
    facts.Info.PixelType = in.Take<uint8_t>() % 10;
    facts.Info.BitsPerPixel = in.Take<uint8_t>();
    facts.Info.XResolution = FloatToFix32(in.Take<uint16_t>());
    facts.Info.YResolution = FloatToFix32(in.Take<uint16_t>());
    facts.PixelFlavor = in.Take<uint8_t>() % 2;
    facts.Units = in.Take<uint8_t>() % 6;
    facts.TopDown = in.Take<uint8_t>() % 2 == 0;
    TW_PALETTE8 palette{};
    palette.NumColors = in.Take<uint16_t>();
    facts.Palette = palette.NumColors % 2 ? &palette : nullptr;
    const uint32_t preferred = in.Take<uint16_t>() + 1u;
    try {
        TMemoryTransferImage image(facts.Info, preferred);
        std::vector<uint8_t> buffer(preferred);
        while (in.Size > 0) {
            TW_IMAGEMEMXFER strip{};
            strip.Rows = in.Take<uint8_t>();
            strip.BytesPerRow = in.Take<uint16_t>();
            strip.YOffset = in.Take<uint16_t>();
            strip.XOffset = in.Take<uint8_t>();
            if (strip.Rows == 0xff) strip.Rows = strip.BytesPerRow = strip.YOffset = TWON_DONTCARE32;
            const size_t length = std::min<size_t>(in.Take<uint16_t>(), std::min<size_t>(in.Size, preferred));
            std::memcpy(buffer.data(), in.Data, length);
            in.Data += length;
            in.Size -= length;
            strip.BytesWritten = static_cast<uint32_t>(length);
            strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, preferred, buffer.data()};
            if (!image.Place(strip)) break;
        }
        std::string problem;
        HGLOBAL dib = TwainRawToDib(facts, image.Data(), image.Received(), problem);
        GlobalFree(dib);
    } catch (const orbenta::Exception&) {
        // An image beyond the pixel-buffer limit.
    }
    return 0;
}
