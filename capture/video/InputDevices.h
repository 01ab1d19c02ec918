// The system's input devices as sysfs' input class describes them: the event nodes with their
// names, ids and key bitmaps, read without opening a device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta {

struct TInputDeviceInfo {
    int32_t Number = 0;      // of "event<number>"
    std::string Name;
    bool HasIds = false;     // the vendor and product ids could be read
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    std::string KeyBitmap;   // capabilities/key: hexadecimal words, the highest first
};

// The entries "event<number>" of Folder (sysfs' input class), in number order.
std::vector<TInputDeviceInfo> InputDevices(const std::string& Folder = "/sys/class/input");

// A 16-bit id written in hexadecimal digits only; none otherwise.
std::optional<uint16_t> ParseHexId(std::string_view Text);

// The device reports the key or button Code.
bool InputDeviceHasKey(const TInputDeviceInfo& Device, unsigned Code);

}  // namespace orbenta
