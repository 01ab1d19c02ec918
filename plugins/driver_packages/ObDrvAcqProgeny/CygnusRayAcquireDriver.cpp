/*
 * Connects the host's driver interface to the sensor driver and the two dialogs. The settings
 * wrapper reads and writes single values of the host's record and copies them into the sensor
 * driver before a session. Acquire creates that driver on first use, opens the library session and
 * shows the acquisition dialog only if the session did open. Configure edits the same record, so a
 * change takes effect at the next Acquire.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayAcquireDriver.h"

#include <QWidget>

#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayCfgDlg.h"

namespace orbenta::ObDrvAcqProgeny {

using namespace ObDrvAcqBase;

// Without a settings record a read gives the default and a write is dropped, so the wrapper may be
// built on a null pointer.
int32_t TCygnusRaySettings::Integer(const char* Key, int32_t Default) const
{
    return values_ != nullptr ? values_->GetInteger(Key, Default) : Default;
}

void TCygnusRaySettings::SetInteger(const char* Key, int32_t Value)
{
    if (values_ != nullptr) values_->SetInteger(Key, Value);
}

bool TCygnusRaySettings::Simulate() const { return values_ != nullptr && values_->GetBoolean("Simulate", false); }
int32_t TCygnusRaySettings::AcquireMode() const { return Integer("AcquireMode", 0); }
int32_t TCygnusRaySettings::Integration() const { return Integer("Integration", 500); }
int32_t TCygnusRaySettings::PixThreshold() const { return Integer("PixThreshold", 800); }
int32_t TCygnusRaySettings::HoldOffTime() const { return Integer("HoldOffTime", 5000); }
// The default of 600000 ms is the 10 minutes that the settings dialog shows.
int32_t TCygnusRaySettings::MaxPowerTime() const { return Integer("MaxPowerTime", 600000); }

void TCygnusRaySettings::SetSimulate(bool Value)
{
    if (values_ != nullptr) values_->SetBoolean("Simulate", Value);
}
void TCygnusRaySettings::SetAcquireMode(int32_t Value) { SetInteger("AcquireMode", Value); }
void TCygnusRaySettings::SetIntegration(int32_t Value) { SetInteger("Integration", Value); }
void TCygnusRaySettings::SetPixThreshold(int32_t Value) { SetInteger("PixThreshold", Value); }
void TCygnusRaySettings::SetHoldOffTime(int32_t Value) { SetInteger("HoldOffTime", Value); }
void TCygnusRaySettings::SetMaxPowerTime(int32_t Value) { SetInteger("MaxPowerTime", Value); }

void TCygnusRaySettings::ApplyTo(TCygnusRayDriver& Driver) const
{
    Driver.Simulate = Simulate();
    Driver.AcquireMode = static_cast<uint8_t>(AcquireMode());
    Driver.Integration = Integration();
    Driver.PixThreshold = PixThreshold();
    Driver.HoldOffTime = HoldOffTime();
    Driver.MaxPowerTime = MaxPowerTime();
}

TCygnusRayAcquireDriver::~TCygnusRayAcquireDriver() = default;

void TCygnusRayAcquireDriver::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    // The defaults below are set on the first call only.
    if (!IsFirst) return;
    AddSupportedModality("Intra");
    // Per quadrant: teeth 1-4, then teeth 5-8.
    constexpr int32_t kHalves[4][2] = {{0, 1}, {0, 3}, {2, 3}, {2, 1}};
    TIntraAngles angles{};
    // Indexes 0 to 3 are teeth 1 to 4. Index 5 in quadrant 1, the sixth tooth, takes the second
    // value of the second pair, which is 3.
    for (size_t quadrant = 0; quadrant < angles.size(); ++quadrant)
        for (size_t tooth = 0; tooth < angles[quadrant].size(); ++tooth)
            angles[quadrant][tooth] = kHalves[quadrant][tooth < 4 ? 0 : 1];
    SetDefaultIntraRotation(angles, 1, 3);
    SetDefNoiseFilter("Intra", 0.5);
}

bool TCygnusRayAcquireDriver::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TCygnusRayCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        // The object returned by GetDriverSettings lives until the whole return expression is
        // done, so the raw pointer outlasts the modal dialog.
        return dialog.Run(GetDriverSettings().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TCygnusRayAcquireDriver::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    bool result = false;
    try {
        if (!sensor_) sensor_ = std::make_unique<TCygnusRayDriver>(InstalledCygnusRayEnvironment());
        // The sensor driver is kept between calls, so the settings are copied again each time,
        // before the climb that uses them.
        TCygnusRaySettings(GetDriverSettings().get()).ApplyTo(*sensor_);
        // Climbing stops short of arming. If loading the library or starting the session fails,
        // the state stays at cs_loaded or below, no dialog appears and the result is false.
        sensor_->SetTargetUp(cs_opened);
        if (sensor_->State() > cs_loaded) {
            TCygnusRayAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
            result = dialog.Run(*this, *sensor_, *Manager);
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images from CygnusRay: \r\n\r\n") + e.what());
        result = false;
    }
    // An exception can leave the dialog's Run before it clears the callbacks, which would then
    // point at a destroyed dialog.
    if (sensor_) {
        sensor_->OnImage = nullptr;
        sensor_->OnStateChanged = nullptr;
    }
    return result;
}

}  // namespace orbenta::ObDrvAcqProgeny
