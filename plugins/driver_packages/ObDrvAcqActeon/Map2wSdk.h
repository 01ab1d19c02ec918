// Keeps track of MAP2W for the acquisition dialog: locates it, prepares the image folder, starts
// it (or uses the one that runs), watches the folder on a 500 ms timer and hands each new image
// information to OnImage; when MAP2W has ended, the folder is still watched for StopGrace. The
// timer itself is the caller's (SetTimer turns it on and off, its ticks call OnTimer), and so are
// the log, the error report and the clock, so the climb runs the same under a test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageFolder.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageInfo.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wLaunch.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wProgram.h"

namespace orbenta::ObDrvAcqActeon {

struct TMap2wHooks {
    std::function<void(const std::string&)> Log;
    std::function<void(const std::string&)> Error;
    std::function<int64_t()> NowMs;
    std::function<void(bool)> SetTimer;
};

class TMap2wSdk {
public:
    static constexpr int32_t TimerIntervalMs = 500;
    static constexpr int64_t StopGraceMs = 2000;

    // DataFolder: the user's data folder the image folder is made in.
    TMap2wSdk(TMap2wHooks Hooks, std::string DataFolder);
    ~TMap2wSdk();
    TMap2wSdk(const TMap2wSdk&) = delete;
    TMap2wSdk& operator=(const TMap2wSdk&) = delete;

    // Set before Start; they reach MAP2W only when it is launched.
    std::string SdkPath;
    std::string Doctor;
    std::string Patient;
    int32_t Language = 0;
    uint8_t OutputMode = Map2wOutput16;

    std::function<void(const TImageInfo&)> OnImage;
    std::function<void(TMap2wState Old, TMap2wState New)> OnStateChanged;

    // One climb of the state machine; the caller then looks at State.
    void Start();
    // Closes MAP2W and falls back to msNone.
    void Stop();
    // A tick of the caller's timer.
    void OnTimer();

    TMap2wState State() const { return state_; }
    // With a trailing "/"; empty before the folder was made.
    std::string ImageFolderPath() const { return folder_ ? folder_->Path() : std::string(); }
    const TMap2wImageFolder* ImageFolder() const { return folder_.get(); }

private:
    void SetState(TMap2wState New);
    bool LocateSdk();
    void ClearImageFolder();
    bool Launch();
    void ScanImageFolder();
    void ReportImage(const TImageInfo& Info);
    void DoStop();
    void Log(const std::string& Line) const { hooks_.Log(Line); }

    TMap2wHooks hooks_;
    std::string dataFolder_;
    std::string program_;
    std::unique_ptr<TMap2wImageFolder> folder_;
    TImageDetectedList detected_;
    TMap2wState state_ = TMap2wState::msNone;
    int64_t stateTick_ = 0;
    bool finalStop_ = false;
};

}  // namespace orbenta::ObDrvAcqActeon
