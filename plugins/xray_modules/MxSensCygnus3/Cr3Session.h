// The process-wide capture session of the Cygnus 3 module around the maker's capture library
// (Ccd38Intf.h): it loads the library and opens a session, switches the sensor on, starts one
// raw capture at a time, tells the connection's poll the capture state, switches the sensor off
// after the longest time without exposure and turns a captured raw image into the 8-bit DIB the
// module hands to the host, with the filters of the sensor type.
//
// One session per module library, shared by every module object of it; main thread only, no
// locks. Failures of the library are shown here (one OK box each) and answered with false.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/interfaces/MxBlock.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensCygnus3/Ccd38Intf.h"
#include "plugins/xray_modules/MxSensCygnus3/Ccd38Library.h"

namespace orbenta::MxSensCygnus3 {

enum TCr3State : int32_t {
    cs_notloaded = 0,
    cs_loaded = 1,
    cs_initializing = 2,
    cs_exposenow = 3,
    cs_gotimage = 4,
    cs_poweroff = 5,
};

// "cs_loaded" and the like; the decimal number for any other value.
std::string Cr3StateName(int32_t State);

// The image processing of one sensor type.
struct TCr3SensorTypeSettings {
    bool HighResSensor = true;
    bool EnableMedianFilter = false;
    bool EnableNoiseFilter = true;
    double NoiseFilterStrength = 1.2;
    bool EnableSuperFilter = false;
    double SuperFilterSd = 2.0;
    double SuperFilterAm = 2.0;

    friend bool operator==(const TCr3SensorTypeSettings&, const TCr3SensorTypeSettings&) = default;
};
inline constexpr int Cr3SensorTypeCount = 3;
// "CCD38", "CCD76", "CCD78" for the sensor types 0, 1, 2.
extern const std::array<const char*, Cr3SensorTypeCount> Cr3SensorTypeNames;

// What the opened sensor hands the session.
struct TCr3Settings {
    int32_t IntegrationMillisecTime = 500;
    int32_t PixelThreshold = 800;
    bool EnableHistoStretch = true;
    uint8_t AcquisitionMode = 0;  // 0 a posted message, 1 an event
    int32_t MaxPowerTime = 10;    // minutes
    int64_t MaxPowerMs = 600000;
    int32_t HoldOffTime = 5;      // seconds
    int64_t HoldOffMs = 5000;
    double Gamma = 0;             // 0: neutral
    bool FullRange = false;
    std::array<TCr3SensorTypeSettings, Cr3SensorTypeCount> SensorTypes{};
};

// What the session takes from its surroundings.
struct TCr3Environment {
    // The capture library's full path.
    std::string LibraryPath;
    // Milliseconds of a monotonic clock; never 0 (0 means "none" in the session's ticks).
    std::function<uint64_t()> Now;
    // The modal wait box with Text for Milliseconds (ShowWaitBusyForm).
    std::function<void(const std::string& Text, int32_t Milliseconds)> ShowWait;
};

// The library in the module's vendor folder, the steady clock and the program's wait box.
TCr3Environment DefaultCr3Environment();
// The environment the session uses (the default one unless changed).
TCr3Environment& Cr3Environment();

// Takes the settings of the sensor being opened.
void Cr3TakeSettings(const TCr3Settings& Settings);
const TCr3Settings& Cr3CurrentSettings();

// Loads the library and opens a session (nothing when one is open); false when the library is
// missing, incomplete or refuses, after its box.
bool Cr3OpenSession();
// Cancels a pending capture, ends the session and unloads the library; the session is closed in
// any case.
void Cr3CloseSession();
// Code < 0: the box "Error: CygnusRay MPS: <text>" and false.
bool Cr3CheckResult(int32_t Code);
// Switches the sensor on when no capture is pending, waits out the hold-off time and starts one
// raw capture that completes by a message to Window (mode 0) or by the session's event (mode 1).
bool Cr3StartCapture(TCcd38Window* Window, uint32_t Message, bool Simulate);
// Cancels a pending capture (with its result checked when CheckResult).
void Cr3CancelCaptures(bool CheckResult);
// The state for the connection's poll; closes the session once the longest time without exposure
// has passed since the capture started (cs_poweroff).
TCr3State Cr3PollState();
// Event mode: the capture's event is set.
bool Cr3ImageEventSignalled();
// The 8-bit DIB (a new block the caller owns) of the image behind ImageHandle, or of the event's
// image when ImageHandle is none; PixelSize in micrometres. None after a capture error (shown,
// unless the capture was cancelled) or when no DIB could be made. A given handle is freed.
HGLOBAL Cr3GetImage(HMXBLOCK ImageHandle, double& PixelSize);
// Frees the event and the event's image.
void Cr3FreeCaptureBuffers();
// Dib at half its width and height (smoothed), with half its resolution, in place of Dib; an image
// too small to halve stays as it is. Whether Dib was replaced.
bool Cr3HalveResolution(HGLOBAL& Dib);

// Whether a session is open / a capture pending (for the module and its tests).
bool Cr3SessionOpen();
bool Cr3CapturePending();

}  // namespace orbenta::MxSensCygnus3
