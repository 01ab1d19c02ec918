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

    // Takes the arrays in place of the resolved ones (they may be this binding's own).
    void SetDevices(const TXrayDeviceArray& Devices, const TIntraOralDeviceArray& IntraOral);
    // Slot (0..7) takes Instance, keeping its connection.
    void SetSlotInstance(int Slot, IXrayDeviceInstance* Instance);
    // Removes Instance from the slots and the intra-oral positions.
    void RemoveInstance(IXrayDeviceInstance* Instance);
    void SetCurrentIntraIndex(int32_t Index) { currentIntraIndex_ = Index; }
    // The slot as modules may change it through the manager; nullptr outside 0..7.
    TInformDevice* Slot(int Slot) { return Slot >= 0 && Slot < XrayDeviceCategoryCount ? &devices_[Slot] : nullptr; }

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
