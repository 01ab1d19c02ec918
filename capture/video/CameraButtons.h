// The buttons of cameras that the camera's capture does not read itself: the USB grabber's
// snapshot button (kind 7) and the joystick whose first button belongs to the camera (kinds 9 and
// 10, unless the foot pedal is on a joystick). The video window polls them with its pedal timer.
#pragma once

#include <cstdint>
#include <memory>

namespace orbenta {

class IPedalJoysticks;
class TCustomIniFile;
struct TGrabberButtonPlaces;

class ICameraButton {
public:
    virtual ~ICameraButton() = default;
    // The button was pressed (kind 7) or is down (joysticks) at this poll.
    virtual bool Pressed() = 0;
};

// The joystick's first button.
std::unique_ptr<ICameraButton> JoystickCameraButton(std::unique_ptr<IPedalJoysticks> Joysticks, int32_t JoystickId);

// The USB grabber's snapshot button, opened at once (a failure reported).
std::unique_ptr<ICameraButton> GrabberCameraButton(int32_t HoldOffMs, const TGrabberButtonPlaces& Places);

// The button of camera kind Kind on this system, read from the settings of section "Video"; none
// for kinds without one, for a joystick that is not found and while the pedal uses a joystick.
std::unique_ptr<ICameraButton> SystemCameraButton(uint8_t Kind, TCustomIniFile& Ini, int32_t PedalMode, int32_t HoldOffMs);

}  // namespace orbenta
