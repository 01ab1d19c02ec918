/*
 * Drives the USB sensor box through an ordered chain of states: unloaded, loaded, device opened,
 * acquisition started, waiting for messages. ClimbTo and DescendTo set the upper and lower
 * targets, and StepUp and StepDown carry out the SDK calls between neighbouring states. Once
 * waiting, a timer runs PollStatus, which maps the module's status to the higher states and
 * fetches the image when it is ready. SetState is where each change is logged and passed to
 * OnStateChanged. One shared instance is created on demand and lives until FreeShared.
 */
#include "plugins/xray_modules/MxSensRsv/RsvHdUsbDrv.h"

#include <QTimer>

#include <array>
#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::MxSensRsv {
namespace {

// Owned here and null until the first call of Shared. FreeShared deletes it, which ends the life
// of every reference Shared has given out; the next call of Shared makes a new driver.
TRsvUsbDriver* SharedUsbDriver = nullptr;

void UsbLog(const std::string& Text) { LogDevice(Text, llInfo); }

}  // namespace

TRsvUsbDriver::TRsvUsbDriver()
{
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(RsvUsbPollInterval);
    // The lambda holds this without a context object. That holds up because the driver owns the
    // timer, so the connection ends with it. The timer is not started here but by StartPolling.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { PollStatus(); });
}

TRsvUsbDriver::~TRsvUsbDriver()
{
    // The callbacks go first, so that no listener is called while the driver is being torn down.
    // Lowering upper_ then keeps StepDown from climbing again after a step.
    OnStateChanged = nullptr;
    OnImage = nullptr;
    upper_ = ruUnloaded;
    // Each step down climbs no further than the upper target, so the loop ends.
    for (int step = 0; step < 32 && state_ > ruUnloaded; ++step) DescendTo(ruUnloaded);
    // Released last, because StepDown may still call StopPolling, which uses the timer.
    timer_.reset();
}

TRsvUsbDriver& TRsvUsbDriver::Shared()
{
    if (SharedUsbDriver == nullptr) SharedUsbDriver = new TRsvUsbDriver();
    return *SharedUsbDriver;
}

TRsvUsbDriver* TRsvUsbDriver::SharedIfAny() { return SharedUsbDriver; }

void TRsvUsbDriver::FreeShared()
{
    delete SharedUsbDriver;
    SharedUsbDriver = nullptr;
}

void TRsvUsbDriver::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    // Stored before the callback runs, so a listener that reads the state or calls ClimbTo or
    // DescendTo already works from the new one.
    state_ = State;
    UsbLog(Format("RsvUsb state changed from '%s' to '%s'", RsvUsbStateText(old), RsvUsbStateText(State)));
    if (OnStateChanged) OnStateChanged(*this, old, State);
}

void TRsvUsbDriver::ClimbTo(int32_t Target)
{
    // The target stays in force after the call: a later StepDown climbs back towards it. When the
    // state is already at or above the target, nothing else happens.
    upper_ = Target;
    StepUp();
}

void TRsvUsbDriver::DescendTo(int32_t Target)
{
    // Takes one step at most, so a caller that wants to go all the way down has to repeat the
    // call.
    lower_ = Target;
    StepDown();
}

bool TRsvUsbDriver::IsPolling() const { return timer_ && timer_->isActive(); }

void TRsvUsbDriver::StartPolling()
{
    // A status byte lies between 0 and 255, so -1 makes the first poll count as a change whatever
    // the module reports.
    lastModuleStatus_ = -1;
    timer_->start();
}

void TRsvUsbDriver::StopPolling() { timer_->stop(); }

void TRsvUsbDriver::StepUp()
{
    // The state is read anew on each round, since a listener may have moved it. A failed step
    // returns at once and leaves the driver in the last state it reached: if Open fails, it stays
    // at ruLoaded with the library loaded.
    while (state_ < upper_) {
        switch (state_) {
        case ruUnloaded:
            if (!Load()) return;
            SetState(ruLoaded);
            break;
        case ruLoaded:
            if (!Open()) return;
            SetState(ruDeviceOpened);
            break;
        case ruDeviceOpened:
            if (!Start()) return;
            SetState(ruAcqStarted);
            break;
        case ruAcqStarted:
            StartPolling();
            SetState(ruWaitingForMessages);
            break;
        // The states past ruWaitingForMessages come from the module through PollStatus and cannot
        // be reached by climbing.
        default: return;
        }
    }
}

void TRsvUsbDriver::StepDown()
{
    if (state_ <= lower_) return;
    switch (state_) {
    case ruLoaded:
        Unload();
        SetState(ruUnloaded);
        // Returns without the StepUp below, as does the next case, so these two steps are not
        // undone by a higher upper target.
        return;
    case ruDeviceOpened:
        Close();
        SetState(ruLoaded);
        return;
    case ruAcqStarted:
        Stop();
        SetState(ruDeviceOpened);
        break;
    // These three go back through ruAcqStarted, so that the next step down sends the stop command.
    // The states under default go straight to ruDeviceOpened.
    case ruWaitingForMessages:
    case ruModuleTriggerWait:
    case ruModuleCapturing:
        StopPolling();
        SetState(ruAcqStarted);
        break;
    default:
        StopPolling();
        SetState(ruDeviceOpened);
        break;
    }
    // With the upper target still at ruWaitingForMessages this starts the acquisition again
    // straight away. Callers that want to stay down lower upper_ first, as GetInfo and the
    // destructor do.
    StepUp();
}

// ---- the steps ----

bool TRsvUsbDriver::Load()
{
    // SdkPath affects the log only; the library is always taken from library_.Path().
    if (!SdkPath.empty()) {
        UsbLog("Using SDK path: " + SdkPath);
        if (!SameText(std::filesystem::path(SdkPath).filename().string(), RsvUsbSdkFolder))
            UsbLog("The SDK path names no installed SDK, " + library_.Path() + " is used: " + SdkPath);
    }
    try {
        std::string missing;
        // A missing entry comes back as false and a library that cannot be loaded as an exception.
        // Both end as a message and false, which stops StepUp at ruUnloaded.
        if (!library_.Load(missing)) {
            ShowErrorMsg(Format("Missing entry Point '%s' in DLL '%s'.", missing, library_.Path()));
            return false;
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    UsbLog(Format("Loaded '%s'", library_.Path()));
    return true;
}

void TRsvUsbDriver::Unload()
{
    UsbLog(Format("Unloading %s", std::string(RsvUsbSdkFile)));
    library_.Unload();
}

bool TRsvUsbDriver::Open()
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    try {
        UsbLog(Format("RSVHD_OpenDevice(port=%d)", Port));
        const int32_t result = library_.Sdk().OpenDevice(Port);
        // Gets its own wording because it means that nothing answered on the port; other codes are
        // shown by name.
        if (result == RSVHD_ERROR_MODULE_NOTFOUND) {
            ShowErrorMsg(Format("RSV USB interface on port %d does not respond.", Port));
            return false;
        }
        if (result != 0) {
            ShowErrorMsg("RSVHD_OpenDevice returned error: " + RsvUsbErrorText(result));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error opening RSV USB device: ") + e.what());
        return false;
    }
}

void TRsvUsbDriver::Close()
{
    try {
        UsbLog("RSVHD_CloseDevice");
        const int32_t result = library_.Sdk().CloseDevice();
        // An error is shown but not returned: StepDown lowers the state all the same, so a box
        // that no longer answers cannot block the way down.
        if (result != 0) ShowErrorMsg("RSVHD_CloseDevice returned error: " + RsvUsbErrorText(result));
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error closing RSV USB device: ") + e.what());
    }
}

bool TRsvUsbDriver::Start()
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    try {
        UsbLog(Format("RSVHD_Command(HOST_START_ACQ,%d,%d)", Port, Retries));
        // Port and Retries are read at each call, so a changed value takes effect with the next
        // command.
        const int32_t result = library_.Sdk().Command(HOST_START_ACQ, Port, Retries);
        if (result == RSVHD_ERROR_MODULE_NOTFOUND) {
            ShowErrorMsg(Format("Sensor box not found on port COM%d.", Port));
            return false;
        }
        if (result != 0) {
            ShowErrorMsg("Error starting acquisition with RSV USB device: " + RsvUsbErrorText(result));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception starting acquisition with RSV USB device: ") + e.what());
        return false;
    }
}

void TRsvUsbDriver::Stop()
{
    try {
        UsbLog(Format("RSVHD_Command(HOST_STOP_ACQ,%d,%d)", Port, Retries));
        const int32_t result = library_.Sdk().Command(HOST_STOP_ACQ, Port, Retries);
        if (result != 0) ShowErrorMsg("Error stopping acquisition with RSV USB device: " + RsvUsbErrorText(result));
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception stopping acquisition with RSV USB device: ") + e.what());
    }
}

// ---- polling ----

void TRsvUsbDriver::PollStatus()
{
    // Covers a tick that arrives after the driver has stepped down: the SDK must not be asked
    // then, as the library may already be unloaded.
    if (state_ < ruWaitingForMessages) {
        StopPolling();
        return;
    }
    try {
        UsbLog(Format("RSVHD_GetStatus(St,%d,%d)", Port, Retries));
        std::array<uint8_t, 3> status{};
        const int32_t result = library_.Sdk().GetStatus(status.data(), Port, Retries);
        if (result != 0) {
            UsbLog("RSVHD_GetStatus returned error: " + RsvUsbErrorText(result));
            // The timer keeps running, so a failed query is simply tried again at the next tick,
            // with the state unchanged.
            return;
        }
        const int32_t module = status[0];
        // Acts on changes only. Without this, a module that stays at 21 over several ticks would
        // have its image read each time.
        if (module == lastModuleStatus_) return;
        lastModuleStatus_ = module;
        switch (module) {
        case 17: SetState(ruModuleStandby); break;
        case 18: SetState(ruModuleTriggerWait); break;
        case 19:
            SetState(ruModuleTriggerTimeOut);
            // Stopped before the message, so that no further tick can be handled while it is open.
            // Listeners see the timeout state first and then ruDeviceOpened, from where a new
            // climb sends the start command again.
            StopPolling();
            ShowWarningMsg("Time out waiting for exposure");
            SetState(ruDeviceOpened);
            break;
        case 20: SetState(ruModuleCapturing); break;
        case 21:
            SetState(ruModuleImageReady);
            StopPolling();
            // Runs between the two states, so OnImage is called while the driver is still in
            // ruModuleImageReady.
            ReadImage();
            SetState(ruDeviceOpened);
            break;
        case 22: SetState(ruModuleSensorDisconnected); break;
        case 23: SetState(ruModuleImageDeleteDemand); break;
        case 24: SetState(ruModuleBackToStandBy); break;
        case 25: SetState(ruModuleImageDeleted); break;
        case 27: SetState(ruModulePrgmFlash); break;
        case 30: SetState(ruModuleAutoTesting); break;
        case 31: SetState(ruModuleAutoTestingDone); break;
        case 255: SetState(ruModuleNa); break;
        // The code was remembered above, so an unknown one is logged once and not at every tick;
        // the state stays and polling goes on.
        default: UsbLog("Unknown RSV USB module state"); break;
        }
    } catch (const std::exception& e) {
        // Also reached by exceptions from listeners called through SetState. The driver falls back
        // to ruDeviceOpened with polling stopped.
        UsbLog(std::string("Exception in RSVHD_GetStatus :") + e.what());
        StopPolling();
        SetState(ruDeviceOpened);
    }
}

void TRsvUsbDriver::ReadImage()
{
    // In the user's private temporary folder, made for this image alone.
    const std::string file = GetUniqueTempFileName("RsvUsbImg", ".bmp");
    try {
        // The SDK writes the image to the named file, and only its success leads to OnImage.
        const int32_t result = library_.Sdk().GetImage(file.c_str(), Port, Retries, -1);
        if (result != 0)
            ShowErrorMsg("Error loading image from RSV USB device: " + RsvUsbErrorText(result));
        else if (OnImage)
            OnImage(*this, file, 19.0);
    } catch (const std::exception& e) {
        UsbLog(e.what());
        ShowErrorMsg(std::string("Exception loading image from RSV USB device: ") + e.what());
    }
    std::error_code error;
    // Runs after success, error and exception alike. A handler must therefore read or copy the
    // file before it returns. The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove(file, error);
}

// ---- information ----

bool TRsvUsbDriver::GetInfo(int32_t& Revision, std::string& Text)
{
    Text.clear();
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    // Opens the device if needed. A driver that is already higher stays where it is, but its upper
    // target drops to ruDeviceOpened.
    ClimbTo(ruDeviceOpened);
    bool done = false;
    if (state_ > ruLoaded) {
        try {
            const TRsvHdSdk& sdk = library_.Sdk();
            Text = "Box info:\r\n";
            UsbLog("Requesting sensor box information...");
            std::array<uint8_t, RsvHdBoxInfoSize> box{};
            const int32_t boxResult = sdk.GetInfoModuleComplete(box.data(), -1, Port, Retries);
            if (boxResult != 0) {
                Text += "(error: " + RsvUsbErrorText(boxResult) + ")";
            } else {
                const TRsvHdBoxInfo info = DecodeBoxInfo(box.data(), box.size());
                // Set as soon as the box has answered, so the caller can get a new revision even
                // when the sensor query then fails and the result is false. If the box query
                // fails, Revision keeps the caller's value.
                Revision = info.Revision;
                Text += BoxInfoText(info);
                UsbLog("Requesting sensor information...");
                Text += "\r\n\r\nSensor info:\r\n";
                std::array<uint8_t, RsvHdSensorInfoSize> sensor{};
                const int32_t sensorResult = sdk.GetInfoSensorComplete(sensor.data(), -1, Port, Retries);
                // Success needs both answers; the box information alone stays in the text,
                // followed by the sensor's error.
                done = sensorResult == 0;
                Text += done ? SensorInfoText(DecodeSensorInfo(sensor.data(), sensor.size()))
                             : "(error: " + RsvUsbErrorText(sensorResult) + ")";
            }
        } catch (const std::exception& e) {
            UsbLog(e.what());
            done = false;
        }
    } else {
        Text = "Unable to open RSV USB device";
    }
    // The library is unloaded after each request, which also ends an acquisition that was running.
    upper_ = ruUnloaded;
    // Four steps cover the longest way down: waiting for messages, acquisition started, device
    // opened, loaded, unloaded.
    for (int step = 0; step < 4 && state_ > ruUnloaded; ++step) DescendTo(ruUnloaded);
    return done;
}

}  // namespace orbenta::MxSensRsv
