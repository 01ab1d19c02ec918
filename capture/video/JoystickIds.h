// The joysticks a camera's button may hang on, as the system lists them (the input devices of
// sysfs with joystick or game-pad buttons, in the order of their event numbers, the same order
// in which the foot pedal's joysticks are counted), and the lookup of a stored joystick choice:
// the key "VID_xxxx&PID_xxxx" of vendor and product id, else the joystick's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbenta {

struct TJoystickCaps {
    std::string Name;
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
};
// By joystick id (the position); an id whose device cannot be read is empty.
using TJoystickList = std::vector<std::optional<TJoystickCaps>>;

// The joysticks among Folder's "event<number>" entries (sysfs' input class).
TJoystickList SystemJoysticks(const std::string& Folder = "/sys/class/input");

// "VID_046d&PID_c21d".
std::string JoystickKey(uint16_t VendorId, uint16_t ProductId);
struct TJoystickVidPid {
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
};
// The ids a stored key carries: characters 5-8 and 14-17 as hexadecimal, 0 when unreadable or
// when the key is not longer than 16 characters.
TJoystickVidPid ParseJoystickKey(const std::string& Key);

// The joystick id of the stored choice: by the key's ids when both are set, else by the name
// (without case) looked up again by its ids; -1 when none matches.
int32_t JoystickIdFromNames(const std::string& Name, const std::string& Key, const TJoystickList& Joysticks);

}  // namespace orbenta
