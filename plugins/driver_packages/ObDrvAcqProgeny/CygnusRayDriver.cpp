/*
 * Drives the capture library as a ladder of states, from not loaded up to image received.
 * SetTargetUp and SetTargetDown store a goal, and Climb or Descend takes the steps towards it,
 * each with the library call that belongs to it. Climbing by itself ends once a capture is armed;
 * from there a timer carries the state on to exposure and watches for a timeout. An image arrives
 * as a posted message or through a signalled event, and both ways end in ImageReady, which
 * delivers it, drops to the open session and may arm again. Clock, wait and error display come
 * from the environment passed to the constructor.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayDriver.h"

#include <dlfcn.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/xray_modules/MxSensCygnus4/DriverEventLoop.h"

namespace orbenta::ObDrvAcqProgeny {

using namespace MxSensCygnus3;

namespace {

constexpr int32_t LangActivatingSensor = 1136;
// A capture that ends with this completion code is dropped without an error message.
constexpr int32_t kCancelled = -3;
constexpr int32_t kSettleMs = 200;
constexpr int32_t kTimerMs = 100;
// Used in messages only; the file that gets loaded is the environment's LibraryPath.
constexpr const char* kLibraryName = "ccd38if.dll";

}  // namespace

// The table is indexed by state value, so its order must match the state constants. A value
// outside it is returned as its number, so 9 gives "9".
std::string CygnusRayStateName(int32_t State)
{
    static const char* const names[] = {"cs_notloaded",    "cs_loaded",      "cs_opened",    "cs_poweredon",
                                        "cs_initializing", "cs_initialized", "cs_exposenow", "cs_gotimage"};
    if (State >= 0 && State <= cs_gotimage) return names[State];
    return Format("%d", State);
}

TCygnusRayEnvironment InstalledCygnusRayEnvironment()
{
    TCygnusRayEnvironment environment;
    environment.LibraryPath = (std::filesystem::path(VendorSdkFolder(Ccd38SdkName)) / Ccd38LibraryFileName).string();
    // Counted from a day in, so that no tick is ever 0.
    environment.Now = [] { return MxSensCygnus4::SteadyMilliseconds() + 86'400'000; };
    environment.ShowActivatingWait = [](int32_t Milliseconds) {
        ObDrvAcqBase::ShowWaitBusy(GetLangStr(LangActivatingSensor), Milliseconds);
    };
    environment.ShowError = [](const std::string& Text) { ShowErrorMsg(Text); };
    return environment;
}

TCygnusRayDriver::TCygnusRayDriver(TCygnusRayEnvironment Environment) : environment_(std::move(Environment)) {}

TCygnusRayDriver::~TCygnusRayDriver()
{
    // The callbacks go first, so the descent below can't call into an owner that may already be
    // gone.
    OnStateChanged = nullptr;
    OnImage = nullptr;
    SetTargetDown(cs_notloaded);
    timer_.reset();
}

void TCygnusRayDriver::Log(const std::string& Text) const { LogDevice(Text, 1); }

// Negative codes are errors; zero and positive codes pass. The error is shown here, so callers
// only need to stop.
bool TCygnusRayDriver::Check(int32_t Code)
{
    if (Code >= 0) return true;
    environment_.ShowError("Error: CygnusRay MPS: " + Cr3ErrorText(Code));
    return false;
}

void TCygnusRayDriver::SetState(uint8_t State)
{
    if (State == state_) return;
    // The new state is stored before the callback runs, so a callback that sets a target starts
    // from the right step.
    const uint8_t old = std::exchange(state_, State);
    Log(Format("CygnusRay state changed from '%s' to '%s'", CygnusRayStateName(old), CygnusRayStateName(State)));
    if (OnStateChanged) OnStateChanged(*this, old, State);
}

// The target is kept after the call, since the timer step climbs towards it later. A target at or
// below the present state changes nothing.
void TCygnusRayDriver::SetTargetUp(uint8_t Target)
{
    targetUp_ = Target;
    Climb();
}

void TCygnusRayDriver::SetTargetDown(uint8_t Target)
{
    targetDown_ = Target;
    Descend();
}

// The timer exists only after the first successful arming; before that this does nothing.
void TCygnusRayDriver::SetTimerEnabled(bool Enabled)
{
    if (!timer_) return;
    if (Enabled)
        timer_->start();
    else
        timer_->stop();
}

// Takes one step and calls itself for the next. With a target of 6 from state 0 it goes 0, 1, 2, 4
// and returns; the timer then brings 5 and 6. A failed step leaves the state where it was, so a
// later SetTargetUp tries again from there.
void TCygnusRayDriver::Climb()
{
    if (state_ >= targetUp_) return;
    switch (state_) {
    case cs_notloaded: {
        Log("Loading cr3dll");
        std::string reason;
        library_ = LoadPluginLibrary(environment_.LibraryPath, reason);
        if (library_ == nullptr) {
            Log(reason);
            environment_.ShowError(std::string("Unexpected error: unable to load DLL ") + kLibraryName);
            return;
        }
        const std::vector<std::string> missing = Ccd38ResolveEntries(library_, entries_);
        if (!missing.empty()) {
            // Each missing name is reported before the library is closed. The entries are then
            // cleared because they would point into unloaded code.
            for (const std::string& name : missing)
                environment_.ShowError(Format("Entry point %s is missing in DLL %s.", name, kLibraryName));
            Log("Freeing cr3dll");
            ::dlclose(std::exchange(library_, nullptr));
            entries_ = {};
            environment_.ShowError(std::string("Unexpected error: ") + kLibraryName + " have missing entry points.");
            return;
        }
        SetState(cs_loaded);
        Climb();
        return;
    }
    case cs_loaded: {
        Log("CCD38LibStartSession");
        if (!Check(entries_.StartSession())) return;
        params_ = {};
        Log("CCD38LibGetCaptureParameters");
        // The session is ended again on failure, since the state stays at cs_loaded and the next
        // climb starts a new one.
        if (!Check(entries_.GetCaptureParameters(&params_))) {
            Log("CCD38LibEndSession");
            Check(entries_.EndSession());
            return;
        }
        SetState(cs_opened);
        Climb();
        return;
    }
    case cs_opened:
    case cs_poweredon:
        if (!Arm()) {
            if (state_ == cs_poweredon) SetState(cs_opened);
            return;
        }
        SetState(cs_initializing);
        if (!timer_) {
            timer_ = std::make_unique<QTimer>();
            timer_->setInterval(kTimerMs);
            QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimerStep(); });
        }
        SetTimerEnabled(true);
        return;
    default: return;
    }
}

bool TCygnusRayDriver::Arm()
{
    // Simulation and capture parameters are sent when arming from the open session. Arm overwrites
    // two fields of params_ and leaves the others as the library reported them.
    if (state_ <= cs_opened) {
        Log("Cygnus Led is off, start it");
        TCr3TestAndSimulation control{0, Simulate ? -1 : 0};
        Log(Simulate ? "CCD38LibControlTestAndSimulation(with simulation)" : "CCD38LibControlTestAndSimulation(no simulation)");
        if (!Check(entries_.ControlTestAndSimulation(&control))) return false;
        params_.IntegrationTime = Integration;
        params_.PixelThreshold = PixThreshold;
        Log(Format("CCD38LibSetCaptureParameters(Integration=%d,PixThreshold=%d)", Integration, PixThreshold));
        if (!Check(entries_.SetCaptureParameters(&params_))) return false;
    }
    // Releases what the previous event capture left behind before a new capture is started.
    FreeCapture();
    if (lastImageTime_ != 0) {
        // With a HoldOffTime of 5000 and an image 2000 ms ago, the wait is 3000 ms. One wait is
        // never longer than 60000 ms.
        const int64_t elapsed = static_cast<int64_t>(environment_.Now() - lastImageTime_);
        if (elapsed < HoldOffTime) {
            const int64_t rest = std::min<int64_t>(HoldOffTime - elapsed, 60000);
            environment_.ShowActivatingWait(static_cast<int32_t>(rest));
        }
        // Zero means that no image is pending a hold-off, so arming again without a new image does
        // not wait.
        lastImageTime_ = 0;
    }
    if (AcquireMode == 0) {
        // The receiver is created once and serves later captures until the session ends. The
        // library is given the address of windowRecord_, so that record has to be a member and not
        // a local.
        if (!window_) {
            Log("Allocating window handle for CCD38LibCaptureRawImageWithPostMessage");
            window_ = std::make_unique<QObject>();
            windowRecord_.Context = this;
            // The library may post from its own thread: the image is taken on the main thread,
            // and dropped with the window when the driver has gone by then.
            windowRecord_.Post = [](void* Context, uint32_t Message, uintptr_t, intptr_t LParam) {
                auto* driver = static_cast<TCygnusRayDriver*>(Context);
                auto handle = reinterpret_cast<HMXBLOCK>(LParam);
                QMetaObject::invokeMethod(
                    driver->window_.get(),
                    [driver, Message, handle] {
                        // A message with another number still brings a block, which is freed here
                        // instead of being delivered.
                        if (Message == CygnusRayImageMessage)
                            driver->ImageReady(handle);
                        else
                            Ccd38FreeImageBlock(handle);
                    },
                    Qt::QueuedConnection);
            };
        }
        Log("CCD38LibCaptureRawImageWithPostMessage");
        if (!Check(entries_.CaptureRawImageWithPostMessage(0, &windowRecord_, CygnusRayImageMessage, 0))) return false;
    } else {
        // A new event for each capture, so a signal from the previous one can't count for this
        // one.
        event_ = std::make_unique<TCcd38Event>();
        Log("CCD38LibCaptureRawImageWithEventSignal");
        if (!Check(entries_.CaptureRawImageWithEventSignal(0, event_.get(), &eventImage_, 0))) return false;
    }
    // Taken after the hold-off wait and the capture call, so neither counts towards MaxPowerTime.
    armTime_ = environment_.Now();
    settleDeadline_ = armTime_ + kSettleMs;
    return true;
}

void TCygnusRayDriver::TimerStep()
{
    const uint64_t now = environment_.Now();
    if (state_ > cs_poweredon && static_cast<int64_t>(now - armTime_) > MaxPowerTime) {
        Log("Timeout waiting for x-ray");
        // The descent stops the timer before the message is shown, so no further tick can report
        // the same timeout.
        SetTargetDown(cs_notloaded);
        environment_.ShowError("Timeout waiting for x-ray");
        return;
    }
    switch (state_) {
    case cs_initializing:
        // Armed at 1000, the deadline is 1200: the first tick at or after it gives cs_initialized,
        // and the following tick gives cs_exposenow.
        if (now >= settleDeadline_) {
            SetState(cs_initialized);
            Climb();
        }
        return;
    case cs_initialized:
        SetState(cs_exposenow);
        // Runs the next state at once, so an event that is already signalled is handled in this
        // same tick.
        TimerStep();
        return;
    case cs_exposenow:
        // The acquire load makes what was written before a releasing store of the flag visible
        // here. In message mode the state stays at cs_exposenow until the posted image arrives.
        if (AcquireMode == 1 && event_ && event_->Signalled.load(std::memory_order_acquire) != 0) {
            SetState(cs_gotimage);
            TimerStep();
        }
        return;
    case cs_gotimage: ImageReady(nullptr); return;
    default: SetTimerEnabled(false); return;
    }
}

void TCygnusRayDriver::ImageReady(HMXBLOCK ImageHandle)
{
    // Stopped so that no timer step runs while errors are shown or the image callback is busy.
    SetTimerEnabled(false);
    bool rearm = true;
    extended_ = {};
    // Set for failed captures as well, so the next arming observes the hold-off after them too.
    lastImageTime_ = environment_.Now();
    // A posted handle is freed in this method; without one the event's image is used, which
    // FreeCapture releases later.
    HMXBLOCK source = ImageHandle != nullptr ? ImageHandle : eventImage_;
    TCr3CaptureHeader header{};
    bool haveHeader = false;
    std::vector<uint16_t> pixels;
    bool complete = false;
    uintptr_t imageData = 0;
    if (auto* stored = static_cast<TCr3CaptureHeader*>(MxBlockLock(source))) {
        // The size is checked before the header is copied, so a block that is too small counts as
        // having no header.
        haveHeader = MxBlockSize(source) >= sizeof(TCr3CaptureHeader);
        if (haveHeader) {
            header = *stored;
            imageData = reinterpret_cast<uintptr_t>(header.ImageData);
            if (header.CompletionCode >= 0 && header.LastError == 0 && header.DataTypeCode == Ccd38RawImageDataType) {
                complete = Ccd38TakePixels(header, pixels);
                // Cleared whether or not the pixels could be taken, so the block no longer leads
                // to the pixel memory when it is freed.
                stored->ImageData = nullptr;
            }
        }
        MxBlockUnlock(source);
    }
    if (ImageHandle != nullptr) Ccd38FreeImageBlock(ImageHandle);

    const bool valid = haveHeader && header.CompletionCode >= 0 && header.LastError == 0 &&
                       header.DataTypeCode == Ccd38RawImageDataType;
    if (!haveHeader) {
        environment_.ShowError("Error: Cygnus image acquisition was ready but gave no image");
    } else if (!valid) {
        if (header.CompletionCode != kCancelled) environment_.ShowError(Ccd38CaptureProblemText(header));
    } else if (!complete) {
        environment_.ShowError(Format("Error: Cygnus image acquisition was ready but its pixels are missing:\r\n"
                                      "W, H: %d, %d\r\nOffset to data: %d",
                                      header.Width, header.Height, header.OffsetToData));
    } else {
        // This entry may be null. The cleared extended_ then leaves SensorType at 0, and the pixel
        // size is 44.0.
        if (entries_.GetExtendedCaptureParameters != nullptr) {
            Log("CCD38LibGetExtendedCaptureParameters");
            Check(entries_.GetExtendedCaptureParameters(&extended_));
        }
        Log("Valid CCD38 image received. Parameters:");
        Log(Format("  CompletionCode: %d", header.CompletionCode));
        Log(Format("  DataTypeCode: %d", header.DataTypeCode));
        Log("  LastError: " + IntToHex(header.LastError, 8));
        Log("  UserData: " + IntToHex(header.UserData, 8));
        Log(Format("  W, H: %d, %d", header.Width, header.Height));
        Log(Format("  Bits per pixel: %d", header.BitsPerPixel));
        Log(Format("  Buffer size: %d", header.BufferSize));
        Log(Format("  Extra size: %d", header.ExtraSize));
        Log(Format("  Offset to data: %d", header.OffsetToData));
        Log(Format("  Bitmap data: %d", static_cast<int64_t>(imageData)));
        const double pixelSize = extended_.SensorType != 0 ? 22.0 : 44.0;
        // The pixels live in a local vector and last only for this call. A row has two bytes per
        // pixel, so a width of 1000 gives 2000 row bytes. The callback may clear rearm.
        if (OnImage)
            OnImage(*this, pixels.data(), rearm, pixelSize, header.BitsPerPixel, header.Width * 2, header.Height,
                    header.Width, extended_.SensorType);
    }
    SetTimerEnabled(true);
    // Cancels the finished capture and drops to the open session, because Climb arms only from
    // cs_opened or cs_poweredon.
    SetTargetDown(cs_opened);
    // Failed captures arm again too, as rearm is still true. In simulation the next arming is left
    // to the owner.
    if (rearm && !Simulate) SetTargetUp(cs_exposenow);
}

void TCygnusRayDriver::FreeCapture()
{
    event_.reset();
    // The exchange leaves the member null, so a second call can't free the same image twice.
    Ccd38FreeImageBlock(std::exchange(eventImage_, nullptr));
}

// Steps down until the target is reached, for example 6, 2, 1, 0. A library error on the way is
// shown but does not stop the descent, so the library is closed even after a failed call.
void TCygnusRayDriver::Descend()
{
    while (state_ > targetDown_) {
        switch (state_) {
        case cs_loaded:
            Log("Freeing cr3dll");
            ::dlclose(std::exchange(library_, nullptr));
            entries_ = {};
            FreeCapture();
            SetState(cs_notloaded);
            break;
        case cs_opened:
            Log("CCD38LibEndSession");
            Check(entries_.EndSession());
            Log("Deallocationg CygnusRay window handle");
            // Destroying the receiver also discards images still queued for it.
            window_.reset();
            SetState(cs_loaded);
            break;
        // Covers the states above cs_opened, which all drop straight to it once the pending
        // capture is cancelled.
        default:
            Log("CCD38LibCancelPendingCaptures");
            Check(entries_.CancelPendingCaptures());
            SetTimerEnabled(false);
            SetState(cs_opened);
            break;
        }
    }
}

}  // namespace orbenta::ObDrvAcqProgeny
