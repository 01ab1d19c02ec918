// The settings of a TriDent sensor driver in its settings record, each read with its default when
// absent.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::VatechVadav {

class TVatechVadavSettings {
public:
    explicit TVatechVadavSettings(IPersistentValues* Values) : values_(Values) {}

    // The enumerator's installed SDK folder below the vendor folder, and its file name.
    std::string VadavEnumSdkDir() const { return values_->GetString("VadavEnumSdkDir", ""); }
    std::string VadavEnumSdkName() const { return values_->GetString("VadavEnumSdkName", ""); }
    // The sensor whose interface library the enumerator reports as this is used; empty: the first.
    std::string VadavIntfDllPath() const { return values_->GetString("VadavIntfDllPath", ""); }
    int32_t IpModeIndex() const { return values_->GetInteger("IpModeIndex", 3); }
    bool BackupSensorIniF() const { return values_->GetBoolean("BackupSensorIniF", false); }

    void SetVadavEnumSdkDir(const std::string& Value) { values_->SetString("VadavEnumSdkDir", Value); }
    void SetVadavEnumSdkName(const std::string& Value) { values_->SetString("VadavEnumSdkName", Value); }
    void SetVadavIntfDllPath(const std::string& Value) { values_->SetString("VadavIntfDllPath", Value); }
    void SetIpModeIndex(int32_t Value) { values_->SetInteger("IpModeIndex", Value); }
    void SetBackupSensorIniF(bool Value) { values_->SetBoolean("BackupSensorIniF", Value); }

private:
    IPersistentValues* values_;
};

}  // namespace orbenta::VatechVadav
