/*
 * Maps the three sensor kinds to their stored keys and defaults. One index, 0 to 2, ties together
 * the key suffixes, SensorRecordTypes and the records, so their orders must change together.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSettings.h"

namespace orbenta::ObDrvAcqE2V {
namespace {

// The suffix completes each stored key: record 1 keeps its gain under "E2VGain78". Changing a
// suffix would orphan the values already stored.
const std::array<const char*, 3> KeySuffixes = {"38", "78", "76"};

}  // namespace

TE2vSensorRecords DefaultSensorRecords()
{
    TE2vSensorRecords records;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].Properties = MatDefaultProperties(SensorRecordTypes[i]);
        records[i].BinningAvailable = MatTypeCanBin(SensorRecordTypes[i]);
        // Noise filter and binning availability follow from the sensor type. They are neither read
        // from nor written to the settings, so ReadE2vSensorRecords returns them as set here.
        records[i].NoiseFilter = records[i].BinningAvailable;
    }
    return records;
}

int SensorRecordIndex(bool Small, bool SmallIsNew)
{
    if (!Small) return 2;
    return SmallIsNew ? 1 : 0;
}

void TE2VSettings::SetUnstableTime(int32_t Value)
{
    if (values_) values_->SetInteger("UnstableTime", Value);
}

void TE2VSettings::SetBoolean(const std::string& Name, bool Value)
{
    if (values_) values_->SetBoolean(Name, Value);
}

TE2vSensorRecords TE2VSettings::ReadE2vSensorRecords() const
{
    TE2vSensorRecords records = DefaultSensorRecords();
    if (!values_) return records;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string suffix = KeySuffixes[i];
        TE2VMatProperties& p = records[i].Properties;
        // The value already in the record serves as the default, so a missing key keeps the
        // default of its own sensor kind.
        p.Binning = values_->GetBoolean("E2VBinning" + suffix, p.Binning);
        p.IntegrationTime = values_->GetInteger("E2VIntegrationTime" + suffix, p.IntegrationTime);
        p.Gain = values_->GetInteger("E2VGain" + suffix, p.Gain);
        p.PreAmp = values_->GetInteger("E2VPreAmp" + suffix, p.PreAmp);
    }
    return records;
}

void TE2VSettings::WriteE2vSensorRecords(const TE2vSensorRecords& Records)
{
    if (!values_) return;
    // Writes all three kinds, not just the selected one, so the caller must pass a complete table.
    for (size_t i = 0; i < Records.size(); ++i) {
        const std::string suffix = KeySuffixes[i];
        const TE2VMatProperties& p = Records[i].Properties;
        values_->SetBoolean("E2VBinning" + suffix, p.Binning);
        values_->SetInteger("E2VIntegrationTime" + suffix, p.IntegrationTime);
        values_->SetInteger("E2VGain" + suffix, p.Gain);
        values_->SetInteger("E2VPreAmp" + suffix, p.PreAmp);
    }
}

}  // namespace orbenta::ObDrvAcqE2V
