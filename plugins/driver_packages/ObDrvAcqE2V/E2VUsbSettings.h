// The USB-SDK driver's values in its configuration's settings record. Without a record every
// getter gives its default and every setter does nothing.
#pragma once

#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

namespace orbenta::ObDrvAcqE2V {

class TE2VUsbSettings {
public:
    explicit TE2VUsbSettings(IntfPtr<IPersistentValues> Values) : values_(std::move(Values)) {}

    std::string GetCalibrationFilesPath() const { return String("CalibrationFilesPath", ""); }
    void SetCalibrationFilesPath(const std::string& Value) { SetString("CalibrationFilesPath", Value); }
    std::string GetSdkPath() const { return String("SdkPath", ""); }
    void SetSdkPath(const std::string& Value) { SetString("SdkPath", Value); }
    bool GetWarnIfNotCalibrated() const { return values_ ? values_->GetBoolean("WarnIfNotCalibrated", true) : true; }
    void SetWarnIfNotCalibrated(bool Value);
    bool GetSmallSensorSelected() const { return values_ ? values_->GetBoolean("SmallSensorSelected", true) : true; }
    void SetSmallSensorSelected(bool Value);
    // 0 unloaded, any other value loaded.
    int32_t GetStopState() const { return Integer("StopState", 1); }
    void SetStopState(int32_t Value) { SetInteger("StopState", Value); }
    int32_t GetMaxArmedTime() const { return Integer("MaxArmedTime", 180000); }

    // The nine overrides: the small sensor's keys end in 1, the large one's in 2.
    E2vIo::TE2vSensorParameters ReadParameters(bool Large) const;
    void WriteParameters(bool Large, const E2vIo::TE2vSensorParameters& Parameters);

private:
    std::string String(const char* Name, const std::string& Default) const
    {
        return values_ ? values_->GetString(Name, Default) : Default;
    }
    int32_t Integer(const std::string& Name, int32_t Default) const
    {
        return values_ ? values_->GetInteger(Name, Default) : Default;
    }
    void SetString(const char* Name, const std::string& Value)
    {
        if (values_) values_->SetString(Name, Value);
    }
    void SetInteger(const std::string& Name, int32_t Value)
    {
        if (values_) values_->SetInteger(Name, Value);
    }

    IntfPtr<IPersistentValues> values_;
};

}  // namespace orbenta::ObDrvAcqE2V
