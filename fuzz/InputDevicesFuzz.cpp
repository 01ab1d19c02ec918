// Feeds arbitrary bytes to the readers of the input devices: as sysfs' key bitmap text and a
// stored joystick key (up to the first 0x00), and the rest as the grabber button's event stream.
// Every input must end in a yes or no, ids or presses, never in a crash or an over-read.
#include <linux/input.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "capture/video/GrabberButton.h"
#include "capture/video/InputDevices.h"
#include "capture/video/JoystickIds.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const auto* text = reinterpret_cast<const char*>(Data);
    const size_t end = std::find(text, text + Size, '\0') - text;
    TInputDeviceInfo device;
    device.KeyBitmap.assign(text, end);
    for (const unsigned code : {0u, 63u, 64u, static_cast<unsigned>(KEY_CAMERA), static_cast<unsigned>(BTN_TRIGGER_HAPPY40)})
        (void)InputDeviceHasKey(device, code);
    const TJoystickVidPid ids = ParseJoystickKey(device.KeyBitmap);
    (void)ParseHexId(device.KeyBitmap);
    const TJoystickList joysticks = {TJoystickCaps{device.KeyBitmap, ids.VendorId, ids.ProductId}, std::nullopt};
    (void)JoystickIdFromNames(device.KeyBitmap, device.KeyBitmap, joysticks);

    TKeyPressEdges presses(KEY_CAMERA, 800);
    for (size_t at = end + 1; at + sizeof(input_event) <= Size; at += sizeof(input_event)) {
        input_event event;
        std::memcpy(&event, Data + at, sizeof event);
        (void)presses.Take(event);
    }
    return 0;
}
