// Feeds arbitrary bytes to the CMOS USB SDK's handling of a received frame: the first byte chooses
// the selected sensor's size (bit 0) and the subtraction mode (bits 1-2), the next two the width
// and height of a small frame (one byte each), the rest is what the sensor sent, used as the
// image and, reversed, as the dark image. The frame is made whole as the SDK makes a short one,
// subtracted from byte 14 on, and the result goes through the module's road to a DIB. Every input
// must end in a DIB or a refusal, never in a read past what arrived, a crash or a leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/xray_modules/MxSensHamamatsu/CmosUsbSdk.h"
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta::MxSensHamamatsu;
    if (size < 3) return 0;
    const bool large = (data[0] & 1) != 0;
    const auto mode = static_cast<uint8_t>((data[0] >> 1) & 3);
    const int32_t width = data[1];
    const int32_t height = data[2];
    std::vector<uint8_t> image(data + 3, data + size);
    std::vector<uint8_t> dark(image.rbegin(), image.rend());

    // The size table and the completion of a short frame, as for a sensor's full frame.
    const TCmosFrameGeometry geometry = CmosFrameGeometry(static_cast<int32_t>(image.size()), large);
    if (geometry.Width <= 0 || geometry.Expected <= 0) __builtin_trap();
    std::vector<uint8_t> padded = image;
    padded.resize(std::min<size_t>(padded.size() + 64, 1 << 16), 0xAA);
    ZeroMissingBytes(padded.data(), padded.size(), static_cast<int32_t>(image.size()), geometry.Expected);

    std::vector<uint16_t> result(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!SubtractCmosDark(image.data(), image.size(), dark.data(), dark.size(), mode, width, height, result.data(),
                          result.size()))
        return 0;
    try {
        orbenta::TPreFiltersCfg filters("Intra");
        filters.MedianEnabled = true;
        if (orbenta::HGLOBAL dib = RawCmosImageToDib(result.data(), width, height, CmosPixelSize,
                                                     (data[0] & 8) != 0 ? &filters : nullptr))
            orbenta::GlobalFree(dib);
    } catch (const std::exception&) {
        // The image library's refusals.
    }
    return 0;
}
