// The RSV HD sensor box on a USB serial port (librsvusb.so) as a ladder of states: ClimbTo loads,
// opens, starts the acquisition and starts a 500 ms poll of the box's status, whose module byte
// sets the states above; on IMAGE_READY the poll reads the image into a BMP file in the user's
// private work folder and hands it to OnImage. Errors are reported to the user (ShowErrorMsg) and
// stop the climb. One descent step per DescendTo call: a step above ruAcqStarted climbs again
// towards the upper target, which the owner lowers first to go further down. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensRsv/RsvHdGlb.h"
#include "plugins/xray_modules/MxSensRsv/RsvHdSdk.h"

class QTimer;

namespace orbenta::MxSensRsv {

enum TRsvUsbState : int32_t {
    ruUnloaded = 0,
    ruLoaded = 1,
    ruDeviceOpened = 2,
    ruAcqStarted = 3,
    ruWaitingForMessages = 4,
    ruModuleStandby = 5,
    ruModuleTriggerWait = 6,
    ruModuleTriggerTimeOut = 7,
    ruModuleCapturing = 8,
    ruModuleImageReady = 9,
    ruModuleSensorDisconnected = 10,
    ruModuleImageDeleteDemand = 11,
    ruModuleBackToStandBy = 12,
    ruModuleImageDeleted = 13,
    ruModulePrgmFlash = 14,
    ruModuleAutoTesting = 15,
    ruModuleAutoTestingDone = 16,
    ruModuleNa = 17,
};

inline constexpr int32_t RsvUsbPollInterval = 500;

class TRsvUsbDriver {
public:
    TRsvUsbDriver();
    // Descends to ruUnloaded.
    ~TRsvUsbDriver();
    TRsvUsbDriver(const TRsvUsbDriver&) = delete;
    TRsvUsbDriver& operator=(const TRsvUsbDriver&) = delete;

    static TRsvUsbDriver& Shared();
    static TRsvUsbDriver* SharedIfAny();
    static void FreeShared();

    int32_t Port = 0;
    int32_t Retries = 5;
    // Names the installed SDK ("rsvusb", the folder below the vendor folder); never a folder that
    // code is loaded from, and the search path is never changed. Any other value is refused with
    // a log line.
    std::string SdkPath;
    std::function<void(TRsvUsbDriver& Sender, int32_t OldState, int32_t NewState)> OnStateChanged;
    std::function<void(TRsvUsbDriver& Sender, const std::string& FileName, double PixelSize)> OnImage;

    void ClimbTo(int32_t Target);
    void DescendTo(int32_t Target);
    bool GetInfo(int32_t& Revision, std::string& Text);
    // One tick of the poll timer.
    void PollStatus();

    int32_t State() const { return state_; }
    int32_t UpperTarget() const { return upper_; }
    bool IsPolling() const;
    int32_t PollInterval() const { return RsvUsbPollInterval; }

private:
    void StepUp();
    void StepDown();
    bool Load();
    void Unload();
    bool Open();
    void Close();
    bool Start();
    void Stop();
    void StartPolling();
    void StopPolling();
    void ReadImage();
    void SetState(int32_t State);

    TRsvHdLibrary library_{true};
    int32_t state_ = ruUnloaded;
    int32_t lastModuleStatus_ = -1;
    int32_t upper_ = ruUnloaded;
    int32_t lower_ = ruUnloaded;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace orbenta::MxSensRsv
