/*
 * Connects the host's driver interface to the MPS4 driver and the two dialogs, and defines how the
 * settings are read. Configure runs the settings dialog; Acquire checks that the box's protocol
 * component is installed, prepares the MPS4 driver and runs the acquisition dialog on it. The MPS4
 * driver is kept in mps4_ between acquisitions, while the dialog lasts for one, so its callbacks
 * are taken off again at the end.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyDriver.h"

#include <QWidget>

#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyCfgDlg.h"

namespace orbenta::ObDrvAcqProgeny {

using MxSensCygnus4::TMps4Driver;

// Like the other getters here, accepts null and then returns the default.
std::string TProgenySettings::HostIP(IPersistentValues* Values)
{
    return Values != nullptr ? Values->GetString("HostIP", MxSensCygnus4::Mps4FactoryHostAddress)
                             : MxSensCygnus4::Mps4FactoryHostAddress;
}

int32_t TProgenySettings::StatusTimeOut(IPersistentValues* Values)
{
    return Values != nullptr ? Values->GetInteger("StatusTimeOut", 10000) : 10000;
}

bool TProgenySettings::EnableHistoStretch(IPersistentValues* Values)
{
    return Values != nullptr ? Values->GetBoolean("EnableHistoStretch", true) : true;
}

bool TProgenySettings::HighResSensor(IPersistentValues* Values, const std::string& Sensor)
{
    IntfPtr<IPersistentValue> found;
    // Looks for the sensor's group before opening it; a sensor without stored settings counts as
    // high resolution.
    if (Values == nullptr || !Values->FindValue(Sensor, found)) return true;
    return Values->GetValues(Sensor, false)->GetBoolean("HighResSensor", true);
}

void TProgenySettings::SetHighResSensor(IPersistentValues* Values, const std::string& Sensor, bool Value)
{
    if (Values == nullptr) return;
    Values->GetValues(Sensor, false)->SetBoolean("HighResSensor", Value);
}

TProgenyDriver::~TProgenyDriver() = default;

void TProgenyDriver::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    // Added on the first call alone, so that later calls don't add it again.
    if (IsFirst) AddSupportedModality("Intra");
}

bool TProgenyDriver::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TProgenyCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Run(GetDriverSettings().get());
    } catch (const std::exception& e) {
        // An exception ends as a message and false, which the caller handles just like Cancel.
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TProgenyDriver::Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    // Declared outside the try block so that it outlives the clearing of the callbacks below, also
    // after an exception; those callbacks point into the dialog.
    std::unique_ptr<TProgenyAcqDlg> dialog;
    bool result = false;
    try {
        const IntfPtr<IPersistentValues> settings = GetDriverSettings();
        const std::string host = TProgenySettings::HostIP(settings.get());
        LogDevice("Acquiring images for Progeny " + host, llInfo);
        // Without the box's protocol component there is nothing to show a dialog for.
        const std::string component = MxSensCygnus4::Mps4ServerFolder() + MxSensCygnus4::Mps4ProtocolFileName;
        std::error_code error;
        // With the error code passed in, a missing or unreadable path gives false instead of
        // throwing.
        if (!std::filesystem::is_regular_file(component, error)) {
            ShowErrorMsg(VendorLibraryProblem(component, "it is not installed"));
            return false;
        }
        if (!mps4_) mps4_ = std::make_unique<TMps4Driver>(MxSensCygnus4::InstalledMps4DriverEnvironment());
        const int32_t timeout = TProgenySettings::StatusTimeOut(settings.get());
        // Zero and negative values fall back to 10000 ms; cast directly, -1 would become
        // 4294967295.
        mps4_->StatusTimeout = static_cast<uint32_t>(timeout > 0 ? timeout : 10000);
        dialog = std::make_unique<TProgenyAcqDlg>(static_cast<QWidget*>(ParentWnd), AppHandle);
        result = dialog->Run(*this, *mps4_, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images from Progeny: \r\n\r\n") + e.what());
        result = false;
    }
    // Reached after a normal end and after an exception, so the kept driver holds no callback into
    // the dialog once that is destroyed.
    if (mps4_) {
        mps4_->OnImage = nullptr;
        mps4_->OnStateChanged = nullptr;
        mps4_->OnError = nullptr;
    }
    return result;
}

}  // namespace orbenta::ObDrvAcqProgeny
