// The raw 16-bit image of an acquisition, handed to the host's last-image keeper when the host
// offers one.
#pragma once

#include <cstdint>

namespace orbenta::MxSensCygnus4 {

// Width x Height samples; PixelSize in micrometres. Nothing without a keeper.
void KeepRawImage16(const uint16_t* Pixels, int32_t Width, int32_t Height, double PixelSize);

}  // namespace orbenta::MxSensCygnus4
