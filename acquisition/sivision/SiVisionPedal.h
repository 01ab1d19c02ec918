// The intra-oral camera behind the camera server as a pedal source: its foot-controller commands
// and the picking up and putting down of the camera become pedal bits, and the chosen camera is
// kept mounted while the pedal source is open. Works on the program's one shared driver
// (SharedSiVisionDriver), made here when none exists and freed with this object. Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "viewer/window/FootPedal.h"

class QWidget;

namespace orbenta {

struct TProgramSettings;
class TSironaSiVisionDriver;

class TO3SiVisionDriver : public IPedalCameraDriver {
public:
    // Settings: the program settings whose SiVisionCamID, SiVisionCamName and SiVisionCamOnDelay
    // are used (and set by Configure); they must outlive this object. TickCount: milliseconds of a
    // steady clock (the default one when empty).
    explicit TO3SiVisionDriver(TProgramSettings& Settings, std::function<int64_t()> TickCount = {});
    ~TO3SiVisionDriver() override;
    TO3SiVisionDriver(const TO3SiVisionDriver&) = delete;
    TO3SiVisionDriver& operator=(const TO3SiVisionDriver&) = delete;

    // Open (true): mount the configured camera unless one is being mounted or beyond. Close
    // (false): unmount and disconnect, keeping the client initialised.
    void SetLive(bool Live) override;
    // A camera is being mounted or beyond.
    bool IsConnected() const override;
    // The pending pedal bits, cleared as they are reported (see the bit constants of FootPedal.h).
    uint32_t ClearPending();
    uint32_t TakePendingBits() override { return ClearPending(); }
    // The camera selection dialog; true when the user confirmed. The source is closed meanwhile and
    // opened again after a confirmation.
    bool Configure(QWidget* Owner);

private:
    void StateChanged(int32_t OldState, int32_t NewState);

    TProgramSettings& settings_;
    std::function<int64_t()> tickCount_;
    bool FootCommand1Pending = false;
    bool FootCommand0Pending = false;
    bool FootCommand2Pending = false;
    bool PickUpPending = false;
    int64_t PickUpTime = 0;
    int32_t PickUpDelay = 2000;
    bool PutDownPending = false;
    int64_t PutDownTime = 0;
    int32_t PutDownDelay = 2000;
};

}  // namespace orbenta
