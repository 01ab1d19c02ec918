/*
 * Runs the sensor box as a state machine in which each action passes through Dispatch and
 * completes on the caller's stack. Climbing and descending loop over state_ towards upper_ or
 * lower_, one SDK step per turn, while the timer's polls supply the states that only the box can
 * bring about. A poll can nest deeply: a new module byte sets the state, the state handler calls
 * GetImage, and that read sets the state again before the poll returns. Code after a SetState call
 * therefore cannot assume that the state is still the one just set. Port and Retries are read
 * afresh at each SDK call, so they must stay the same while the box is open.
 */
#include "plugins/xray_modules/MxSensRsv/RsvHDDrv.h"

#include <QTimer>

#include <array>
#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::MxSensRsv {
namespace {

// Created and freed without a lock, which relies on use from the main thread alone.
TRsvHdDriver* SharedDriver = nullptr;

}  // namespace

TRsvHdDriver::TRsvHdDriver() = default;

// The three event handlers go first so that the descent cannot call into an owner that may be half
// destroyed; OnLog stays until the descent has been logged.
TRsvHdDriver::~TRsvHdDriver()
{
    OnStateChanged = nullptr;
    OnModuleStatusChanged = nullptr;
    OnAcquireStateChanged = nullptr;
    try {
        // Down from wherever the poll left it: the image states first fall back to opened.
        if (state_ > RSVHD_ACQSTARTED) state_ = RSVHD_OPENED;
        // StepDown returns at once in states 5 to 7, hence the fallback above: from 6 the descent
        // runs 2, 1, 0. An error is only logged, as a destructor must not throw.
        DescendTo(RSVHD_LIBUNLOADED);
    } catch (const std::exception& e) {
        Log(e.what());
    }
    OnLog = nullptr;
    timer_.reset();
}

// After FreeShared the next call makes a new driver, with default settings and no handlers.
TRsvHdDriver& TRsvHdDriver::Shared()
{
    if (SharedDriver == nullptr) SharedDriver = new TRsvHdDriver();
    return *SharedDriver;
}

TRsvHdDriver* TRsvHdDriver::SharedIfAny() { return SharedDriver; }

void TRsvHdDriver::FreeShared()
{
    delete SharedDriver;
    SharedDriver = nullptr;
}

void TRsvHdDriver::Log(const std::string& Text)
{
    if (OnLog) OnLog(*this, Text);
}

void TRsvHdDriver::RsvHdCheck(int32_t Result, const std::string& Call)
{
    // For SDK calls where 0 means success; the text names the call so that the log shows which one
    // failed.
    if (Result != 0) throw Exception(Format("'%s' returned error '%s' ", Call, RsvHdErrorText(Result)));
}

// Returns once the acquisition has been started, not when the box is ready:
// ClimbTo(RSVHD_ACQSTARTED) normally comes back in RSVHD_ACQSTARTING, and a later poll brings the
// rest. If the driver is already at or above the target, no SDK call is made.
void TRsvHdDriver::ClimbTo(int32_t Target)
{
    upper_ = Target;
    Dispatch(daStepUp);
}

void TRsvHdDriver::DescendTo(int32_t Target)
{
    lower_ = Target;
    Dispatch(daStepDown);
}

// Reads only in RSVHD_IMAGEREADY. A failed read raises nothing to the caller, and PixelSize is set
// in either case, so it is no sign of success.
void TRsvHdDriver::GetImage(const std::string& FileName, double& PixelSize)
{
    imageFile_ = FileName;
    Dispatch(daReadImage);
    PixelSize = RsvHdPixelSize;
}

void TRsvHdDriver::PollStatus() { Dispatch(daPollStatus); }

void TRsvHdDriver::Dispatch(TAction Action)
{
    switch (Action) {
    case daStepUp: StepUp(); break;
    case daStepDown: StepDown(); break;
    case daPollStatus: DoPollStatus(); break;
    case daHandleModuleStatus: HandleModuleStatus(); break;
    case daReadImage: ReadImage(); break;
    }
}

// ---- states ----

void TRsvHdDriver::SetState(int32_t State)
{
    // Setting the same state again is silent, so handlers hear real changes only. Both fields are
    // updated before the handler runs, which lets it read State() and PreviousState() or start the
    // next action.
    if (State == state_) return;
    previousState_ = state_;
    state_ = State;
    Log(Format("RSV-HD driver state changed: '%s' ==> '%s'", RsvHdDriverStateText(previousState_),
               RsvHdDriverStateText(state_)));
    if (OnStateChanged) OnStateChanged(*this);
}

void TRsvHdDriver::SetAcquireState(int32_t State)
{
    if (State == acquireState_) return;
    previousAcquireState_ = acquireState_;
    acquireState_ = State;
    Log(Format("RSV-HD acquire state changed: '%s' ==> '%s'", RsvHdAcquireStateText(previousAcquireState_),
               RsvHdAcquireStateText(acquireState_)));
    if (OnAcquireStateChanged) OnAcquireStateChanged(*this);
}

void TRsvHdDriver::SetModuleStatus(uint32_t Status)
{
    // Only the low byte drives the driver: 0x020103 is module 3, image 1, exposition 2. If just
    // the upper bytes change, nothing is logged or called.
    const auto module = static_cast<int32_t>(Status & 0xFF);
    if (module == moduleStatus_) return;
    Log(Format("RSV-HD state. Module: %d, Image: %d, Exposition: %d", module, static_cast<int32_t>((Status >> 8) & 0xFF),
               static_cast<int32_t>((Status >> 16) & 0xFF)));
    previousModuleStatus_ = moduleStatus_;
    moduleStatus_ = module;
    Log(Format("RSV-HD module state changed: %s ==> %s,", RsvHdModuleStatusText(previousModuleStatus_),
               RsvHdModuleStatusText(moduleStatus_)));
    // The driver reacts first, so OnModuleStatusChanged sees the driver state that follows from
    // the new status.
    Dispatch(daHandleModuleStatus);
    if (OnModuleStatusChanged) OnModuleStatusChanged(*this);
}

void TRsvHdDriver::EnablePolling(bool Enabled)
{
    // The timer is made at the first start and then reused; stopping before that does nothing. Its
    // ticks need a running Qt event loop.
    if (!timer_) {
        if (!Enabled) return;
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(RsvHdPollInterval);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { PollStatus(); });
    }
    if (Enabled)
        timer_->start();
    else
        timer_->stop();
}

bool TRsvHdDriver::IsPolling() const { return timer_ && timer_->isActive(); }

// ---- the library ----

bool TRsvHdDriver::LoadLibrary()
{
    std::string missing;
    // Not installed or not loadable raises to the caller of ClimbTo.
    if (!library_.Load(missing)) {
        // A missing entry point is reported here, and false makes StepUp stop without raising; the
        // state stays RSVHD_LIBUNLOADED.
        AppMessageDlg(Format("Missing entry Point '%s' in DLL '%s'.", missing, library_.Path()), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    // This entry point is optional, so StepUp tests it for null again before the call.
    if (library_.Sdk().SetOldProtocol == nullptr) Log("RSVHD_SetOldProtocol not available");
    Log(Format("Loaded '%s'", library_.Path()));
    return true;
}

void TRsvHdDriver::UnloadLibrary()
{
    Log("Unloading RsvHd.dll");
    library_.Unload();
}

// ---- climbing and descending ----

void TRsvHdDriver::StepUp()
{
    if (acquireState_ == RSVHDACQ_STOPPED) SetAcquireState(RSVHDACQ_STARTING);
    // Each state is set only after its SDK call has succeeded. A throw leaves the driver on the
    // last rung it reached, and the next climb goes on from there.
    while (state_ < upper_) {
        const TRsvHdSdk& sdk = library_.Sdk();
        switch (state_) {
        case RSVHD_LIBUNLOADED:
            if (!LoadLibrary()) return;
            SetState(RSVHD_LIBLOADED);
            break;
        case RSVHD_LIBLOADED: {
            const IntfPtr<IInterface> hourGlass = AutoHourGlass();
            Log(Format("RSV-HD module opening on port COM%d.", Port));
            Log(Format("RSVHD_OpenDevice(%d)", Port));
            const int32_t result = sdk.OpenDevice(Port);
            // Tested before the general check so that the user reads which port is silent instead
            // of an SDK error text.
            if (result == RSVHD_ERROR_MODULE_NOTFOUND)
                throw Exception(Format("Serial interface on port COM%d does not respond.", Port));
            RsvHdCheck(result, "RSVHD_OpenDevice");
            if (OldProtocol && sdk.SetOldProtocol != nullptr) {
                Log("RSVHD_SetOldProtocol");
                sdk.SetOldProtocol(1);
            }
            SetState(RSVHD_OPENED);
            break;
        }
        case RSVHD_OPENED: {
            const IntfPtr<IInterface> hourGlass = AutoHourGlass();
            Log(Format("RSVHD_Command(HOST_START_ACQ,%d,%d)", Port, Retries));
            const int32_t result = sdk.Command(HOST_START_ACQ, Port, Retries);
            if (result == RSVHD_ERROR_MODULE_NOTFOUND)
                throw Exception(Format("Sensor box not found on port COM%d.", Port));
            RsvHdCheck(result, "RSVHD_Command(HOST_START_ACQ)");
            // SetModuleStatus ignores a repeated value. After an image the old byte is still
            // stored, and without this reset the same status in the next acquisition would go
            // unnoticed. The direct assignment calls no handler.
            moduleStatus_ = 0;
            // Started before the state change: a handler that descends at once can then stop the
            // timer, and it is not switched on again behind it.
            EnablePolling(true);
            SetState(RSVHD_ACQSTARTING);
            break;
        }
        default:
            // The states above come from polling.
            return;
        }
    }
}

void TRsvHdDriver::StepDown()
{
    if (acquireState_ != RSVHDACQ_STOPPED) SetAcquireState(RSVHDACQ_STOPPING);
    while (true) {
        // The only way to RSVHDACQ_STOPPED. With target 1 from state 4 the loop passes 4, 2, 1 and
        // ends here.
        if (lower_ >= state_) {
            SetAcquireState(RSVHDACQ_STOPPED);
            return;
        }
        const TRsvHdSdk& sdk = library_.Sdk();
        switch (state_) {
        case RSVHD_LIBLOADED:
            UnloadLibrary();
            SetState(RSVHD_LIBUNLOADED);
            break;
        case RSVHD_OPENED:
            Log("RSVHD_CloseDevice");
            // A failed close raises to the caller and the state stays RSVHD_OPENED.
            RsvHdCheck(sdk.CloseDevice(), "RSVHD_CloseDevice");
            SetState(RSVHD_LIBLOADED);
            break;
        case RSVHD_ACQSTARTING:
        case RSVHD_ACQSTARTED:
            // Unlike a failed close, a failed stop is only logged, so a box that no longer answers
            // can still be brought down.
            try {
                Log(Format("RSVHD_Command(HOST_STOP_ACQ,%d,%d)", Port, Retries));
                RsvHdCheck(sdk.Command(HOST_STOP_ACQ, Port, Retries), "RSVHD_Command(HOST_STOP_ACQ)");
            } catch (const std::exception& e) {
                Log(e.what());
            }
            EnablePolling(false);
            SetModuleStatus(0);
            SetState(RSVHD_OPENED);
            break;
        default:
            // An image on its way (5 to 7): the poll and the image read end it.
            return;
        }
    }
}

// ---- polling ----

void TRsvHdDriver::DoPollStatus()
{
    // Covers states 3 to 7; a tick in any other state switches the timer off.
    if (state_ < RSVHD_ACQSTARTING || state_ > RSVHD_SENDINGIMAGE) {
        EnablePolling(false);
        return;
    }
    try {
        Log(Format("RSVHD_GetStatus(St,%d,%d)", Port, Retries));
        std::array<uint8_t, 3> status{};
        RsvHdCheck(library_.Sdk().GetStatus(status.data(), Port, Retries), "RSVHD_GetStatus");
        // The three bytes are packed low byte first: 1, 2, 3 become 0x030201. Handlers run inside
        // this call, so an exception from one of them also ends in the catch below.
        SetModuleStatus(uint32_t{status[0]} | uint32_t{status[1]} << 8 | uint32_t{status[2]} << 16);
    } catch (const std::exception& e) {
        Log(e.what());
        EnablePolling(false);
        // A failed poll counts as a lost connection: the next climb starts again with
        // RSVHD_OpenDevice, with the library still loaded.
        SetState(RSVHD_LIBLOADED);
    }
}

void TRsvHdDriver::HandleModuleStatus()
{
    switch (moduleStatus_) {
    case RSVHD_STAT_MODULE_TRIGGER_WAIT:
        SetState(RSVHD_ACQSTARTED);
        SetAcquireState(RSVHDACQ_STARTED);
        break;
    // After the message a timeout ends like a deleted image: polling stops and the box stays open,
    // ready for another start.
    case RSVHD_STAT_MODULE_TRIGGER_TIMEOUT:
        AppMessageDlg("Timeout waiting for exposure.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        [[fallthrough]];
    case RSVHD_STAT_MODULE_IMAGE_DELETED:
        EnablePolling(false);
        SetState(RSVHD_OPENED);
        break;
    case RSVHD_STAT_MODULE_CAPTURING: SetState(RSVHD_CAPTURINGIMAGE); break;
    case RSVHD_STAT_MODULE_IMAGE_READY:
        // Polling stops before the state change because the owner reads the image inside it, and a
        // handler may also start a new acquisition whose timer must keep running.
        EnablePolling(false);
        SetState(RSVHD_IMAGEREADY);
        break;
    default: break;
    }
}

void TRsvHdDriver::ReadImage()
{
    // Keeps a second or early request from reaching the SDK; the state set next also blocks a
    // nested one.
    if (state_ != RSVHD_IMAGEREADY) return;
    SetState(RSVHD_SENDINGIMAGE);
    try {
        RsvHdCheck(library_.Sdk().GetImage(imageFile_.c_str(), Port, Retries, -1), "RSVHD_GetImage");
    } catch (const std::exception& e) {
        Log(std::string("Exception loading RSV-HD image: ") + e.what());
        AppMessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        std::error_code error;
        // Removes what a broken transfer may have left, so that it is not taken for an image. The
        // error_code form does not throw when there is no file.
        std::filesystem::remove(imageFile_, error);
    }
    // Reached after success and failure alike; the next acquisition starts without reopening the
    // port.
    SetState(RSVHD_OPENED);
}

// ---- information ----

bool TRsvHdDriver::GetInfo(int32_t& Revision, std::string& Text)
{
    Text.clear();
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    std::string problem;
    try {
        ClimbTo(RSVHD_OPENED);
    } catch (const std::exception& e) {
        Log(e.what());
        problem = e.what();
    }
    bool done = false;
    // Tests the state rather than the exception, because a missing entry point stops the climb
    // without one; problem is then empty.
    if (state_ > RSVHD_LIBLOADED) {
        try {
            const TRsvHdSdk& sdk = library_.Sdk();
            Text = "Box info:\r\n";
            Log("Requesting sensor box information...");
            std::array<uint8_t, RsvHdBoxInfoSize> box{};
            const int32_t boxResult = sdk.GetInfoModuleComplete(box.data(), -1, Port, Retries);
            if (boxResult != 0) {
                Text += "(error: " + RsvHdErrorText(boxResult) + ")";
            } else {
                const TRsvHdBoxInfo info = DecodeBoxInfo(box.data(), box.size());
                // Written only when the box record was read; otherwise the caller's value stays.
                Revision = info.Revision;
                Text += BoxInfoText(info);
                Log("Requesting sensor information...");
                Text += "\r\n\r\nSensor info:\r\n";
                std::array<uint8_t, RsvHdSensorInfoSize> sensor{};
                const int32_t sensorResult = sdk.GetInfoSensorComplete(sensor.data(), -1, Port, Retries);
                // The sensor is asked only after the box has answered, so success here means both
                // records were read. If it fails, Text still holds the box part.
                done = sensorResult == 0;
                if (!done)
                    Text += "(error: " + RsvHdErrorText(sensorResult) + ")";
                else
                    Text += SensorInfoText(DecodeSensorInfo(sensor.data(), sensor.size()));
            }
        } catch (const std::exception& e) {
            Log(e.what());
            done = false;
        }
    } else {
        // The reason names what is missing (the library, the port).
        Text = "Unable to open RSV-HD device" + (problem.empty() ? std::string() : "\r\n" + problem);
    }
    try {
        // Frees the port but keeps the library loaded for the next call.
        DescendTo(RSVHD_LIBLOADED);
    } catch (const std::exception& e) {
        Log(e.what());
    }
    return done;
}

}  // namespace orbenta::MxSensRsv
