// The GxPicture control as a ladder of states: MoveUpTo climbs from the unloaded control (library
// loaded, control created in its hidden container) through the started and the selected device
// up to the started acquisition; the control's events then move the state on. MoveDownTo goes
// back down; while an image event is handled the descent waits for the 1000 ms stop timer. One
// shared instance per library (Shared); main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureSdk.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureTables.h"

class QSocketNotifier;
class QTimer;

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::ObDrvAcqGendex {

class TGxPictureWrapper;

class TGxPictureDriver {
public:
    static constexpr int32_t StopTimerInterval = 1000;

    TGxPictureDriver();
    ~TGxPictureDriver();
    TGxPictureDriver(const TGxPictureDriver&) = delete;
    TGxPictureDriver& operator=(const TGxPictureDriver&) = delete;

    static TGxPictureDriver& Shared();
    static TGxPictureDriver* SharedIfAny();
    static void FreeShared();

    std::function<void(TGxPictureState NewState, TGxPictureState OldState)> OnStateChanged;
    std::function<void(const std::string& FileName, const std::string& Modality, double Resolution,
                       double Magnification)>
        OnImageReadyFile;
    // The caller's window for the control (0: the container's).
    uintptr_t ParentOverride = 0;

    void MoveUpTo(TGxPictureState Target);
    void MoveDownTo(TGxPictureState Target);
    void SetDevice(int32_t Code);

    TGxPictureState State() const { return state_; }
    int32_t DeviceCode() const { return deviceCode_; }
    bool SupportsStartAcquisition() const { return supportsStartAcquisition_; }
    int32_t ControlState() const { return controlState_; }
    // The postponed stop waits on this timer (none before the first postponement).
    QTimer* StopTimer() const { return stopTimer_.get(); }
    // The timer's tick: the postponed descent.
    void StopTimerTick();

private:
    static void EventSink(void* Context, int32_t DispId, const TGxValue* Args, int32_t Count);
    void DispatchEvent();
    void HandleEvent(int32_t DispId, const TGxValue* Args, int32_t Count);
    void ControlStateChanged(int32_t NewState);
    void ImageReadyFile(const std::string& FileName, int32_t Source, int32_t Position, const std::string& Modality);
    void SetState(TGxPictureState New);
    void Climb();
    void Descend();
    bool Load();
    bool FreeControl();
    bool StartDevice();
    bool StopDevice();
    bool Select(int32_t Code);
    bool StartAcquisition();
    bool StopAcquisition();
    void ReleaseControl();

    std::unique_ptr<TVendorLibrary> library_;
    TGxPictureSdk sdk_;
    std::unique_ptr<TGxPictureWrapper> control_;
    // A control freed during the dispatch of its own event, released after it.
    std::unique_ptr<TGxPictureWrapper> doomed_;
    bool processingDispatch_ = false;
    std::unique_ptr<QSocketNotifier> events_;
    TGxPictureState state_ = gpsUnloaded;
    TGxPictureState climbTarget_ = gpsUnloaded;
    TGxPictureState descendTarget_ = gpsUnloaded;
    bool supportsStartAcquisition_ = false;
    bool imageArrived_ = false;
    bool processingImage_ = false;
    std::unique_ptr<QTimer> stopTimer_;
    int32_t previousControlState_ = -1;
    int32_t controlState_ = -1;
    uintptr_t controlParent_ = 0;
    bool containerTaken_ = false;
    int32_t deviceCode_ = 2;
};

}  // namespace orbenta::ObDrvAcqGendex
