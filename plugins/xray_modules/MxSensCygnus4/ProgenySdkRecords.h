// Reading what an SDK library wrote into the records of ProgenySdkIntf.h, within the buffers the
// driver handed it: texts up to their terminator or the end of their room, device names only from
// pointers into the name buffer, images only with dimensions their pixel data can hold. And the
// SDK's texts for its codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkIntf.h"

namespace orbenta::MxSensCygnus4 {

// The largest side of an image taken from an SDK.
inline constexpr int32_t ProgenyMaxImageSide = 16384;

// The UTF-8 form of the wide text in Text[0 .. Capacity), up to its first zero.
std::string ProgenyWideText(const char16_t* Text, size_t Capacity);

// The names of an SDK1 device list: DeviceCount of them at most (and no more than the pointer
// buffer holds); a pointer that does not lead into the name buffer gives an empty name.
std::vector<std::string> ReadProgenyDeviceNames(const PDK_WIN32_Devices& Devices);

// The bytes of Width x Height 16-bit samples when both sides are 1 to ProgenyMaxImageSide, else none.
std::optional<size_t> ProgenyImageBytes(int32_t Width, int32_t Height);
// The same for an image whose pixels are present and whose Size holds that many bytes, else none.
std::optional<size_t> ProgenyImageBytes(const TProgenyImageInfo& Image);

// The SDK's text of an error code (SDK2 knows more codes than SDK1), else "Unknown error %d".
std::string ProgenyErrorText(int32_t Code, uint8_t SdkVersion);

// The text of a device status the user hears of; none for ready (3) and for 8 (a missing
// calibration file, an error of its own).
inline constexpr int32_t ProgenyStatusReady = 3;
inline constexpr int32_t ProgenyStatusCalibrationMissing = 8;
std::string ProgenyDeviceStatusText(int32_t Status, uint8_t SdkVersion);

}  // namespace orbenta::MxSensCygnus4
