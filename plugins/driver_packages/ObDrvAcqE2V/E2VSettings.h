// The CCD driver's values in its configuration's settings record, and the three sensor kinds it
// configures. Without a record every getter gives its default and every setter does nothing.
#pragma once

#include <array>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatCodes.h"

namespace orbenta::ObDrvAcqE2V {

// One sensor kind as the configuration shows it.
struct TE2vSensorRecord {
    TE2VMatProperties Properties;
    bool NoiseFilter = false;
    bool BinningAvailable = false;
    bool operator==(const TE2vSensorRecord&) const = default;
};

// Record 0 the small CCD38 (old type), 1 the small CCD78, 2 the large CCD76.
using TE2vSensorRecords = std::array<TE2vSensorRecord, 3>;
inline constexpr std::array<int32_t, 3> SensorRecordTypes = {MatTypeCcd38, MatTypeCcd78, MatTypeCcd76};

TE2vSensorRecords DefaultSensorRecords();
// The record a choice uses: small and new type the CCD78, small and old the CCD38, large the CCD76.
int SensorRecordIndex(bool Small, bool SmallIsNew);

class TE2VSettings {
public:
    explicit TE2VSettings(IntfPtr<IPersistentValues> Values) : values_(std::move(Values)) {}

    bool GetSmallSensorSelected() const { return Boolean("SmallSensorSelected", true); }
    void SetSmallSensorSelected(bool Value) { SetBoolean("SmallSensorSelected", Value); }
    bool GetSmallIsNew() const { return Boolean("SmallIsNew", true); }
    void SetSmallIsNew(bool Value) { SetBoolean("SmallIsNew", Value); }
    int32_t GetUnstableTime() const { return values_ ? values_->GetInteger("UnstableTime", 10000) : 10000; }
    void SetUnstableTime(int32_t Value);

    // The default table overlaid with the stored values of each kind.
    TE2vSensorRecords ReadE2vSensorRecords() const;
    void WriteE2vSensorRecords(const TE2vSensorRecords& Records);

private:
    bool Boolean(const std::string& Name, bool Default) const
    {
        return values_ ? values_->GetBoolean(Name, Default) : Default;
    }
    void SetBoolean(const std::string& Name, bool Value);

    IntfPtr<IPersistentValues> values_;
};

}  // namespace orbenta::ObDrvAcqE2V
