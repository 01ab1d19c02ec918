// The configured devices of the Digora module that use a DSD driver: what their connections read
// when they open and when an image arrives. TDigoraDevice2 keeps the working folder, the automatic
// disconnect and one pre-filter setting per image category the device delivers; the classes below
// it add the switches the connections ask for. Settings keys, frames and the concrete device
// classes build on these.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "plugins/xray_modules/common/DeviceInstance.h"

namespace orbenta::MxSensDigora {

using namespace MxModuleBase;

class TDigoraDevice2 : public TXRayDeviceInstance {
public:
    // PreFilterNames: the pre-filter settings of the device, one per category it delivers
    // (PreFilterCategoryName).
    TDigoraDevice2(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID,
                   const std::vector<std::string>& PreFilterNames);

    // Automatic disconnect off, both time-outs 40, every pre-filter setting at its defaults.
    void InitDefaults() override;
    // The setting of that name; nullptr when the device has none.
    const TPreFiltersCfg* PreFilter(const std::string& Name) const;

    std::vector<std::unique_ptr<TPreFiltersCfg>> PreFilters;
    std::string WorkingDir;  // empty: the driver's own folder
    bool EnableTimeout = false;
    int32_t FirstDisconnectTimeout = 40;  // seconds
    int32_t NextDisconnectTimeout = 40;
};

// A network scanner with an address of its own.
class TDigoraIpBase : public TDigoraDevice2 {
public:
    using TDigoraDevice2::TDigoraDevice2;

    std::string IpAddress;  // empty: the address registered for the DSD device type
};

// The Optime.
class TDigoraBaseOpt : public TDigoraIpBase {
public:
    TDigoraBaseOpt(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID);
    // Those of TDigoraDevice2, then DisableMultiConnect true.
    void InitDefaults() override;

    // Multi-connect is switched off in the vendor's settings before the driver loads.
    bool DisableMultiConnect = true;
};

// The Cranex-D.
class TDigoraPpc : public TDigoraDevice2 {
public:
    TDigoraPpc(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID);

    bool Simulation = false;
};

// "<DeviceID>-<Ip>" for a device lock; empty (no lock) without an address.
std::string FormatDeviceLockName(const std::string& DeviceID, const std::string& Ip);

}  // namespace orbenta::MxSensDigora
