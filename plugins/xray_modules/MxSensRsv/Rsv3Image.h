// The RSV3 sensor's raw frame on its way to a delivered image: the 15-bit samples inverted (the
// sensor gives dark for much exposure), kept raw by the host's last-image keeper, stretched over
// their histogram (the level of the last row's first pixel left out: the sensor's dark reference
// pixel), equalised, turned into an 8-bit DIB, then the noise, sharpness and unsharp filters of
// the "Intra" pre-filter set.
#pragma once

#include <cstdint>

#include "platform/win/GlobalMemory.h"

namespace orbenta {
class TPreFiltersCfg;
}

namespace orbenta::MxSensRsv {

// The stretch's black and white fractions as the stretch left them in the histogram.
struct TRsv3StretchInfo {
    double BlackFraction = 0;
    double WhiteFraction = 1;
    int64_t Levels = 0;
};

// Width x Height samples, top row first, as a new bottom-up 8-bit packed DIB (the caller owns it)
// with the pixel size in its header; Intra may be none (then only the stretch). None when the
// sizes do not describe an image. Raises the image library's errors. Keep: the inverted samples
// go to the host's last-image keeper when it has one.
HGLOBAL Rsv3ImageToDib(const uint16_t* Pixels, int32_t Width, int32_t Height, double PixelSize,
                       const TPreFiltersCfg* Intra, bool Keep, TRsv3StretchInfo* Stretch = nullptr);

}  // namespace orbenta::MxSensRsv
