/*
 * Converts between the SDK's byte blocks and the record types, and between parameter values, their
 * texts and the items of a choice list. Decoding goes through bounded helpers, so a short block
 * yields zeros for what it lacks. The nine sensor parameters are addressed by an index from 0 to
 * 8, and that one order is shared by the block layout, TE2vSensorParameters::Value, ParameterKind
 * and ApplyOverrides; a change to one must be made in all. A parameter value of -1 means that
 * nothing is chosen, which the choice list shows as item 0 and ApplyOverrides skips.
 */
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

#include <algorithm>
#include <cstdio>

namespace orbenta::E2vIo {
namespace {

uint8_t ByteAt(const uint8_t* Block, size_t Size, size_t At) { return At < Size ? Block[At] : 0; }

uint16_t Le16(const uint8_t* Block, size_t Size, size_t At)
{
    return static_cast<uint16_t>(ByteAt(Block, Size, At) | ByteAt(Block, Size, At + 1) << 8);
}

// Assembled unsigned, so a high top byte never shifts into a sign bit. The bytes FE FF FF FF give
// 0xFFFFFFFE and thus -2.
int32_t Le32(const uint8_t* Block, size_t Size, size_t At)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(ByteAt(Block, Size, At + i)) << (8 * i);
    return static_cast<int32_t>(value);
}

// Writes four bytes without a bounds check; the caller provides the room.
void PutLe32(uint8_t* Block, int32_t Value)
{
    const auto value = static_cast<uint32_t>(Value);
    for (size_t i = 0; i < 4; ++i) Block[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Format must contain exactly one conversion for an int. The formats used here need at most 14
// characters, even for the lowest value.
std::string Printf(const char* Format, int32_t Value)
{
    char text[32];
    std::snprintf(text, sizeof text, Format, Value);
    return text;
}

std::string FromList(const std::vector<std::string>& List, int32_t Value)
{
    if (Value >= 0 && static_cast<size_t>(Value) < List.size()) return List[static_cast<size_t>(Value)];
    return Printf("?%d?", Value);
}

}  // namespace

// Without a zero byte the whole Size is taken, so a field filled to its last byte loses nothing
// and the search never leaves the field.
std::string ZeroTerminated(const uint8_t* Bytes, size_t Size)
{
    const auto* end = std::find(Bytes, Bytes + Size, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(Bytes), static_cast<size_t>(end - Bytes));
}

// Takes exactly Count characters, with no stop at a zero byte. The range is not checked, so At +
// Count must stay within the 92 bytes of the record; the last field, 60 + 32, ends exactly there.
std::string TE2vSensorInfo::Chars(size_t At, size_t Count) const
{
    return std::string(reinterpret_cast<const char*>(Bytes.data() + At), Count);
}

std::string TE2vSensorInfo::Hex(size_t At, size_t Count) const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = At; i < At + Count; ++i) {
        text += digits[Bytes[i] >> 4];
        text += digits[Bytes[i] & 15];
    }
    return text;
}

// An index outside the range is clamped: -3 reaches IntegerMode and 12 reaches Gain.
int32_t& TE2vSensorParameters::Value(int Index)
{
    int32_t* values[SensorParameterCount] = {&IntegerMode,         &IntegrationTime,   &BinningMode,
                                             &TriggerMode,         &TriggerLevel,      &ChainOffsetSelection,
                                             &ManualChainOffset,   &AutoRearm,         &Gain};
    return *values[std::clamp(Index, 0, SensorParameterCount - 1)];
}

TE2vDeviceInfo DecodeDeviceInfo(const uint8_t* Block, size_t Size)
{
    TE2vDeviceInfo info;
    // Copying into a zeroed block of full size first lets the fixed offsets below be read without
    // checks, however short the SDK's block is.
    std::array<uint8_t, DeviceInfoSize> bytes{};
    std::copy_n(Block, std::min(Size, bytes.size()), bytes.begin());
    info.DeviceName = ZeroTerminated(bytes.data(), 260);
    info.ModelName = ZeroTerminated(bytes.data() + 260, 32);
    info.LinkSpeed = bytes[292];
    info.InUse = bytes[293];
    // The bytes 294 and 295 belong to no decoded field; the sensor type fills the last four, 296
    // to 299.
    info.SensorType = Le32(bytes.data(), bytes.size(), 296);
    return info;
}

TE2vSensorInfo DecodeSensorInfo(const uint8_t* Block, size_t Size)
{
    TE2vSensorInfo info;
    std::copy_n(Block, std::min(Size, info.Bytes.size()), info.Bytes.begin());
    info.Width = Le16(info.Bytes.data(), info.Bytes.size(), 0);
    info.Height = Le16(info.Bytes.data(), info.Bytes.size(), 2);
    return info;
}

// Nine values of four bytes fill offsets 0 to 35, and the 32 reserved bytes follow from 36,
// together 68. Values missing from a short block become 0, not the -1 of a fresh record.
TE2vSensorParameters DecodeSensorParameters(const uint8_t* Block, size_t Size)
{
    TE2vSensorParameters parameters;
    for (int i = 0; i < SensorParameterCount; ++i) parameters.Value(i) = Le32(Block, Size, static_cast<size_t>(4 * i));
    for (size_t i = 0; i < parameters.Reserved.size(); ++i) parameters.Reserved[i] = ByteAt(Block, Size, 36 + i);
    return parameters;
}

// The inverse of DecodeSensorParameters: a full block that is decoded and encoded again comes out
// the same, reserved bytes included.
std::array<uint8_t, SensorParametersSize> EncodeSensorParameters(const TE2vSensorParameters& Parameters)
{
    std::array<uint8_t, SensorParametersSize> block{};
    for (int i = 0; i < SensorParameterCount; ++i) PutLe32(block.data() + 4 * i, Parameters.Value(i));
    std::copy(Parameters.Reserved.begin(), Parameters.Reserved.end(), block.begin() + 36);
    return block;
}

TE2vPlugEvent DecodePlugEvent(const uint8_t* Block, size_t Size)
{
    TE2vPlugEvent event;
    event.DeviceName = ZeroTerminated(Block, std::min(Size, DeviceNameSize));
    event.Event = Le32(Block, Size, DeviceNameSize);
    return event;
}

// Stops at the end of the block even when Count promises more. With 600 bytes and a Count of 5 the
// names start at 0, 260 and 520, the third has only 80 bytes, and 780 ends the loop. Empty names
// are kept, so positions match the slots of the answer.
std::vector<std::string> DecodeDeviceNames(const uint8_t* Block, size_t Size, int32_t Count)
{
    std::vector<std::string> names;
    const int32_t count = std::clamp(Count, 0, MaxSearchedDevices);
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i) * DeviceNameSize;
        if (at >= Size) break;
        names.push_back(ZeroTerminated(Block + at, std::min(DeviceNameSize, Size - at)));
    }
    return names;
}

TE2vValue ParameterKind(int Index)
{
    static constexpr TE2vValue kinds[SensorParameterCount] = {
        TE2vValue::IntegerMode,       TE2vValue::IntegrationTime, TE2vValue::BinningMode,
        TE2vValue::TriggerMode,       TE2vValue::TriggerLevel,    TE2vValue::ChainOffsetSelection,
        TE2vValue::ManualChainOffset, TE2vValue::AutoRearm,       TE2vValue::Gain};
    return kinds[std::clamp(Index, 0, SensorParameterCount - 1)];
}

// The position of a text is its value, except for the trigger level, where the texts are the
// levels themselves.
std::vector<std::string> E2vValueList(TE2vValue Kind)
{
    switch (Kind) {
    case TE2vValue::SensorType: return {"eDemoniac900", "eDemoniac750", "eDemoniac600"};
    case TE2vValue::IntegerMode:
        return {"TWI adjustment", "X detection duration", "Max between TWI and X detection"};
    case TE2vValue::BinningMode: return {"NoBinning", "Binning2x2"};
    case TE2vValue::TriggerMode: return {"XVIS_detection", "TWI_request_detection"};
    case TE2vValue::TriggerLevel: {
        std::vector<std::string> levels;
        for (const int32_t level : TriggerLevels) levels.push_back(std::to_string(level));
        return levels;
    }
    case TE2vValue::ChainOffsetSelection: return {"Computed_by_COC(0)", "Manual"};
    case TE2vValue::AutoRearm: return {"Disable", "Enable"};
    case TE2vValue::Gain: return {"1.0", "1.2", "1.5", "2.0", "4.0", "6.0"};
    case TE2vValue::IntegrationTime:
    case TE2vValue::ManualChainOffset: break;
    }
    return {};
}

// The trigger level is printed as it is, listed or not. Gain 3 gives "2.0", while 6 lies past the
// six gains and gives "?6?".
std::string E2vValueText(TE2vValue Kind, int32_t Value)
{
    switch (Kind) {
    case TE2vValue::IntegrationTime: return Printf("%d ms", Value);
    case TE2vValue::ManualChainOffset: return Printf("%d mV", Value);
    case TE2vValue::TriggerLevel: return Printf("%d", Value);
    default: return FromList(E2vValueList(Kind), Value);
    }
}

// Trigger level 250 is at position 11 of TriggerLevels and shows as item 12; gain 3 shows as item
// 4. Values without an entry, and every value of a numeric kind, show as item 0.
int ChoiceItemOf(TE2vValue Kind, int32_t Value)
{
    if (Kind == TE2vValue::TriggerLevel) {
        const auto* found = std::find(TriggerLevels.begin(), TriggerLevels.end(), Value);
        return found == TriggerLevels.end() ? 0 : static_cast<int>(found - TriggerLevels.begin()) + 1;
    }
    const size_t count = E2vValueList(Kind).size();
    return Value >= 0 && static_cast<size_t>(Value) < count ? Value + 1 : 0;
}

// Reverses ChoiceItemOf: item 12 gives trigger level 250 and item 4 gives gain 3. Item 0, a
// negative item or one past the list gives -1.
int32_t ChoiceValueOf(TE2vValue Kind, int Item)
{
    if (Kind == TE2vValue::TriggerLevel)
        return Item >= 1 && static_cast<size_t>(Item) <= TriggerLevels.size() ? TriggerLevels[static_cast<size_t>(Item - 1)]
                                                                               : -1;
    const size_t count = E2vValueList(Kind).size();
    return Item >= 1 && static_cast<size_t>(Item) <= count ? Item - 1 : -1;
}

bool RawImageFits(size_t Bytes, int32_t Width, int32_t Height)
{
    // Negative sizes must be refused before the casts, which would turn them into huge numbers.
    // The 64-bit product cannot overflow, even for the largest two positive sizes.
    if (Width <= 0 || Height <= 0) return false;
    return static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) * 2 <= Bytes;
}

// Serial bytes 12 34 AB CD give 0x1234ABCD, the same digits that SerialHex shows.
uint64_t SerialNumberOf(const TE2vSensorInfo& Info)
{
    uint64_t serial = 0;
    for (size_t i = 12; i < 16; ++i) serial = serial << 8 | Info.Bytes[i];
    return serial;
}

// Only the low 32 bits count, and the first name prints them as a signed number. Serial 0x80000001
// gives "-2147483647_CAL.raw", "80000001.ffc" and "XRAY_80000001_calibration.raw".
std::array<std::string, 3> CalibrationFileNames(uint64_t SerialNumber)
{
    const auto low = static_cast<uint32_t>(SerialNumber);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%.8X", low);
    return {std::to_string(static_cast<int32_t>(low)) + "_CAL.raw", std::string(hex) + ".ffc",
            "XRAY_" + std::string(hex) + "_calibration.raw"};
}

TE2vSensorParameters ApplyOverrides(const TE2vSensorParameters& Base, TE2vSensorParameters& Overrides)
{
    // Starting from a copy of Base keeps every value without an override, and the reserved bytes
    // come from Base as well; those in Overrides are ignored.
    TE2vSensorParameters sent = Base;
    for (int i = 0; i < SensorParameterCount; ++i) {
        // A reference, so that a correction below reaches the caller's Overrides.
        int32_t& override = Overrides.Value(i);
        if (override == -1) continue;
        if (i == 1) {  // integration time
            if (override < 0)
                sent.IntegrationTime = 0;
            else if (override > MaxIntegrationTime)
                override = MaxIntegrationTime;
            else
                sent.IntegrationTime = override;
        } else if (i == 6) {  // manual chain offset
            // An override of 300 becomes 249 in Overrides while this record keeps the offset of
            // Base; a second call with the same Overrides would then send 249.
            if (override < MinManualChainOffset)
                override = MinManualChainOffset;
            else if (override > MaxManualChainOffset)
                override = MaxManualChainOffset;
            else
                sent.ManualChainOffset = override;
        } else {
            // The remaining seven parameters have no range check here and go out as given.
            sent.Value(i) = override;
        }
    }
    return sent;
}

}  // namespace orbenta::E2vIo
