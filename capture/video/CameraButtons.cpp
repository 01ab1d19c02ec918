/*
 * Picks the button that belongs to a camera kind and hides the device behind a single Pressed
 * call. Kind 7 leads straight to the grabber's button; for kinds with joystick keys, the names in
 * the settings are first resolved to a joystick id. Each button object owns its device access and
 * reads it when polled.
 */
#include "capture/video/CameraButtons.h"

#include "capture/video/DvSourceDialogs.h"
#include "capture/video/GrabberButton.h"
#include "capture/video/JoystickIds.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/window/PedalJoystick.h"

namespace orbenta {

namespace {

class TJoystickCameraButton final : public ICameraButton {
public:
    TJoystickCameraButton(std::unique_ptr<IPedalJoysticks> Joysticks, int32_t Id) : joysticks_(std::move(Joysticks)), id_(Id)
    {
    }
    bool Pressed() override
    {
        const std::optional<uint32_t> buttons = joysticks_->ReadButtons(id_);
        // A failed read counts as not pressed. Bit 0 is the first button, so a mask of 6, the
        // second and third, gives false.
        return buttons && (*buttons & 1u) != 0;
    }

private:
    std::unique_ptr<IPedalJoysticks> joysticks_;
    int32_t id_;
};

class TGrabberCameraButton final : public ICameraButton {
public:
    TGrabberCameraButton(int32_t HoldOffMs, const TGrabberButtonPlaces& Places) : button_(HoldOffMs, Places)
    {
        button_.Open(true);
    }
    bool Pressed() override { return button_.ButtonPressed(); }

private:
    TGrabberButton button_;
};

constexpr uint8_t GrabberKind = 7;

}  // namespace

std::unique_ptr<ICameraButton> JoystickCameraButton(std::unique_ptr<IPedalJoysticks> Joysticks, int32_t JoystickId)
{
    return std::make_unique<TJoystickCameraButton>(std::move(Joysticks), JoystickId);
}

std::unique_ptr<ICameraButton> GrabberCameraButton(int32_t HoldOffMs, const TGrabberButtonPlaces& Places)
{
    return std::make_unique<TGrabberCameraButton>(HoldOffMs, Places);
}

std::unique_ptr<ICameraButton> SystemCameraButton(uint8_t Kind, TCustomIniFile& Ini, int32_t PedalMode, int32_t HoldOffMs)
{
    if (Kind == GrabberKind) return GrabberCameraButton(HoldOffMs, {});
    const DAzDvSrcSelJoystickForm::TKeys* keys = JoystickKeysOfKind(Kind);
    // Keys must be tested before the names are read through them.
    if (keys == nullptr || PedalUsesJoystick(PedalMode)) return nullptr;
    const int32_t id = JoystickIdFromNames(Ini.ReadString("Video", keys->DevName, DefaultJoystickName),
                                           Ini.ReadString("Video", keys->OemName, ""), SystemJoysticks());
    // Id 0 is a valid joystick; only negative values mean none was found.
    if (id < 0) return nullptr;
    return JoystickCameraButton(CreateEvdevJoysticks(), id);
}

}  // namespace orbenta
