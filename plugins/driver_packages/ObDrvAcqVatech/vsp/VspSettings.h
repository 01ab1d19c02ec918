// The settings of a VSP scanner driver in its settings record, each read with its default when
// absent.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::VatechVsp {

class TVatechVspSettings {
public:
    explicit TVatechVspSettings(IPersistentValues* Values) : values_(Values) {}

    // The installed SDK folder below the SDK's vendor folder; empty for the one in it.
    std::string SdkPath() const { return values_->GetString("SdkPath", ""); }
    // 0: the library is unloaded after an acquisition, 1: it stays loaded.
    int32_t StopState() const { return values_->GetInteger("StopState", 0); }
    bool DemoMode() const { return values_->GetBoolean("DemoMode", false); }
    bool UseLocking() const { return values_->GetBoolean("UseLocking", false); }
    std::string LockFolder() const { return values_->GetString("LockFolder", ""); }

    void SetSdkPath(const std::string& Value) { values_->SetString("SdkPath", Value); }
    void SetStopState(int32_t Value) { values_->SetInteger("StopState", Value); }
    void SetDemoMode(bool Value) { values_->SetBoolean("DemoMode", Value); }
    void SetUseLocking(bool Value) { values_->SetBoolean("UseLocking", Value); }
    void SetLockFolder(const std::string& Value) { values_->SetString("LockFolder", Value); }

private:
    IPersistentValues* values_;
};

}  // namespace orbenta::VatechVsp
