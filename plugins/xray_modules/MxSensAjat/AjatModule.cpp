/*
 * Sets up the Ajat module's connection type and creates its device on request. The module's
 * constructor registers one connection, which covers the panoramic and cephalometric categories,
 * and MakeDeviceInstance returns a new device for the matching ID. Both classes leave the scanning
 * to their TWAIN bases.
 */
#include "plugins/xray_modules/MxSensAjat/AjatModule.h"

namespace orbenta::MxSensAjat {

TAjatConnection::TAjatConnection(TXRayModule* Module) : TTwainConnection(Module)
{
    DeviceName = "Ajat";
    Description = "Ajat X-ray";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph);
}

std::unique_ptr<TXRayDeviceInfo> TAjatConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TAjatConnection>(Module);
}

TAjatDevice::TAjatDevice(TXRayModule* Module, bool ShowError) : TTWainDevice(Module, ShowError, AjatDeviceID) {}

std::unique_ptr<TXRayDeviceInstance> TAjatDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TAjatDevice>(Module, true);
}

TAjatModule::TAjatModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = false;
    PollMode = 0;
    XrayTriggerMode = 2;
    StoresCategory = false;
    DevicesInfo.Add(std::make_unique<TAjatConnection>(this));
}

std::unique_ptr<TXRayDeviceInstance> TAjatModule::MakeDeviceInstance(const std::string& DeviceID)
{
    // The comparison is exact; any other ID gives null, which callers have to expect.
    if (DeviceID != AjatDeviceID) return nullptr;
    return std::make_unique<TAjatDevice>(this, true);
}

}  // namespace orbenta::MxSensAjat
