/*
 * Lists the joysticks among the input devices and finds one again from a stored key or name. A
 * joystick's id is its position in the list, so it holds only for the list it was looked up in.
 */
#include "capture/video/JoystickIds.h"

#include <linux/input-event-codes.h>

#include <QString>

#include <charconv>
#include <string_view>

#include "capture/video/InputDevices.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// The buttons the foot pedal's joysticks are recognised by.
bool HasJoystickButton(const TInputDeviceInfo& Device)
{
    // The range takes in the joystick and gamepad buttons and stops before the digitizer tools.
    for (unsigned code = BTN_JOYSTICK; code < BTN_DIGI; ++code)
        if (InputDeviceHasKey(Device, code)) return true;
    for (unsigned code = BTN_TRIGGER_HAPPY; code <= BTN_TRIGGER_HAPPY40; ++code)
        if (InputDeviceHasKey(Device, code)) return true;
    return false;
}

}  // namespace

TJoystickList SystemJoysticks(const std::string& Folder)
{
    TJoystickList joysticks;
    for (const TInputDeviceInfo& device : InputDevices(Folder)) {
        if (!HasJoystickButton(device)) continue;
        // A joystick without readable ids still takes an empty slot, so the ids of those after it
        // do not shift.
        if (device.HasIds) joysticks.push_back(TJoystickCaps{device.Name.substr(0, 32), device.VendorId, device.ProductId});
        else joysticks.emplace_back();
    }
    return joysticks;
}

std::string JoystickKey(uint16_t VendorId, uint16_t ProductId)
{
    return Format("VID_%.4x&PID_%.4x", VendorId, ProductId);
}

TJoystickVidPid ParseJoystickKey(const std::string& Key)
{
    // A full key has 17 characters, with the vendor digits from index 4 and the product digits
    // from 13. The length test also keeps substr from throwing; the text around the digits is not
    // checked.
    if (Key.size() <= 16) return {};
    return {ParseHexId(std::string_view(Key).substr(4, 4)).value_or(0), ParseHexId(std::string_view(Key).substr(13, 4)).value_or(0)};
}

int32_t JoystickIdFromNames(const std::string& Name, const std::string& Key, const TJoystickList& Joysticks)
{
    const auto findByIds = [&](uint16_t Vendor, uint16_t Product) {
        for (size_t id = 0; id < Joysticks.size(); ++id)
            if (Joysticks[id] && Joysticks[id]->VendorId == Vendor && Joysticks[id]->ProductId == Product)
                return static_cast<int32_t>(id);
        return -1;
    };
    const TJoystickVidPid ids = ParseJoystickKey(Key);
    // A key with both ids decides alone: if no joystick has them the result is -1, and the name is
    // not tried.
    if (ids.VendorId > 0 && ids.ProductId > 0) return findByIds(ids.VendorId, ids.ProductId);
    if (Name.empty()) return -1;
    for (const std::optional<TJoystickCaps>& joystick : Joysticks)
        if (joystick && QString::fromStdString(joystick->Name).compare(QString::fromStdString(Name), Qt::CaseInsensitive) == 0)
            return findByIds(joystick->VendorId, joystick->ProductId);
    return -1;
}

}  // namespace orbenta
