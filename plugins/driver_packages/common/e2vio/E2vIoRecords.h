// The records the IO USB sensor SDKs exchange with us, decoded byte by byte from the packed
// little-endian blocks the SDK fills (so that no field is read past its block), their value texts
// as the log and the configuration dialog show them, and the names of a sensor's calibration files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbenta::E2vIo {

inline constexpr size_t DeviceNameSize = 260;
inline constexpr size_t DeviceInfoSize = 300;
inline constexpr size_t SensorInfoSize = 92;
inline constexpr size_t SensorParametersSize = 68;
inline constexpr size_t PlugEventSize = DeviceNameSize + 4;
inline constexpr int32_t MaxSearchedDevices = 19;

// Sensor types of the device information.
enum TE2vSensorType : int32_t { eDemoniac900 = 0, eDemoniac750 = 1, eDemoniac600 = 2 };

struct TE2vDeviceInfo {
    std::string DeviceName;
    std::string ModelName;
    uint8_t LinkSpeed = 0;
    uint8_t InUse = 0;
    int32_t SensorType = 0;
};

struct TE2vSensorInfo {
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::array<uint8_t, SensorInfoSize> Bytes{};  // the whole record, for the information dialog

    std::string ChipNumber() const { return Chars(4, 3); }
    std::string ChipVersion() const { return Chars(7, 1); }
    std::string ClientCode() const { return Chars(8, 2); }
    std::string ClientVariant() const { return Chars(10, 2); }
    std::string UserName() const { return Chars(28, 16); }
    // Upper-case hexadecimal digits of the byte fields, in memory order.
    std::string SerialHex() const { return Hex(12, 4); }
    std::string IdentifierHex() const { return Hex(16, 4); }
    std::string LaserUnitIdHex() const { return Hex(20, 8); }
    std::string Spare1Hex() const { return Hex(44, 16); }
    std::string Spare2Hex() const { return Hex(60, 32); }

private:
    std::string Chars(size_t At, size_t Count) const;
    std::string Hex(size_t At, size_t Count) const;
};

// The nine values in the SDK's order and the 32 bytes passed through unchanged.
struct TE2vSensorParameters {
    int32_t IntegerMode = -1;
    int32_t IntegrationTime = -1;
    int32_t BinningMode = -1;
    int32_t TriggerMode = -1;
    int32_t TriggerLevel = -1;
    int32_t ChainOffsetSelection = -1;
    int32_t ManualChainOffset = -1;
    int32_t AutoRearm = -1;
    int32_t Gain = -1;
    std::array<uint8_t, 32> Reserved{};

    int32_t& Value(int Index);
    int32_t Value(int Index) const { return const_cast<TE2vSensorParameters*>(this)->Value(Index); }
    bool operator==(const TE2vSensorParameters&) const = default;
};
inline constexpr int SensorParameterCount = 9;

struct TE2vPlugEvent {
    std::string DeviceName;
    int32_t Event = 0;  // 0 plugged, 1 unplugged
};

// Decoding the SDK's blocks; Size is what the caller holds, a shorter block decodes as zeros.
TE2vDeviceInfo DecodeDeviceInfo(const uint8_t* Block, size_t Size);
TE2vSensorInfo DecodeSensorInfo(const uint8_t* Block, size_t Size);
TE2vSensorParameters DecodeSensorParameters(const uint8_t* Block, size_t Size);
std::array<uint8_t, SensorParametersSize> EncodeSensorParameters(const TE2vSensorParameters& Parameters);
TE2vPlugEvent DecodePlugEvent(const uint8_t* Block, size_t Size);
// The zero-terminated names of a search answer: Count names of DeviceNameSize bytes (at most 19).
std::vector<std::string> DecodeDeviceNames(const uint8_t* Block, size_t Size, int32_t Count);
// A zero-terminated text of at most Size bytes.
std::string ZeroTerminated(const uint8_t* Bytes, size_t Size);

// ---- value texts; a value outside its list is "?%d?" ----
enum class TE2vValue { SensorType, IntegerMode, IntegrationTime, BinningMode, TriggerMode, TriggerLevel,
                       ChainOffsetSelection, ManualChainOffset, AutoRearm, Gain };
// The value kind of parameter Index (0 to 8).
TE2vValue ParameterKind(int Index);
std::string E2vValueText(TE2vValue Kind, int32_t Value);
// The texts of values 0, 1, ... of a kind with a list (the 16 levels for the trigger level); empty
// for the numeric kinds.
std::vector<std::string> E2vValueList(TE2vValue Kind);
inline constexpr std::array<int32_t, 16> TriggerLevels{0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 250, 300,
                                                        400, 550, 800};
// The choice list: item 0 "Default" for -1, then the list; the item a value shows, and back.
int ChoiceItemOf(TE2vValue Kind, int32_t Value);
int32_t ChoiceValueOf(TE2vValue Kind, int Item);

// ---- the sensor's calibration files ----
// The four serial bytes read as one hexadecimal number, the first byte the most significant.
uint64_t SerialNumberOf(const TE2vSensorInfo& Info);
// "%d_CAL.raw", "%.8x.ffc" (upper case), "XRAY_%.8x_calibration.raw", in search order.
std::array<std::string, 3> CalibrationFileNames(uint64_t SerialNumber);

// ---- the raw image ----
// Whether an image buffer of Bytes holds Width x Height 16-bit samples (both sizes positive).
bool RawImageFits(size_t Bytes, int32_t Width, int32_t Height);

// ---- overrides ----
inline constexpr int32_t MaxIntegrationTime = 29175;
inline constexpr int32_t MinManualChainOffset = -250;
inline constexpr int32_t MaxManualChainOffset = 249;
// The record to send: Base (read from the sensor) with the overrides laid over it. An override
// out of its range is corrected in Overrides and the sensor keeps its own value.
TE2vSensorParameters ApplyOverrides(const TE2vSensorParameters& Base, TE2vSensorParameters& Overrides);

}  // namespace orbenta::E2vIo
