// The RSV HD sensor box on a Bluetooth serial port (librsvhd.so) as a ladder of states: ClimbTo
// loads the library, opens the box and starts the acquisition; from there a 1000 ms poll of the
// box's status moves the driver on (trigger wait, capturing, image ready); the owner reads the
// image from within OnStateChanged at RSVHD_IMAGEREADY. DescendTo stops, closes and unloads.
// Open and start errors raise to the caller of ClimbTo. One driver per library (Shared). Main
// thread only; the SDK calls block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensRsv/RsvHdGlb.h"
#include "plugins/xray_modules/MxSensRsv/RsvHdSdk.h"

class QTimer;

namespace orbenta::MxSensRsv {

enum TRsvHdDriverState : int32_t {
    RSVHD_LIBUNLOADED = 0,
    RSVHD_LIBLOADED = 1,
    RSVHD_OPENED = 2,
    RSVHD_ACQSTARTING = 3,
    RSVHD_ACQSTARTED = 4,
    RSVHD_CAPTURINGIMAGE = 5,
    RSVHD_IMAGEREADY = 6,
    RSVHD_SENDINGIMAGE = 7,
};

enum TRsvHdAcquireState : int32_t {
    RSVHDACQ_STOPPED = 0,
    RSVHDACQ_STARTING = 1,
    RSVHDACQ_STARTED = 2,
    RSVHDACQ_STOPPING = 3,
};

inline constexpr int32_t RsvHdPollInterval = 1000;
inline constexpr double RsvHdPixelSize = 19.0;

class TRsvHdDriver {
public:
    TRsvHdDriver();
    // Descends to RSVHD_LIBUNLOADED.
    ~TRsvHdDriver();
    TRsvHdDriver(const TRsvHdDriver&) = delete;
    TRsvHdDriver& operator=(const TRsvHdDriver&) = delete;

    // The library's driver, made on first use; FreeShared frees it.
    static TRsvHdDriver& Shared();
    static TRsvHdDriver* SharedIfAny();
    static void FreeShared();

    // ---- set by the owner before climbing ----
    int32_t Port = 0;
    int32_t Retries = 5;
    bool OldProtocol = false;
    std::function<void(TRsvHdDriver& Sender)> OnStateChanged;
    std::function<void(TRsvHdDriver& Sender)> OnModuleStatusChanged;
    std::function<void(TRsvHdDriver& Sender)> OnAcquireStateChanged;
    std::function<void(TRsvHdDriver& Sender, const std::string& Text)> OnLog;

    void ClimbTo(int32_t Target);
    void DescendTo(int32_t Target);
    // Reads the ready image into FileName (a BMP file the SDK writes); PixelSize 19 micrometres.
    void GetImage(const std::string& FileName, double& PixelSize);
    // The box's and the sensor's information records as text; true when both were read.
    bool GetInfo(int32_t& Revision, std::string& Text);

    // One tick of the poll timer.
    void PollStatus();

    int32_t State() const { return state_; }
    int32_t PreviousState() const { return previousState_; }
    int32_t AcquireState() const { return acquireState_; }
    // The module byte of the last poll (0 after a start or stop).
    int32_t ModuleStatus() const { return moduleStatus_; }
    int32_t PreviousModuleStatus() const { return previousModuleStatus_; }
    bool IsPolling() const;
    std::string LibraryPath() const { return library_.Path(); }

private:
    enum TAction { daStepUp = 1, daStepDown = 2, daPollStatus = 3, daHandleModuleStatus = 4, daReadImage = 5 };
    void Dispatch(TAction Action);
    void StepUp();
    void StepDown();
    void DoPollStatus();
    void HandleModuleStatus();
    void ReadImage();
    bool LoadLibrary();
    void UnloadLibrary();
    void SetState(int32_t State);
    void SetAcquireState(int32_t State);
    void SetModuleStatus(uint32_t Status);
    void EnablePolling(bool Enabled);
    // Raises "'%s' returned error '%s' " for a result other than 0.
    static void RsvHdCheck(int32_t Result, const std::string& Call);
    void Log(const std::string& Text);

    TRsvHdLibrary library_{false};
    int32_t state_ = RSVHD_LIBUNLOADED;
    int32_t previousState_ = RSVHD_LIBUNLOADED;
    int32_t moduleStatus_ = 0;
    int32_t previousModuleStatus_ = 0;
    int32_t acquireState_ = RSVHDACQ_STOPPED;
    int32_t previousAcquireState_ = RSVHDACQ_STOPPED;
    int32_t upper_ = RSVHD_LIBUNLOADED;
    int32_t lower_ = RSVHD_LIBUNLOADED;
    std::string imageFile_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace orbenta::MxSensRsv
