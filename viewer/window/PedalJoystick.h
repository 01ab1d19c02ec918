// Joysticks for the foot pedal: button states of the system's joysticks, read through evdev.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orbenta {

class IPedalJoysticks {
public:
    virtual ~IPedalJoysticks() = default;
    // The pressed buttons of joystick Index (counted from 0) as bits (button n is bit n); empty
    // when it cannot be read.
    virtual std::optional<uint32_t> ReadButtons(int32_t Index) = 0;
    // The first joystick with that vendor and product id, counted from 0; -1 when none has them.
    virtual int32_t FindByVidPid(uint16_t VendorId, uint16_t ProductId) = 0;
    // The name the device reports (up to 32 characters); empty for no such joystick.
    virtual std::string Name(int32_t Index) = 0;
};

// The joysticks among /dev/input/event* (devices with joystick or game-pad buttons), in the
// order of their event numbers.
std::unique_ptr<IPedalJoysticks> CreateEvdevJoysticks();

}  // namespace orbenta
