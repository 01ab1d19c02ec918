/*
 * Moves the control up and down a ladder of states, one rung per loop pass; each rung is a bool
 * method that shows its own error and halts the movement when it fails. Events come in through a
 * socket notifier: DispatchEvent enters the control, which calls EventSink back, and HandleEvent
 * turns the event into a state change, a descent or an image for the callbacks. A handler can
 * therefore ask for a stop while the control is still on the call stack, which is why stopping
 * during an image and freeing during a dispatch are both deferred.
 */
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureDriver.h"

#include <QSocketNotifier>
#include <QTimer>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqGendex/CtrlContainer.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureCtrl.h"

namespace orbenta::ObDrvAcqGendex {
namespace {

// Made by the first Shared call and owned here until FreeShared, which resets it to null so that a
// later Shared would build a new one.
TGxPictureDriver* SharedDriver = nullptr;

void Log(const std::string& Text) { LogDevice(Text, llInfo); }

std::string TextOf(const TGxValue& Value) { return Value.Kind == gxText && Value.Text != nullptr ? Value.Text : ""; }

// A real value is cut towards zero, so 2.9 reads as 2.
int32_t IntegerOf(const TGxValue& Value) { return Value.Kind == gxReal ? static_cast<int32_t>(Value.Real) : Value.Integer; }

}  // namespace

TGxPictureDriver::TGxPictureDriver() = default;

// The callbacks are cleared first so that the descent doesn't report to their owner. The image
// flag is cleared because Descend would otherwise only start the timer, which dies with this
// object. ReleaseControl then covers a descent that halted at a failing rung.
TGxPictureDriver::~TGxPictureDriver()
{
    OnStateChanged = nullptr;
    OnImageReadyFile = nullptr;
    processingImage_ = false;
    MoveDownTo(gpsUnloaded);
    ReleaseControl();
}

TGxPictureDriver& TGxPictureDriver::Shared()
{
    if (SharedDriver == nullptr) SharedDriver = new TGxPictureDriver();
    return *SharedDriver;
}

TGxPictureDriver* TGxPictureDriver::SharedIfAny() { return SharedDriver; }

void TGxPictureDriver::FreeShared()
{
    delete SharedDriver;
    SharedDriver = nullptr;
}

void TGxPictureDriver::SetState(TGxPictureState New)
{
    if (New == state_) return;
    const TGxPictureState old = state_;
    // Stored before the callback runs, so a handler that reads State or moves the ladder works
    // from the new state.
    state_ = New;
    Log("GxPicture state changed: '" + GxPictureStateName(old) + "' to '" + GxPictureStateName(New) + "'");
    if (OnStateChanged) OnStateChanged(New, old);
}

// The target is a member that the loop rereads on each pass, so a nested call from OnStateChanged
// also redirects the climb already running.
void TGxPictureDriver::MoveUpTo(TGxPictureState Target)
{
    climbTarget_ = Target;
    Climb();
}

// The target has to outlast this call because a postponed descent reads it at the timer's tick. A
// later call replaces it, so the last target asked for counts.
void TGxPictureDriver::MoveDownTo(TGxPictureState Target)
{
    descendTarget_ = Target;
    Descend();
}

void TGxPictureDriver::SetDevice(int32_t Code)
{
    // Choosing the current device again leaves the ladder where it is.
    if (Code == deviceCode_) return;
    MoveDownTo(gspDeviceStarted);
    deviceCode_ = Code;
}

// Relies on the order of the enum's values for the comparison. From gpsUnloaded to
// gpsDeviceSelected it runs Load, StartDevice and Select; if Select fails, the state stays at
// gspDeviceStarted and a later climb resumes there.
void TGxPictureDriver::Climb()
{
    while (state_ < climbTarget_) {
        switch (state_) {
        case gpsUnloaded:
            if (!Load()) return;
            SetState(gpsLoaded);
            break;
        case gpsLoaded:
            if (!StartDevice()) return;
            SetState(gspDeviceStarted);
            break;
        case gspDeviceStarted:
            if (!Select(deviceCode_)) return;
            SetState(gpsDeviceSelected);
            break;
        case gpsDeviceSelected:
            // The climb ends here whatever the target, since the states beyond are set by the
            // control's reports. A device without the start method goes straight to waiting for
            // the exposure.
            if (StartAcquisition()) SetState(supportsStartAcquisition_ ? gpsInitializing : gpsWaitingForExposure);
            return;
        default: return;
        }
    }
}

void TGxPictureDriver::Descend()
{
    // Stopping now would pull the acquisition away from under the image handler. The timer is
    // created once and reused; another request while it runs restarts the interval.
    if (processingImage_) {
        Log("Cannot stop when processing images, must postpone stop command");
        if (!stopTimer_) {
            stopTimer_ = std::make_unique<QTimer>();
            stopTimer_->setInterval(StopTimerInterval);
            QObject::connect(stopTimer_.get(), &QTimer::timeout, [this] { StopTimerTick(); });
            Log("Stop timer created");
        }
        Log("Stop timer enabled");
        stopTimer_->start();
        return;
    }
    // From an acquiring state down to gpsUnloaded the steps are StopAcquisition, Select(0),
    // StopDevice and FreeControl. Each state is set only after its step succeeded.
    while (state_ > descendTarget_) {
        switch (state_) {
        case gpsLoaded:
            if (!FreeControl()) return;
            SetState(gpsUnloaded);
            break;
        case gspDeviceStarted:
            if (!StopDevice()) return;
            SetState(gpsLoaded);
            break;
        case gpsDeviceSelected:
            if (!Select(0)) return;
            SetState(gspDeviceStarted);
            break;
        // The acquiring states have no rungs of their own: from any of them one stop leads to
        // gpsDeviceSelected.
        default:
            if (!StopAcquisition()) return;
            SetState(gpsDeviceSelected);
            break;
        }
    }
}

void TGxPictureDriver::StopTimerTick()
{
    Log("Executing postponed stop command");
    // The timer repeats by default, so it is stopped first; if an image is still being handled,
    // Descend starts it again.
    if (stopTimer_) stopTimer_->stop();
    Descend();
}

bool TGxPictureDriver::Load()
{
    // The vendor's "ProgramPath" registry values are not kept here: the registry stand-in is
    // read-only, so there is nothing to clear.
    library_ = std::make_unique<TVendorLibrary>(GxPictureSdkFolder, GxPictureSdkFile);
    if (!library_->IsInstalled()) {
        library_.reset();
        ShowErrorMsg("Gendex GxPicture suite is not installed");
        return false;
    }
    // Fills the function table that the wrapper calls through. The pointers are usable only while
    // library_ stays loaded.
    const bool loaded = library_->Load({
        {"GxFileVersion", reinterpret_cast<void**>(&sdk_.FileVersion)},
        {"GxCreateControl", reinterpret_cast<void**>(&sdk_.CreateControl)},
        {"GxRelease", reinterpret_cast<void**>(&sdk_.Release)},
        {"GxInvoke", reinterpret_cast<void**>(&sdk_.Invoke)},
        {"GxErrorText", reinterpret_cast<void**>(&sdk_.ErrorText)},
        {"GxAdvise", reinterpret_cast<void**>(&sdk_.Advise)},
        {"GxSetParentWindow", reinterpret_cast<void**>(&sdk_.SetParentWindow)},
        {"GxEventDescriptor", reinterpret_cast<void**>(&sdk_.EventDescriptor)},
        {"GxDispatchEvent", reinterpret_cast<void**>(&sdk_.DispatchEvent)},
    });
    if (!loaded) {
        ShowErrorMsg("Fatal error loading Gendex OCX: \r\n\r\n" + library_->Problem());
        library_.reset();
        return false;
    }
    // The major number is in the upper 16 bits and the minor in the lower ones: 0x00020046 is
    // logged as 2.70 and selects the wrapper for 2 and 70.
    const uint32_t version = sdk_.FileVersion();
    Log(Format("GxPicture version: %d.%d (0x%0.8x)", static_cast<int>(version >> 16), static_cast<int>(version & 0xFF),
               version));
    try {
        Log("Gendex: Create Ocx");
        TCtrlContainer& container = TCtrlContainer::TakeReference();
        // Set only once the reference is held, so that ReleaseControl gives back exactly what was
        // taken, also after a failure further down.
        containerTaken_ = true;
        // Decided here but applied in StartDevice, so changing ParentOverride later has no effect
        // until the control is loaded again. Until then the control sits in the container.
        controlParent_ = ParentOverride != 0 ? ParentOverride : container.WindowHandle();
        control_ = CreateGxPictureWrapper(GxWrapperFor(version >> 16, version & 0xFFFF), sdk_);
        control_->SetParentWindow(container.WindowHandle());
        control_->SetMemory(0);
        // The control gets a plain pointer to this object as context, so it must be released
        // before the driver is gone.
        control_->Advise(&TGxPictureDriver::EventSink, this);
        events_ = std::make_unique<QSocketNotifier>(control_->EventDescriptor(), QSocketNotifier::Read);
        QObject::connect(events_.get(), &QSocketNotifier::activated, [this] { DispatchEvent(); });
        Log(control_->ReadyLine());
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Fatal error loading Gendex OCX: \r\n\r\n") + e.what());
        // Undoes whatever part of the setup was reached. The state is still gpsUnloaded, so the
        // next climb starts with a fresh Load.
        ReleaseControl();
        return false;
    }
    // With -1 as the last known state, the new control's first report counts as a change, even if
    // it repeats the old control's last one.
    previousControlState_ = -1;
    controlState_ = -1;
    return true;
}

// Can be called again after a release, as each part is checked or reset to null. The library comes
// last because the wrapper's destructor calls into it.
void TGxPictureDriver::ReleaseControl()
{
    // A control freed while one of its events is dispatched goes once the dispatch has returned,
    // and its notifier once its signal has; otherwise both go now (the library may be unloaded
    // next, and the notifier's handler with it).
    if (events_) {
        events_->setEnabled(false);
        if (processingDispatch_)
            events_.release()->deleteLater();
        else
            events_.reset();
    }
    // The move leaves control_ null, so the rest of the class sees the control as gone while its
    // code is still running.
    if (control_ && processingDispatch_) doomed_ = std::move(control_);
    control_.reset();
    if (containerTaken_) {
        TCtrlContainer::GiveBackReference();
        containerTaken_ = false;
    }
    // A doomed control still needs the library for its Release; DispatchEvent then unloads it.
    if (!doomed_) library_.reset();
}

bool TGxPictureDriver::FreeControl()
{
    Log("Gendex: Freeing Gendex control");
    try {
        ReleaseControl();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Fatal error freeing Gendex control: \r\n\r\n") + e.what());
        return false;
    }
    return true;
}

bool TGxPictureDriver::StartDevice()
{
    try {
        const std::string line = "Gendex: StartDevice(" + GxDeviceName(deviceCode_) + ")";
        Log(line);
        control_->SetParentWindow(controlParent_);
        control_->SetDenOptixAutoStart(1);
        if (control_->LogsAutoStart()) {
            Log("Gendex: DenOptixAutoStart:=1)");
            Log(line);
        }
        control_->StartDevice(deviceCode_);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    return true;
}

bool TGxPictureDriver::StopDevice()
{
    try {
        Log("Gendex: StopDevice(" + GxDeviceName(deviceCode_) + ")");
        control_->SetParentWindow(0);
        control_->StopDevice(deviceCode_);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    return true;
}

// Takes the code as a parameter because Descend passes 0 to drop the selection, while deviceCode_
// keeps the device for the next climb.
bool TGxPictureDriver::Select(int32_t Code)
{
    try {
        Log("Gendex: Select(" + GxDeviceName(Code) + ")");
        control_->Select(Code);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    // Images count per selection, so StopAcquisition commits only when one arrived since this
    // point.
    imageArrived_ = false;
    // What the device supports is asked anew once it is selected; an answer of the device of an
    // earlier acquisition would close the next dialog as soon as its device is selected.
    supportsStartAcquisition_ = false;
    return true;
}

// True means the device is ready, not that the method was called; Climb tells the two cases apart
// by supportsStartAcquisition_.
bool TGxPictureDriver::StartAcquisition()
{
    try {
        const std::string name = control_->DeviceNameOf(deviceCode_);
        supportsStartAcquisition_ = control_->SupportsStartAcquisition(name);
        Log(supportsStartAcquisition_ ? "Device does support the StartAcquisition method"
                                      : "Device does not support the StartAcquisition method");
        if (supportsStartAcquisition_) {
            Log("Gendex: StartAcquisition");
            control_->StartAcquisition();
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    return true;
}

bool TGxPictureDriver::StopAcquisition()
{
    // Nothing was started for such a device, so there is nothing to stop, and the commit is
    // skipped too.
    if (!supportsStartAcquisition_) return true;
    try {
        Log("Gendex: StopAcquisition");
        control_->StopAcquisition();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    if (imageArrived_) {
        try {
            Log("Gendex: Commit");
            control_->Commit();
        } catch (const std::exception& e) {
            // Only logged, because the acquisition has already stopped and the descent can go on.
            Log(std::string("Gendex: Failed to Commit: ") + e.what());
        }
    }
    return true;
}

void TGxPictureDriver::EventSink(void* Context, int32_t DispId, const TGxValue* Args, int32_t Count)
{
    // Nothing may fly back into the control's dispatch.
    try {
        static_cast<TGxPictureDriver*>(Context)->HandleEvent(DispId, Args, Count);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TGxPictureDriver::DispatchEvent()
{
    if (!control_) return;
    // Tells ReleaseControl that the control's own code is on the stack, so an object freed by a
    // handler must be kept until the call below returns.
    processingDispatch_ = true;
    control_->DispatchEvent();
    processingDispatch_ = false;
    // The control goes before the library its Release lives in, and the library stays if a new
    // control has been created meanwhile.
    if (doomed_) {
        doomed_.reset();
        if (!control_) library_.reset();
    }
}

void TGxPictureDriver::HandleEvent(int32_t DispId, const TGxValue* Args, int32_t Count)
{
    switch (DispId) {
    // control_ is null if an earlier event of the same dispatch led to its release, hence the
    // fallback name.
    case gxOnImageReady: Log("Gendex event: " + (control_ ? control_->ImageReadyEventName() : "ImageReady")); break;
    case gxOnErrorDetected: Log("Gendex event: ErrorDetected"); break;
    case gxOnCarouselDetected: Log("Gendex event: CarouselDetected"); break;
    case gxOnStartNewImageSet: Log("Gendex event: StartNewImageSet"); break;
    case gxOnStartingScan: Log("Gendex event: StartingScan"); break;
    case gxOnEndNewImageSet:
        Log("Gendex event: EndNewImageSet");
        if (deviceCode_ == GxDenOptix) MoveDownTo(gpsDeviceSelected);
        break;
    case gxOnEndingScan:
        Log("Gendex event: EndingScan");
        if (deviceCode_ == GxQuadSpeedDenOptix) MoveDownTo(gpsDeviceSelected);
        break;
    case gxOnControlStateChange:
        // The count is checked before the arguments are read; an event with too few of them is
        // dropped.
        if (Count >= 1) ControlStateChanged(IntegerOf(Args[0]));
        break;
    case gxOnImageReadyFile:
        if (Count >= 4) ImageReadyFile(TextOf(Args[0]), IntegerOf(Args[1]), IntegerOf(Args[2]), TextOf(Args[3]));
        break;
    default: break;
    }
}

void TGxPictureDriver::ControlStateChanged(int32_t NewState)
{
    if (NewState == controlState_) return;
    Log("Gendex State Change: From '" + GxControlStateName(controlState_) + "' to '" + GxControlStateName(NewState) +
        "'");
    previousControlState_ = controlState_;
    controlState_ = NewState;
    // Below a started acquisition a report is only recorded, so a late one can't lift the ladder
    // again after a stop.
    if (state_ <= gpsDeviceSelected) return;
    switch (NewState) {
    case 1:
        ShowErrorMsg("Gendex driver reports: 'fatal error'");
        SetState(gpsError);
        break;
    case 3: SetState(gpsInitializing); break;
    case 7:
    case 8:
    case 11:
        // A device without the start method stays in gpsWaitingForExposure on these reports; one
        // with it goes from gpsInitializing to gpsAcquisitionStarted.
        if (supportsStartAcquisition_ && state_ >= gpsInitializing) SetState(gpsAcquisitionStarted);
        break;
    case 9:
    case 10: SetState(gpsTransferringImage); break;
    case 27:
        ShowErrorMsg("Gendex driver reports: 'camera error'");
        SetState(gpsError);
        break;
    default: break;
    }
}

void TGxPictureDriver::ImageReadyFile(const std::string& FileName, int32_t Source, int32_t Position,
                                      const std::string& Modality)
{
    Log("Gendex event: ImageReadyFile");
    Log(Format("Gendex: image file ready (name: %s, Modality:%s, Position: %d, Source: %d)", FileName, Modality,
               Position, Source));
    const double resolution = control_ ? control_->Resolution() : 0;
    const double magnification = control_ ? control_->Magnification() : 0;
    Log(Format("Gendex: image magnification %f, Res=%f", magnification, resolution));
    // Makes Descend postpone while the callback runs. It has to be cleared on both ways out, or
    // each later stop would be postponed again; the rethrown exception ends in EventSink.
    processingImage_ = true;
    try {
        if (OnImageReadyFile) OnImageReadyFile(FileName, Modality, resolution, magnification);
    } catch (...) {
        processingImage_ = false;
        throw;
    }
    processingImage_ = false;
    // Reached only when the handler returned normally, so an image whose handling threw doesn't by
    // itself lead to a commit.
    imageArrived_ = true;
}

}  // namespace orbenta::ObDrvAcqGendex
