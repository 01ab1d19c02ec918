// The Cygnus Ray sensor driver: the maker's capture library (the ccd38if binding of the Cygnus 3
// module) driven by a small state machine that climbs to TargetUp and descends to TargetDown,
// paced by a 100 ms timer. A raw capture completes by a message posted to the driver's window
// (mode 0) or by an event the timer polls (mode 1); each image goes to OnImage, and the driver
// arms again afterwards unless the owner clears Rearm or the library simulates.
//
// Main thread only; the library may post its message from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensCygnus3/Ccd38Library.h"

class QObject;
class QTimer;

namespace orbenta::ObDrvAcqProgeny {

enum TCygnusRayState : uint8_t {
    cs_notloaded = 0,
    cs_loaded = 1,
    cs_opened = 2,
    cs_poweredon = 3,
    cs_initializing = 4,
    cs_initialized = 5,
    cs_exposenow = 6,
    cs_gotimage = 7,
};

// "cs_opened" and the like; the decimal number for any other value.
std::string CygnusRayStateName(int32_t State);

// The message number a posted capture completes with.
inline constexpr uint32_t CygnusRayImageMessage = 1025;

// What the driver takes from its surroundings.
struct TCygnusRayEnvironment {
    std::string LibraryPath;
    // Milliseconds of a monotonic clock; never 0.
    std::function<uint64_t()> Now;
    // The wait box "Activating sensor" for Milliseconds.
    std::function<void(int32_t Milliseconds)> ShowActivatingWait;
    std::function<void(const std::string& Text)> ShowError;
};

// The library in the installation's vendor folder ccd38if, the steady clock and the host's boxes.
TCygnusRayEnvironment InstalledCygnusRayEnvironment();

class TCygnusRayDriver {
public:
    using TStateChanged = std::function<void(TCygnusRayDriver& Sender, uint8_t OldState, uint8_t NewState)>;
    using TImage = std::function<void(TCygnusRayDriver& Sender, const uint16_t* Pixels, bool& Rearm, double PixelSize,
                                      int32_t BitsPerPixel, int32_t RowBytes, int32_t Height, int32_t Width,
                                      int32_t SensorType)>;

    explicit TCygnusRayDriver(TCygnusRayEnvironment Environment);
    ~TCygnusRayDriver();
    TCygnusRayDriver(const TCygnusRayDriver&) = delete;
    TCygnusRayDriver& operator=(const TCygnusRayDriver&) = delete;

    bool Simulate = false;
    uint8_t AcquireMode = 0;  // 0 a posted message, 1 an event
    int32_t Integration = 500;
    int32_t PixThreshold = 800;
    int32_t HoldOffTime = 5000;     // ms
    int32_t MaxPowerTime = 600000;  // ms
    TStateChanged OnStateChanged;
    TImage OnImage;

    uint8_t State() const { return state_; }
    uint8_t TargetUp() const { return targetUp_; }
    uint8_t TargetDown() const { return targetDown_; }
    void SetTargetUp(uint8_t Target);
    void SetTargetDown(uint8_t Target);
    // One step of the 100 ms timer (the timer calls it; tests may too).
    void TimerStep();
    // The image of a capture is ready: ImageHandle from the posted message, or none in event mode.
    void ImageReady(HMXBLOCK ImageHandle);

private:
    void SetState(uint8_t State);
    void Climb();
    void Descend();
    bool Arm();
    bool Check(int32_t Code);
    void Log(const std::string& Text) const;
    void FreeCapture();
    void SetTimerEnabled(bool Enabled);

    TCygnusRayEnvironment environment_;
    uint8_t state_ = cs_notloaded;
    uint8_t targetUp_ = cs_notloaded;
    uint8_t targetDown_ = cs_notloaded;
    void* library_ = nullptr;
    MxSensCygnus3::TCcd38Entries entries_;
    MxSensCygnus3::TCr3CaptureParams params_{};
    MxSensCygnus3::TCr3ExtendedParams extended_{};
    std::unique_ptr<QObject> window_;
    MxSensCygnus3::TCcd38Window windowRecord_{};
    std::unique_ptr<MxSensCygnus3::TCcd38Event> event_;
    HMXBLOCK eventImage_ = nullptr;
    uint64_t armTime_ = 0;
    uint64_t settleDeadline_ = 0;
    uint64_t lastImageTime_ = 0;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace orbenta::ObDrvAcqProgeny
