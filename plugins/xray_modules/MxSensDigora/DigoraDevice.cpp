#include "plugins/xray_modules/MxSensDigora/DigoraDevice.h"

namespace orbenta::MxSensDigora {

TDigoraDevice2::TDigoraDevice2(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID,
                               const std::vector<std::string>& PreFilterNames)
    : TXRayDeviceInstance(Module, ShowError, ClassDeviceID)
{
    for (const std::string& name : PreFilterNames) PreFilters.push_back(std::make_unique<TPreFiltersCfg>(name));
}

void TDigoraDevice2::InitDefaults()
{
    EnableTimeout = false;
    FirstDisconnectTimeout = 40;
    NextDisconnectTimeout = 40;
    for (const auto& filter : PreFilters) filter->ResetToDefaults();
}

const TPreFiltersCfg* TDigoraDevice2::PreFilter(const std::string& Name) const
{
    for (const auto& filter : PreFilters)
        if (filter->Name == Name) return filter.get();
    return nullptr;
}

TDigoraBaseOpt::TDigoraBaseOpt(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID)
    : TDigoraIpBase(Module, ShowError, ClassDeviceID, {"Intra"})
{
}

void TDigoraBaseOpt::InitDefaults()
{
    TDigoraDevice2::InitDefaults();
    DisableMultiConnect = true;
}

TDigoraPpc::TDigoraPpc(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID)
    : TDigoraDevice2(Module, ShowError, ClassDeviceID, {"Pan", "Ceph"})
{
}

std::string FormatDeviceLockName(const std::string& DeviceID, const std::string& Ip)
{
    return Ip.empty() ? std::string() : DeviceID + "-" + Ip;
}

}  // namespace orbenta::MxSensDigora
