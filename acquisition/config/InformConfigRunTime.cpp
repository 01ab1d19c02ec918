/*
 * Resolves the identifiers stored in a configuration to raw pointers held in two arrays, and owns
 * the references that keep those pointers valid. Refresh empties the binding, normalizes the
 * configuration and finds the module, then fills the category slots and after them the intra-oral
 * positions, which depend on slot 0. The pointers it fetches pass through Keep, which stores their
 * references in vectors beside the arrays. The setters change the arrays later without consulting
 * the identifiers.
 */
#include "acquisition/config/InformConfigRunTime.h"

#include <algorithm>
#include <iterator>

namespace orbenta {

TMxInformConfigRunTime::TMxInformConfigRunTime(IMxXRayModuleManager* Manager, const TProgramSettings* Settings)
    : config_(Manager, Settings), manager_(Manager)
{
}

// The returned pointer stays valid while its entry is in instances_; growth of the vector moves
// the holder, not the object. An instance serving several slots gets one entry for each.
IXrayDeviceInstance* TMxInformConfigRunTime::Keep(IntfPtr<IXrayDeviceInstance> Instance)
{
    if (!Instance) return nullptr;
    instances_.push_back(std::move(Instance));
    return instances_.back().get();
}

IXRayDeviceInfo* TMxInformConfigRunTime::Keep(IntfPtr<IXRayDeviceInfo> Connection)
{
    if (!Connection) return nullptr;
    connections_.push_back(std::move(Connection));
    return connections_.back().get();
}

void TMxInformConfigRunTime::Clear()
{
    for (TInformDevice& device : devices_) device = {};
    for (IXrayDeviceInstance*& instance : intraOral_) instance = nullptr;
    module_.reset();
    instances_.clear();
    connections_.clear();
}

void TMxInformConfigRunTime::SetDevices(const TXrayDeviceArray& Devices, const TIntraOralDeviceArray& IntraOral)
{
    // Copied first: the arrays may be this binding's own, whose references Clear lets go.
    TXrayDeviceArray devices;
    std::copy(std::begin(Devices), std::end(Devices), std::begin(devices));
    TIntraOralDeviceArray intraOral;
    std::copy(std::begin(IntraOral), std::end(IntraOral), std::begin(intraOral));
    // The old references wait in locals until return, so an object found in both old and new
    // arrays is never left without one in between.
    std::vector<IntfPtr<IXrayDeviceInstance>> instances = std::move(instances_);
    std::vector<IntfPtr<IXRayDeviceInfo>> connections = std::move(connections_);
    instances_.clear();
    connections_.clear();
    for (size_t j = 0; j < std::size(devices_); ++j) {
        devices_[j].Instance = Keep(IntfPtr<IXrayDeviceInstance>(devices[j].Instance));
        devices_[j].DeviceInfo = Keep(IntfPtr<IXRayDeviceInfo>(devices[j].DeviceInfo));
    }
    for (size_t p = 0; p < std::size(intraOral_); ++p) intraOral_[p] = Keep(IntfPtr<IXrayDeviceInstance>(intraOral[p]));
}

void TMxInformConfigRunTime::SetSlotInstance(int Slot, IXrayDeviceInstance* Instance)
{
    if (Slot < 0 || Slot >= XrayDeviceCategoryCount) return;
    // The replaced instance keeps its entry in instances_, since another slot or position may
    // still point to it.
    devices_[Slot].Instance = Keep(IntfPtr<IXrayDeviceInstance>(Instance));
}

void TMxInformConfigRunTime::RemoveInstance(IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return;
    for (TInformDevice& device : devices_)
        if (device.Instance == Instance) device.Instance = nullptr;
    for (IXrayDeviceInstance*& instance : intraOral_)
        if (instance == Instance) instance = nullptr;
    // The module frees the instance once it is removed: no reference to it may stay behind.
    std::erase_if(instances_, [Instance](const IntfPtr<IXrayDeviceInstance>& Kept) { return Kept.get() == Instance; });
}

void TMxInformConfigRunTime::Reset()
{
    Clear();
    config_.Clear();
}

bool TMxInformConfigRunTime::Refresh()
{
    Clear();
    config_.Normalize();
    if (config_.ModuleName.empty() || manager_ == nullptr) return false;
    IntfPtr<IXRayModule> module = manager_->FindModuleByName(config_.ModuleName);
    if (!module || module->GetModuleName() != config_.ModuleName) return false;
    module_ = module;
    currentIntraIndex_ = config_.CurrentIntraOralIndex;
    module_->PrepareXray();
    auto instanceOf = [&](const std::string& id) { return id.empty() ? IntfPtr<IXrayDeviceInstance>() : module_->GetDeviceInstanceByID(id); };
    for (size_t j = 0; j < std::size(devices_); ++j) {
        devices_[j].Instance = Keep(instanceOf(config_.Entries[j].InstanceID));
        if (devices_[j].Instance != nullptr) devices_[j].DeviceInfo = Keep(devices_[j].Instance->GetDeviceInfo());
    }
    // When slot 0 yields no connection, the instance named for position 0 supplies one for the
    // sensor selection test below; the slot's Instance is left as it is.
    if (devices_[0].DeviceInfo == nullptr && !config_.IntraOralIDs[0].empty())
        if (const IntfPtr<IXrayDeviceInstance> first = instanceOf(config_.IntraOralIDs[0]))
            devices_[0].DeviceInfo = Keep(first->GetDeviceInfo());
    if (devices_[0].DeviceInfo != nullptr && devices_[0].DeviceInfo->SupportsSensorSelection()) {
        for (size_t p = 0; p < std::size(intraOral_); ++p) intraOral_[p] = Keep(instanceOf(config_.IntraOralIDs[p]));
    } else {
        // Without sensor selection only position 0 is used: a configured index of 2 becomes 0
        // here, while config_ keeps its 2. Position 0 shares slot 0's pointer and so needs no Keep
        // of its own.
        currentIntraIndex_ = 0;
        intraOral_[0] = devices_[0].Instance;
        config_.Entries[0].InstanceID = config_.IntraOralIDs[0];
        for (size_t p = 1; p < std::size(intraOral_); ++p) intraOral_[p] = nullptr;
    }
    bool anyConnection = false;
    for (const TInformDevice& device : devices_) anyConnection |= device.DeviceInfo != nullptr;
    // Clear also releases module_, so the result is false when no slot has a connection.
    if (!anyConnection) Clear();
    return static_cast<bool>(module_);
}

}  // namespace orbenta
