// The CCD SDK's codes as the driver's log and messages name them, the driver's states, and the
// sensor kinds with their default properties.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta::ObDrvAcqE2V {

enum TE2VMatSensorType : int32_t { MatTypeCcd38 = 0, MatTypeCcd76 = 1, MatTypeCcd78 = 2 };

inline constexpr int32_t MatPreampLow = 0;
inline constexpr int32_t MatPreampHigh = 0x8000;

enum TE2VMatState : int32_t {
    e2vUnloaded = 0,
    e2vLoaded = 1,
    e2vLibInitialized = 2,
    e2vWaitToConnect_Unstable = 3,
    e2vWaitToConnect_Stable = 4,
    e2vConnecting = 5,
    e2vConnected = 6,
    e2vConnected_PropsSet = 7,
    e2vConnected_Arming = 8,
    e2vConnected_Idle = 9,
    e2vConnected_Init = 10,
    e2vConnected_Calibrate = 11,
    e2vConnected_Armed = 12,
    e2vConnected_Triggered = 13,
    e2vConnected_Storing = 14,
    e2vConnected_Transfer = 15,
    e2vConnected_Complete = 16,
    e2vConnected_Sleep = 17,
    e2vConnected_Error = 18,
    e2vDisconnecting = 19,
    e2vReconnecting = 20,
};

// The properties a sensor kind is connected with (MAT codes).
struct TE2VMatProperties {
    bool Binning = false;
    int32_t IntegrationTime = 6;
    int32_t Gain = 294;
    int32_t PreAmp = MatPreampHigh;
    bool operator==(const TE2VMatProperties&) const = default;
};

// The defaults of a sensor type; those of the CCD38 for an unknown type.
TE2VMatProperties MatDefaultProperties(int32_t SensorType);
// Whether the type can bin (CCD76 and CCD78).
bool MatTypeCanBin(int32_t SensorType);

// "MAT_TYPE_CCD38" ...; other values as their number.
std::string MatSensorTypeText(int32_t Type);
// "MAT_INT_TIME_INT25MS" ... "MAT_INT_TIME_INT10S", 21 "MAT_INT_TIME_NINT_TIMES".
std::string MatIntegrationTimeText(int32_t Code);
std::string MatGainText(int32_t Code);
std::string MatPreampText(int32_t Code);
// The text of a failing result ("Device not present", "Unknown error: 105"); empty for success.
std::string MatResultText(int32_t Result);
// A polled status ("MAT_STATE_ARMED", "Not Connected", "Error: Unknown error: 105").
std::string MatStatusText(int32_t Status);
// The driver state a polled status leads to; e2vConnected_Error for an error status.
TE2VMatState MatStateOfStatus(int32_t Status);
// "e2vUnloaded" ...; other values as their number.
std::string MatStateName(int32_t State);

// Whether a library's version text ("3.6.0.2", "3, 6, 0, 2") names the oldest release the driver
// works with (3.6.0.2) or a later one, compared part by part; a text without parts counts as 0.0.
bool MatVersionAccepted(const std::string& VersionText);

// The gain codes in the order the configuration lists them (1.00 to 3.00 in steps of 0.25).
inline constexpr int32_t MatGainCodes[9] = {15, 88, 146, 193, 235, 265, 294, 318, 340};
// The integration time codes the configuration lists: 0 to 20.
inline constexpr int32_t MatIntegrationTimeCount = 21;

}  // namespace orbenta::ObDrvAcqE2V
