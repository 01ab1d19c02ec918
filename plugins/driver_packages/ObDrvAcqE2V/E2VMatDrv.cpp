/*
 * Drives the CCD sensor through the vendor library as a ladder of states, from unloaded through
 * connected to armed and complete. ClimbTo and DescendTo set a target and repeat StepUp or
 * StepDown, which make the SDK calls of one rung and record the new state. Once arming is done a
 * 100 ms timer takes over: Poll reads the status, StatusChanged turns it into a state, and a
 * completed exposure goes to FetchImage, which hands the picture to OnImage. Callbacks and message
 * boxes can re-enter the driver, so busy_ blocks both walks and inPoll_ the poll.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatDrv.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <limits>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"

namespace orbenta::ObDrvAcqE2V {
namespace {

TE2VMatDriver* SharedDriver = nullptr;

uint32_t SteadyTicks()
{
    using namespace std::chrono;
    // Cut to 32 bits, so the count wraps after about 49.7 days. Poll subtracts as uint32_t, which
    // stays right across the wrap: from 4294967290 to 10 gives 16 ms.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Trace(const std::string& Text) { LogDevice(Text, llInfo); }

}  // namespace

TE2VMatDriver::TE2VMatDriver() : TickCount(SteadyTicks) {}

TE2VMatDriver::~TE2VMatDriver()
{
    // The callbacks go first, so the descent's state changes reach nobody. busy_ must be cleared
    // too, or Descend would return without disconnecting the sensor and unloading the library.
    OnStateChanged = nullptr;
    OnImage = nullptr;
    busy_ = false;
    DescendTo(e2vUnloaded);
    timer_.reset();
}

TE2VMatDriver& TE2VMatDriver::Shared()
{
    if (SharedDriver == nullptr) SharedDriver = new TE2VMatDriver();
    return *SharedDriver;
}

TE2VMatDriver* TE2VMatDriver::SharedIfAny() { return SharedDriver; }

void TE2VMatDriver::FreeShared()
{
    // The destructor walks the ladder down, so the sensor is disconnected and the library released
    // here. A later call of Shared makes a new driver.
    delete SharedDriver;
    SharedDriver = nullptr;
}

bool TE2VMatDriver::CheckMatResult(int32_t Result, const std::string& Prefix)
{
    if (Result == MatSuccess) return true;
    ShowErrorMsg(Prefix + MatResultText(Result));
    return false;
}

// ---- the ladder ----

void TE2VMatDriver::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    state_ = State;
    Trace("E2V driver state changed from '" + MatStateName(old) + "' to '" + MatStateName(State) + "'");
    if (OnStateChanged) OnStateChanged(old, State);
}

void TE2VMatDriver::SetSensorType(int32_t Type)
{
    // A connection belongs to the type it was opened with, so a new type needs a disconnect. If
    // busy_ blocks the descent, StepUp notices the difference at e2vConnected and reconnects.
    if (Type != requestedType_ && state_ > e2vConnecting) {
        Trace("Changing sensor, must call disconnect");
        DescendTo(e2vLibInitialized);
    }
    requestedType_ = Type;
}

void TE2VMatDriver::ClimbTo(int32_t Target)
{
    upper_ = Target;
    Climb();
}

void TE2VMatDriver::DescendTo(int32_t Target)
{
    lower_ = Target;
    Descend();
}

void TE2VMatDriver::Climb()
{
    // Ends on the target, on a step that returns false, or while FetchImage holds the image. A
    // failed step leaves a state from which a later climb can try it again.
    while (!busy_ && state_ < upper_)
        if (!StepUp()) return;
}

void TE2VMatDriver::Descend()
{
    while (!busy_ && state_ > lower_)
        if (!StepDown()) return;
}

bool TE2VMatDriver::StepUp()
{
    switch (state_) {
    case e2vUnloaded:
        if (!Load()) return false;
        SetState(e2vLoaded);
        return true;
    case e2vLoaded:
        if (!Initialise()) return false;
        SetState(e2vLibInitialized);
        return true;
    case e2vLibInitialized:
    case e2vWaitToConnect_Stable:
        SetState(e2vConnecting);
        // Copied before the call so that connectedType_ describes the open connection even if
        // another type is requested meanwhile.
        connectedType_ = requestedType_;
        if (!Connect()) {
            SetState(e2vLibInitialized);
            return false;
        }
        SetState(e2vConnected);
        return true;
    case e2vConnected:
        if (connectedType_ != requestedType_) {
            Disconnect();
            SetState(e2vLibInitialized);
            return true;
        }
        if (!SetProperties()) return false;
        SetState(e2vConnected_PropsSet);
        return true;
    case e2vConnected_Complete:
        // After an image the sensor is armed again with the properties it has.
        SetState(e2vConnected_PropsSet);
        return true;
    case e2vConnected_PropsSet:
        if (!Arm()) return false;
        SetState(e2vConnected_Arming);
        return true;
    case e2vConnected_Arming:
        StartPolling();
        return false;  // the poll takes over
    default: return false;
    }
}

bool TE2VMatDriver::StepDown()
{
    switch (state_) {
    case e2vLoaded:
        Unload();
        SetState(e2vUnloaded);
        return true;
    case e2vLibInitialized:
    case e2vWaitToConnect_Unstable:
    case e2vWaitToConnect_Stable:
        // No call here undoes MAT_Initialise, so the walk stops at this rung unless the library is
        // to be unloaded; DescendTo(e2vLoaded) ends here as well.
        if (lower_ != e2vUnloaded) return false;
        SetState(e2vLoaded);
        return true;
    case e2vConnecting:
    case e2vConnected:
        Disconnect();
        SetState(e2vLibInitialized);
        return true;
    case e2vConnected_PropsSet: SetState(e2vConnected); return true;
    case e2vReconnecting: SetState(e2vDisconnecting); return true;
    default:
        // Covers the states led by the poll. The reset goes back to e2vConnected and not to
        // e2vConnected_PropsSet, so the next climb sends the properties again before arming.
        if (state_ >= e2vConnected_Arming && state_ <= e2vDisconnecting && lower_ < e2vConnected_Arming) {
            StopPolling();
            Reset();
            SetState(e2vConnected);
            return true;
        }
        return false;
    }
}

// ---- the steps ----

bool TE2VMatDriver::Load()
{
    if (library_ && library_->IsLoaded()) return true;
    Trace("loading E2V driver.");
    auto library = std::make_unique<TVendorLibrary>(MatSdkFolder, MatSdkFile);
    if (!library->IsInstalled()) {
        ShowErrorMsg("Error loading DLL: " + library->Path() + " (the library is not installed)");
        return false;
    }
    // The version is read from the file before any of its code runs.
    const std::string version = library->VersionText();
    if (!MatVersionAccepted(version)) {
        ShowErrorMsg("Error: DLL " + library->Path() + " version " + version +
                     " is to low. Required version 3, 6, 0, 2 or higher.");
        return false;
    }
    struct TNamed {
        const char* Name;
        void** Target;
    };
    // Filled as a local copy: sdk_ and library_ change only once all entry points are found, and
    // an early return drops the local library.
    TMatSdk sdk;
    // The names carry the stdcall decoration of 32-bit Windows, where the number after @ is the
    // size of the arguments in bytes. All are required, including those bound as plain pointers.
    const std::vector<TNamed> operations = {
        {"_MAT_Initialise@0", reinterpret_cast<void**>(&sdk.Initialise)},
        {"_MAT_Connect@8", reinterpret_cast<void**>(&sdk.Connect)},
        {"_MAT_Disconnect@4", reinterpret_cast<void**>(&sdk.Disconnect)},
        {"_MAT_GetXSize@4", reinterpret_cast<void**>(&sdk.GetXSize)},
        {"_MAT_GetYSize@4", reinterpret_cast<void**>(&sdk.GetYSize)},
        {"_MAT_GetImage@4", reinterpret_cast<void**>(&sdk.GetImage)},
        {"_MAT_GetStatus@8", reinterpret_cast<void**>(&sdk.GetStatus)},
        {"_MAT_Arm@4", reinterpret_cast<void**>(&sdk.Arm)},
        {"_MAT_EnableBinning@8", reinterpret_cast<void**>(&sdk.EnableBinning)},
        {"_MAT_Reset@4", reinterpret_cast<void**>(&sdk.Reset)},
        {"_MAT_SetIntegrationTime@8", reinterpret_cast<void**>(&sdk.SetIntegrationTime)},
        {"_MAT_SetGain@8", reinterpret_cast<void**>(&sdk.SetGain)},
        {"_MAT_SetPreamp@8", reinterpret_cast<void**>(&sdk.SetPreamp)},
        {"_MAT_FreeImage@8", reinterpret_cast<void**>(&sdk.FreeImage)},
        {"_MAT_IsArmed@4", &sdk.IsArmed},
        {"_MAT_EnableManualTrigger@8", &sdk.EnableManualTrigger},
        {"_MAT_ForceTrigger@4", &sdk.ForceTrigger},
        {"_MAT_EnableSubDarkImage@8", &sdk.EnableSubDarkImage},
        {"_MAT_SetDarkImage@8", &sdk.SetDarkImage},
        {"_MAT_SoftwareId@12", &sdk.SoftwareId},
        {"_MAT_GetGain@8", &sdk.GetGain},
        {"_MAT_GetPreamp@8", &sdk.GetPreamp},
    };
    // Bound as optional, so that each missing one is named on its own.
    std::vector<TVendorLibrary::TEntry> entries;
    for (const TNamed& operation : operations) entries.push_back({operation.Name, operation.Target, false});
    if (!library->Load(entries)) {
        ShowErrorMsg("Error loading DLL: " + library->Path() + " (" + library->Problem() + ")");
        return false;
    }
    bool complete = true;
    for (const TNamed& operation : operations)
        if (*operation.Target == nullptr) {
            ShowErrorMsg(std::string("Missing entry Point ") + operation.Name + " in DLL " + MatSdkFile + ".");
            complete = false;
        }
    if (!complete) return false;
    sdk_ = sdk;
    libraryPath_ = library->Path();
    library_ = std::move(library);
    Trace("E2V driver is loaded: " + libraryPath_);
    return true;
}

void TE2VMatDriver::Unload()
{
    if (!library_) return;
    Trace("E2v driver is Unloaded");
    library_.reset();
    // These pointers lead into the library just released and must not outlive it.
    sdk_ = {};
}

bool TE2VMatDriver::Initialise()
{
    Trace("MAT_Initialise");
    return CheckMatResult(sdk_.Initialise(), "Unable to initialize the E2V system: ");
}

bool TE2VMatDriver::Connect()
{
    Trace("MAT_Connect(SensorType=" + MatSensorTypeText(connectedType_) + ")");
    return CheckMatResult(sdk_.Connect(&handle_, connectedType_));
}

bool TE2VMatDriver::SetProperties()
{
    Trace("E2V unstable time: " + std::to_string(HoldOffTime));
    if (MatTypeCanBin(connectedType_)) {
        Trace(Properties.Binning ? "MAT_EnableBinning(true)" : "MAT_EnableBinning(false)");
        sdk_.EnableBinning(handle_, Properties.Binning ? -1 : 0);
    } else {
        Trace(MatSensorTypeText(connectedType_) + " Sensor does not support binning");
    }
    Trace("MAT_SetIntegrationTime(" + MatIntegrationTimeText(Properties.IntegrationTime) + ")");
    // The first refused setting ends the sequence; StepUp then stays at e2vConnected, and the next
    // climb sends all of them again.
    if (!CheckMatResult(sdk_.SetIntegrationTime(handle_, Properties.IntegrationTime))) return false;
    Trace("MAT_SetGain(" + MatGainText(Properties.Gain) + ")");
    if (!CheckMatResult(sdk_.SetGain(handle_, Properties.Gain))) return false;
    Trace("MAT_SetPreAmp(" + MatPreampText(Properties.PreAmp) + ")");
    return CheckMatResult(sdk_.SetPreamp(handle_, Properties.PreAmp));
}

bool TE2VMatDriver::Arm()
{
    Trace("MAT_Arm");
    return CheckMatResult(sdk_.Arm(handle_));
}

void TE2VMatDriver::Disconnect()
{
    Trace("MAT_Disconnect");
    CheckMatResult(sdk_.Disconnect(handle_));
    disconnectTime_ = TickCount();
}

void TE2VMatDriver::Reset()
{
    Trace("MAT_Reset");
    sdk_.Reset(handle_);
}

// ---- the poll ----

void TE2VMatDriver::StartPolling()
{
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(100);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
    }
    // A value outside the statuses, so the first status read counts as a change and sets the state
    // even when it equals the last one of the previous run.
    lastStatus_ = std::numeric_limits<int32_t>::max();
    polling_ = true;
    timer_->start();
}

void TE2VMatDriver::StopPolling()
{
    polling_ = false;
    if (timer_) timer_->stop();
}

bool TE2VMatDriver::IsPolling() const { return polling_; }

void TE2VMatDriver::Poll()
{
    // Message boxes inside the poll run the event loop, and with it the timer.
    if (inPoll_) return;
    inPoll_ = true;
    if (state_ == e2vWaitToConnect_Unstable) {
        // With HoldOffTime at 5000, the sensor is taken as stable once 5000 ms have passed since
        // the disconnect; then the climb goes on to upper_.
        if (static_cast<uint32_t>(TickCount() - disconnectTime_) >= static_cast<uint32_t>(HoldOffTime)) {
            disconnectTime_ = 0;
            StopPolling();
            SetState(e2vWaitToConnect_Stable);
            Climb();
        }
    } else if (state_ == e2vDisconnecting || state_ == e2vReconnecting) {
        const bool reconnect = state_ == e2vReconnecting;
        StopPolling();
        Disconnect();
        SetState(e2vLibInitialized);
        if (reconnect) ClimbTo(e2vConnected_Armed);
    } else if (library_) {
        // Starts as the last status, so a call that writes nothing looks like no change.
        int32_t status = lastStatus_;
        sdk_.GetStatus(handle_, &status);
        if (status != lastStatus_) {
            lastStatus_ = status;
            StatusChanged(status);
        } else if (state_ == e2vConnected_Armed && static_cast<uint32_t>(TickCount() - armTime_) >= ArmTimeout) {
            Trace("Timout waiting for X-ray");
            // Brought down before the message is shown, because the box runs the event loop and
            // the sensor would stay armed behind it.
            DescendTo(e2vLibInitialized);
            ShowWarningMsg("Timout waiting for X-ray");
        }
    }
    inPoll_ = false;
}

void TE2VMatDriver::StatusChanged(int32_t Status)
{
    Trace("E2v MAT state changed to '" + MatStatusText(Status) + "'");
    const TE2VMatState state = MatStateOfStatus(Status);
    // Error text and arming time are set before SetState, so that OnStateChanged runs with them in
    // place; armTime_ starts the timeout that Poll checks.
    if (state == e2vConnected_Error) errorText_ = MatResultText(Status);
    if (state == e2vConnected_Armed) armTime_ = TickCount();
    SetState(state);
    if (state == e2vConnected_Complete) FetchImage();
}

void TE2VMatDriver::FetchImage()
{
    Trace("MAT_GetImage");
    uint16_t* image = sdk_.GetImage(handle_);
    // Keeps callbacks and message boxes from resetting or disconnecting the sensor while the SDK's
    // image is in use. A walk asked for meanwhile only records its target.
    busy_ = true;
    bool again = false;
    try {
        const bool binned = MatTypeCanBin(connectedType_) && Properties.Binning;
        // A CCD76 or CCD78 has 22.0, which binning doubles to 44.0; a CCD38 cannot bin and stays
        // at 44.0 even with Properties.Binning set.
        const double pixelSize = (connectedType_ == MatTypeCcd38 ? 44.0 : 22.0) * (binned ? 2.0 : 1.0);
        const int32_t code1 = connectedType_ == MatTypeCcd38 ? 12 : 14;
        const int32_t code2 = connectedType_ == MatTypeCcd38 ? 6 : 12;
        Trace("MAT_GetXSize");
        const int32_t width = sdk_.GetXSize(handle_);
        Trace("MAT_GetYSize");
        const int32_t height = sdk_.GetYSize(handle_);
        if (image == nullptr || width <= 0 || height <= 0 || width > MatMaxImageSide || height > MatMaxImageSide) {
            ShowErrorMsg("Error loading image from E2V sensor: the SDK gave no image of " + std::to_string(width) +
                         " x " + std::to_string(height) + " pixels");
        } else if (OnImage) {
            // Setting again asks for another exposure. The image is given back to the SDK below,
            // so the receiver must finish with the samples before it returns.
            OnImage(image, pixelSize, width, height, code1, code2, again);
        }
    } catch (const std::exception& e) {
        // Caught here so that the code below still clears busy_ and frees the image.
        ShowErrorMsg(std::string("Error loading image from E2V sensor: ") + e.what());
    }
    busy_ = false;
    if (image != nullptr) {
        Trace("MAT_FreeImage");
        CheckMatResult(sdk_.FreeImage(handle_, image));
    }
    // Stops the poll and resets the sensor after success and failure alike. A new exposure then
    // starts from e2vConnected, where the properties are sent again.
    DescendTo(e2vConnected);
    if (again) ClimbTo(e2vConnected_Armed);
}

}  // namespace orbenta::ObDrvAcqE2V
