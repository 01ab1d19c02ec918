/*
 * Turns the SDK's integer codes into log text, default properties and driver states, and checks
 * the library's version. The functions keep no state and accept unknown codes: the text functions
 * mostly answer with the number, the defaults with those of the CCD38, the state lookup with
 * e2vConnected_Error.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatCodes.h"

#include <array>

namespace orbenta::ObDrvAcqE2V {

// The fields are binning, integration time, gain and pre-amp, in that order. Time 6 is 500 ms;
// gain 340 is the 3.00 entry of MatGainCodes and 294 the 2.50 one.
TE2VMatProperties MatDefaultProperties(int32_t SensorType)
{
    switch (SensorType) {
    case MatTypeCcd76: return {true, 6, 340, MatPreampHigh};
    case MatTypeCcd78: return {true, 6, 340, MatPreampLow};
    default: return {false, 6, 294, MatPreampHigh};
    }
}

bool MatTypeCanBin(int32_t SensorType) { return SensorType == MatTypeCcd76 || SensorType == MatTypeCcd78; }

std::string MatSensorTypeText(int32_t Type)
{
    switch (Type) {
    case MatTypeCcd38: return "MAT_TYPE_CCD38";
    case MatTypeCcd76: return "MAT_TYPE_CCD76";
    case MatTypeCcd78: return "MAT_TYPE_CCD78";
    default: return std::to_string(Type);
    }
}

std::string MatIntegrationTimeText(int32_t Code)
{
    if (Code == 0) return "MAT_INT_TIME_INT25MS";
    if (Code == 1) return "MAT_INT_TIME_INT50MS";
    // Code 6 gives (6 - 1) * 100 = 500 ms; above 10 the unit changes, so 13 gives 3 s.
    if (Code >= 2 && Code <= 10) return "MAT_INT_TIME_INT" + std::to_string((Code - 1) * 100) + "MS";
    if (Code >= 11 && Code <= 20) return "MAT_INT_TIME_INT" + std::to_string(Code - 10) + "S";
    if (Code == 21) return "MAT_INT_TIME_NINT_TIMES";
    return std::to_string(Code);
}

std::string MatGainText(int32_t Code)
{
    // Runs parallel to MatGainCodes: the index found in one picks the text in the other, so both
    // must change together.
    static const std::array<const char*, 9> texts = {"MAT_GAIN_1_00X", "MAT_GAIN_1_25X", "MAT_GAIN_1_50X",
                                                     "MAT_GAIN_1_75X", "MAT_GAIN_2_00X", "MAT_GAIN_2_25X",
                                                     "MAT_GAIN_2_50X", "MAT_GAIN_2_75X", "MAT_GAIN_3_00X"};
    for (size_t i = 0; i < texts.size(); ++i)
        if (MatGainCodes[i] == Code) return texts[i];
    if (Code == 0xFFFF) return "MAT_GAIN_INVALID";
    return std::to_string(Code);
}

std::string MatPreampText(int32_t Code)
{
    if (Code == MatPreampLow) return "MAT_PREAMP_LOW_GAIN";
    if (Code == MatPreampHigh) return "MAT_PREAMP_HIGH_GAIN";
    return std::to_string(Code);
}

std::string MatResultText(int32_t Result)
{
    switch (Result) {
    // Among results 1 is success, whereas status 1 is MAT_STATE_INITIALISING; the two number
    // ranges must not be mixed.
    case 1: return {};
    case 100: return "Undefined error";
    case 101: return "Device not present";
    case 102: return "Device not responding";
    case 103: return "Calibration failure";
    case 104: return "Invalid response";
    default: return "Unknown error: " + std::to_string(Result);
    }
}

std::string MatStatusText(int32_t Status)
{
    static const std::array<const char*, 9> texts = {
        "MAT_STATE_IDLE",     "MAT_STATE_INITIALISING", "MAT_STATE_ARMED", "MAT_STATE_TRIGGERED", "MAT_STATE_STORING",
        "MAT_STATE_TRANSFER", "MAT_STATE_COMPLETE",     "MAT_STATE_SLEEP", "MAT_STATE_CALIBRATE"};
    // This value has a text of its own, yet MatStateOfStatus maps it to e2vConnected_Error like
    // the others outside 0 to 8.
    if (Status == -1) return "Not Connected";
    if (Status >= 0 && Status <= 8) return texts[static_cast<size_t>(Status)];
    return "Error: " + MatResultText(Status);
}

TE2VMatState MatStateOfStatus(int32_t Status)
{
    if (Status >= 0 && Status <= 8) {
        // Needs a table because the enum puts Calibrate before Armed: status 2 leads to
        // e2vConnected_Armed (12), status 8 to e2vConnected_Calibrate (11).
        static const std::array<TE2VMatState, 9> states = {
            e2vConnected_Idle,    e2vConnected_Init,     e2vConnected_Armed,
            e2vConnected_Triggered, e2vConnected_Storing, e2vConnected_Transfer,
            e2vConnected_Complete, e2vConnected_Sleep,   e2vConnected_Calibrate};
        return states[static_cast<size_t>(Status)];
    }
    return e2vConnected_Error;
}

bool MatVersionAccepted(const std::string& VersionText)
{
    constexpr std::array<int32_t, 4> least = {3, 6, 0, 2};
    std::array<int32_t, 4> parts{};
    size_t part = 0;
    bool digits = false;
    for (const char c : VersionText) {
        if (c >= '0' && c <= '9') {
            // Tested before each further digit, so a part never passes 1000009 and the
            // multiplication cannot overflow.
            if (parts[part] > 100000) return false;
            parts[part] = parts[part] * 10 + (c - '0');
            digits = true;
        } else if ((c == '.' || c == ',') && digits) {
            // A separator after the fourth part ends the parse, which keeps the index inside
            // parts. One without digits before it, as in "3..6", is refused below.
            if (++part == parts.size()) break;
            digits = false;
        } else if (c != ' ') {
            return false;
        }
    }
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i] != least[i]) return parts[i] > least[i];
    return true;
}

std::string MatStateName(int32_t State)
{
    // Positions follow the values of TE2VMatState; a state added there needs its name at the same
    // place.
    static const std::array<const char*, 21> names = {
        "e2vUnloaded",           "e2vLoaded",           "e2vLibInitialized",     "e2vWaitToConnect_Unstable",
        "e2vWaitToConnect_Stable", "e2vConnecting",     "e2vConnected",          "e2vConnected_PropsSet",
        "e2vConnected_Arming",   "e2vConnected_Idle",   "e2vConnected_Init",     "e2vConnected_Calibrate",
        "e2vConnected_Armed",    "e2vConnected_Triggered", "e2vConnected_Storing", "e2vConnected_Transfer",
        "e2vConnected_Complete", "e2vConnected_Sleep",  "e2vConnected_Error",    "e2vDisconnecting",
        "e2vReconnecting"};
    if (State >= 0 && State < static_cast<int32_t>(names.size())) return names[static_cast<size_t>(State)];
    return std::to_string(State);
}

}  // namespace orbenta::ObDrvAcqE2V
