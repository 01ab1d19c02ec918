// What the tests script in the stand-in camera-server wrapper: its answers, the camera's
// handling, and the calls it received. Reached through the wrapper library's FakeSiVisionControl.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta::testing {

struct TFakeSiVisionCamera {
    std::u16string Id;
    std::u16string Name;
};

class IFakeSiVisionControl {
public:
    // Back to a fresh server: installed, connectable, cameras "cam-1" and "cam-2", nothing received.
    virtual void Reset() = 0;
    virtual void SetInstalled(bool Installed) = 0;
    // A failing Connect with this reason text (empty: none).
    virtual void FailConnect(const std::u16string& Reason) = 0;
    virtual void SetCameras(const std::vector<TFakeSiVisionCamera>& Cameras) = 0;
    // Mount requests answer "not mounted" and raise no event.
    virtual void RefuseMount() = 0;
    // Connect does not return until released (Hold false); a released call then raises its event
    // and stays in the call a while, as a late answer does.
    virtual void HoldConnect(bool Hold) = 0;
    // The user picks the camera up (the server activates it) or puts it down.
    virtual void PickUp(bool PickedUp) = 0;
    virtual void PressFoot(int32_t Command) = 0;
    // The calls received so far, e.g. "MountDevice(cam-1)".
    virtual std::vector<std::string> Calls() = 0;
    // The number of wrapper objects alive.
    virtual int32_t LiveObjects() = 0;

protected:
    ~IFakeSiVisionControl() = default;
};

using TFakeSiVisionControlEntry = IFakeSiVisionControl* (*)();

}  // namespace orbenta::testing
