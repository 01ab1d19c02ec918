// What becomes of an image a scan source hands over before the module delivers it: the fixed
// pixel size written into its header when the device asks for one, and its normal form, an 8-bit
// gray DIB when every pixel of a colour DIB is gray. The DIB comes from the source: outside input.
// Also the pixel-size texts of the settings: "," or "." as the decimal separator.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta::MxSensAjat {

// The DIB to deliver, made of Dib, which it takes over (freed when it is not the result). With
// FixedPixelSize (micrometres) both resolutions become 1000000 / size pixels per metre, rounded
// (0 for 0). A DIB of 24 or more bits whose pixels are all gray becomes an 8-bit gray one; any
// other is normalised (24-bit and 8-bit identity-gray DIBs stay as they are). None for a block
// that holds no usable DIB. Log hears the steps.
HGLOBAL PrepareReceivedDib(HGLOBAL Dib, std::optional<double> FixedPixelSize,
                           const std::function<void(const std::string&)>& Log);

// The pixel size of Text ("12,5" and "12.5" alike, blanks around allowed): none for a text that
// is no number, a negative size, or one whose resolution has no pixels-per-metre value.
std::optional<double> ReadPixelSize(const std::string& Text);
// The size as stored: "." as decimal separator.
std::string PixelSizeText(double Size);

}  // namespace orbenta::MxSensAjat
