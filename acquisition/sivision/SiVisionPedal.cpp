/*
 * Turns the camera driver's callbacks into pedal bits. The callbacks only set flags and time
 * stamps; ClearPending converts them when it is polled, foot commands at once and pick-up or
 * put-down after a delay. SetLive sends the shared driver up to a mounted camera or down to an
 * initialised client, and Configure closes the source around its dialog.
 */
#include "acquisition/sivision/SiVisionPedal.h"

#include <chrono>

#include "acquisition/sivision/SiVisionCfgDlg.h"
#include "acquisition/sivision/SiVisionDriver.h"
#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

namespace {

int64_t SteadyTicks()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed; only differences between two
    // readings are used.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int32_t ActivatedState = static_cast<int32_t>(TSiVisionState::siDeviceActived);
// The third foot-controller command has a pedal bit of its own, beside freeze and save.
constexpr uint32_t FootCommand2Bit = 0x08;

}  // namespace

TO3SiVisionDriver::TO3SiVisionDriver(TProgramSettings& Settings, std::function<int64_t()> TickCount)
    : settings_(Settings), tickCount_(TickCount ? std::move(TickCount) : SteadyTicks)
{
    TSironaSiVisionDriver& driver = EnsureSharedSiVisionDriver();
    driver.ClientName = "Orbenta";
    driver.OnFootCommand0 = [this](TSironaSiVisionDriver*) { FootCommand0Pending = true; };
    driver.OnFootCommand1 = [this](TSironaSiVisionDriver*) { FootCommand1Pending = true; };
    driver.OnFootCommand2 = [this](TSironaSiVisionDriver*) { FootCommand2Pending = true; };
    driver.OnDeviceCollectionChanged = nullptr;
    driver.OnStateChanged = [this](TSironaSiVisionDriver*, TSiVisionState Old, TSiVisionState New) {
        StateChanged(static_cast<int32_t>(Old), static_cast<int32_t>(New));
    };
}

// The driver's callbacks capture this object. Freeing the driver in the destructor's body lets
// them run during the descent while the members still exist.
TO3SiVisionDriver::~TO3SiVisionDriver() { FreeSharedSiVisionDriver(); }

void TO3SiVisionDriver::StateChanged(int32_t OldState, int32_t NewState)
{
    if (NewState == ActivatedState) {
        PickUpPending = true;
        PickUpTime = tickCount_();
    } else if (OldState == ActivatedState) {
        // Any way out of the active state counts as a put-down, a lost connection included.
        PutDownPending = true;
        PutDownTime = tickCount_();
    }
}

void TO3SiVisionDriver::SetLive(bool Live)
{
    TSironaSiVisionDriver* driver = SharedSiVisionDriver();
    if (driver == nullptr) return;
    if (!Live) {
        driver->SetTargetDown(TSiVisionState::siInitialized);
        return;
    }
    // DeviceId must not change while a camera is mounted, because UnmountCamera names the camera
    // by it.
    if (static_cast<int32_t>(driver->State()) > static_cast<int32_t>(TSiVisionState::siConnected)) return;
    driver->DeviceId = settings_.SiVisionCamID;
    PickUpDelay = settings_.SiVisionCamOnDelay;
    driver->SetTargetUp(TSiVisionState::siDeviceMounted);
}

bool TO3SiVisionDriver::IsConnected() const
{
    const TSironaSiVisionDriver* driver = SharedSiVisionDriver();
    return driver != nullptr && static_cast<int32_t>(driver->State()) > static_cast<int32_t>(TSiVisionState::siConnected);
}

uint32_t TO3SiVisionDriver::ClearPending()
{
    uint32_t bits = 0;
    // Reading and clearing in one step reports a press once; two presses between polls give a
    // single bit.
    if (std::exchange(FootCommand1Pending, false)) bits |= pbFreeze;
    if (std::exchange(FootCommand0Pending, false)) bits |= pbSave;
    if (std::exchange(FootCommand2Pending, false)) bits |= FootCommand2Bit;
    const int64_t now = tickCount_();
    // A put-down waits until its pick-up has been reported.
    if (PickUpPending) {
        // With a pick-up at 1000, a put-down at 1500 and both delays 2000, a poll at 3000 reports
        // the opening only, and the closing follows at the first later poll from 3500 on.
        if (now - PickUpTime >= PickUpDelay) {
            PickUpPending = false;
            bits |= pbCameraOpen;
        }
    } else if (PutDownPending && now - PutDownTime >= PutDownDelay) {
        PutDownPending = false;
        bits |= pbCameraClose;
    }
    return bits;
}

bool TO3SiVisionDriver::Configure(QWidget* Owner)
{
    // Closed first because SetLive(true) returns early while a camera is mounted and would not
    // take over the new choice.
    SetLive(false);
    TSiVisionCfgDlg dialog(settings_, Owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    SetLive(true);
    return true;
}

}  // namespace orbenta
