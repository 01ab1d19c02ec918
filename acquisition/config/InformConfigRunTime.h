// An input-form configuration bound to the loaded module it names: the stored identifiers
// resolved to the module's live connections and instances. The binding holds references to them
// until it is cleared. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "acquisition/config/InformConfig.h"

namespace orbenta {

class TMxInformConfigRunTime {
public:
    explicit TMxInformConfigRunTime(IMxXRayModuleManager* Manager, const TProgramSettings* Settings = nullptr);
    TMxInformConfigRunTime(const TMxInformConfigRunTime&) = delete;
    TMxInformConfigRunTime& operator=(const TMxInformConfigRunTime&) = delete;
    ~TMxInformConfigRunTime() { Clear(); }

    // Normalizes the configuration and binds it to the manager's module of its name (which is
    // asked to prepare an exposure). Whether a module with at least one assigned connection was
    // found.
    bool Refresh();
    // Drops every reference; the arrays become empty.
    void Clear();
    // Clear, and the configuration's Clear.
    void Reset();

    TInformConfig& Config() { return config_; }
    IXRayModule* Module() const { return module_.get(); }
    const TXrayDeviceArray& Devices() const { return devices_; }
    const TIntraOralDeviceArray& IntraOral() const { return intraOral_; }
    int32_t CurrentIntraIndex() const { return currentIntraIndex_; }

private:
    IXrayDeviceInstance* Keep(IntfPtr<IXrayDeviceInstance> Instance);
    IXRayDeviceInfo* Keep(IntfPtr<IXRayDeviceInfo> Connection);

    TInformConfig config_;
    IMxXRayModuleManager* manager_;
    IntfPtr<IXRayModule> module_;
    TXrayDeviceArray devices_{};
    TIntraOralDeviceArray intraOral_{};
    int32_t currentIntraIndex_ = 0;
    // The references behind the raw pointers of the two arrays.
    std::vector<IntfPtr<IXrayDeviceInstance>> instances_;
    std::vector<IntfPtr<IXRayDeviceInfo>> connections_;
};

}  // namespace orbenta
