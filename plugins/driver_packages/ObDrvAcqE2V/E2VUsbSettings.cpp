/*
 * Stores the sensor parameters as numbered entries, one key set for each sensor size.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VUsbSettings.h"

namespace orbenta::ObDrvAcqE2V {
namespace {

// The order must match the index of TE2vSensorParameters::Value. Each spelling is part of a stored
// key, so altering one, BiningMode included, would lose its saved value.
const char* const ParameterKeys[E2vIo::SensorParameterCount] = {
    "IntegerMode",          "IntegrationTime",   "BiningMode", "TriggerMode", "TriggeringLevel",
    "ChainOffsetSelection", "ManualChainOffset", "AutoRearm",  "Gain"};

// Key(1, true) gives "IntegrationTime2" and Key(1, false) "IntegrationTime1".
std::string Key(int Index, bool Large) { return std::string(ParameterKeys[Index]) + (Large ? "2" : "1"); }

}  // namespace

void TE2VUsbSettings::SetWarnIfNotCalibrated(bool Value)
{
    if (values_) values_->SetBoolean("WarnIfNotCalibrated", Value);
}

void TE2VUsbSettings::SetSmallSensorSelected(bool Value)
{
    if (values_) values_->SetBoolean("SmallSensorSelected", Value);
}

E2vIo::TE2vSensorParameters TE2VUsbSettings::ReadParameters(bool Large) const
{
    E2vIo::TE2vSensorParameters parameters;
    // A parameter with no stored value reads as -1, and without a record all of them do.
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i) parameters.Value(i) = Integer(Key(i, Large), -1);
    return parameters;
}

void TE2VUsbSettings::WriteParameters(bool Large, const E2vIo::TE2vSensorParameters& Parameters)
{
    // Writes every parameter of this size, -1 entries included, and leaves the other size's keys
    // alone.
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i) SetInteger(Key(i, Large), Parameters.Value(i));
}

}  // namespace orbenta::ObDrvAcqE2V
