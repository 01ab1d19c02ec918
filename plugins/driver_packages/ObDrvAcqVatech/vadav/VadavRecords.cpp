/*
 * Translates the library's raw sensor and callback records to and from plain structs, one byte
 * offset at a time, so no packed struct has to match the library's. Sensor offsets come from one
 * function and callback offsets from another, and decoder and encoder share them, so a layout
 * change made there reaches both directions. The ANSI or wide form is passed into each call and
 * nothing is kept between calls. Encoders start from a zeroed buffer, which the text writer relies
 * on.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"

namespace orbenta::VatechVadav {
namespace {

// Bytes 12 to 27, between the model tag and the serial ID, are neither decoded nor set; an encoded
// record carries zeros there.
constexpr size_t kPid = 0, kStatus = 4, kModelTag = 8, kSerialId = 28;
constexpr size_t kSerialChars = 32, kTitleChars = 32, kIniChars = 192, kDllChars = 192, kCalibrationChars = 256;
constexpr size_t kMessageChars = 256;

// Chars counts text units, not bytes: 32 of them take 32 bytes in the ANSI form and 64 in the wide
// one.
struct TTextField {
    size_t Offset;
    size_t Chars;
};

// The text fields of the sensor record in their order; each follows the one before.
struct TSensorTextFields {
    TTextField SerialId, ModelTitle, IniName, DllName, CalibrationFolder;
};

// Only the text fields scale with the form; the numbers before them stay put. ANSI offsets come
// out as 28, 60, 92, 284 and 476, ending at 732; wide ones as 28, 92, 156, 540 and 924, ending at
// 1436.
TSensorTextFields SensorTextFields(bool Wide)
{
    const size_t unit = Wide ? 2 : 1;
    TSensorTextFields fields{};
    fields.SerialId = {kSerialId, kSerialChars};
    fields.ModelTitle = {fields.SerialId.Offset + kSerialChars * unit, kTitleChars};
    fields.IniName = {fields.ModelTitle.Offset + kTitleChars * unit, kIniChars};
    fields.DllName = {fields.IniName.Offset + kIniChars * unit, kDllChars};
    fields.CalibrationFolder = {fields.DllName.Offset + kDllChars * unit, kCalibrationChars};
    return fields;
}

// Builds the value from single bytes, lowest first, so At needs no alignment.
int32_t ReadInt32(const uint8_t* At)
{
    const uint32_t value = uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24;
    return static_cast<int32_t>(value);
}

void WriteInt32(uint8_t* At, int32_t Value)
{
    const auto value = static_cast<uint32_t>(Value);
    for (int i = 0; i < 4; ++i) At[i] = uint8_t(value >> (8 * i));
}

// Takes as many bytes as a pointer has in this build; in a 32-bit build the upper half of the
// result stays zero.
uint64_t ReadPointer(const uint8_t* At)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(void*); ++i) value |= uint64_t(At[i]) << (8 * i);
    return value;
}

void WritePointer(uint8_t* At, uint64_t Value)
{
    for (size_t i = 0; i < sizeof(void*); ++i) At[i] = uint8_t(Value >> (8 * i));
}

// The text of a field up to its first zero unit or its end.
std::string ReadText(const uint8_t* Record, TTextField Field, bool Wide)
{
    const uint8_t* at = Record + Field.Offset;
    if (!Wide) {
        const char* text = reinterpret_cast<const char*>(at);
        // The bound matters when a text fills its field: no zero follows it, and an open-ended
        // search would run into the next field.
        return AnsiToUtf8(std::string_view(text, strnlen(text, Field.Chars)));
    }
    std::u16string text;
    for (size_t i = 0; i < Field.Chars; ++i) {
        const char16_t unit = char16_t(at[2 * i] | at[2 * i + 1] << 8);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf16ToUtf8(text);
}

// Writes no terminator: it stops one unit short of the field and counts on the buffer being zeroed
// already. The limit applies after conversion, so a 40-letter serial ID keeps its first 31
// letters.
void WriteText(uint8_t* Record, TTextField Field, bool Wide, const std::string& Text)
{
    uint8_t* at = Record + Field.Offset;
    if (!Wide) {
        const std::string text = Utf8ToAnsi(Text);
        std::memcpy(at, text.data(), std::min(text.size(), Field.Chars - 1));
        return;
    }
    const std::u16string text = Utf8ToUtf16(Text);
    const size_t units = std::min(text.size(), Field.Chars - 1);
    for (size_t i = 0; i < units; ++i) {
        at[2 * i] = uint8_t(text[i]);
        at[2 * i + 1] = uint8_t(text[i] >> 8);
    }
}

}  // namespace

// Takes no length, so Record must reach to the end of the calibration folder field.
TVadavSensorInfo DecodeVadavSensorRecord(const uint8_t* Record, bool Wide)
{
    const TSensorTextFields fields = SensorTextFields(Wide);
    TVadavSensorInfo sensor;
    sensor.PID = ReadInt32(Record + kPid);
    sensor.Status = ReadInt32(Record + kStatus);
    sensor.ModelTag = ReadInt32(Record + kModelTag);
    sensor.SerialId = ReadText(Record, fields.SerialId, Wide);
    sensor.ModelTitle = ReadText(Record, fields.ModelTitle, Wide);
    sensor.IniName = ReadText(Record, fields.IniName, Wide);
    sensor.DllName = ReadText(Record, fields.DllName, Wide);
    sensor.CalibrationFolder = ReadText(Record, fields.CalibrationFolder, Wide);
    return sensor;
}

std::vector<uint8_t> EncodeVadavSensorRecord(const TVadavSensorInfo& Sensor, bool Wide)
{
    const TSensorTextFields fields = SensorTextFields(Wide);
    std::vector<uint8_t> record(VadavSensorRecordSize(Wide), 0);
    WriteInt32(record.data() + kPid, Sensor.PID);
    WriteInt32(record.data() + kStatus, Sensor.Status);
    WriteInt32(record.data() + kModelTag, Sensor.ModelTag);
    WriteText(record.data(), fields.SerialId, Wide, Sensor.SerialId);
    WriteText(record.data(), fields.ModelTitle, Wide, Sensor.ModelTitle);
    WriteText(record.data(), fields.IniName, Wide, Sensor.IniName);
    WriteText(record.data(), fields.DllName, Wide, Sensor.DllName);
    WriteText(record.data(), fields.CalibrationFolder, Wide, Sensor.CalibrationFolder);
    return record;
}

std::vector<TVadavSensorInfo> DecodeVadavSensorRecords(const uint8_t* Records, size_t Size, int32_t Count,
                                                       bool Wide)
{
    std::vector<TVadavSensorInfo> sensors;
    // Must come before the cast below, where -1 would turn into a huge unsigned count.
    if (Count <= 0) return sensors;
    const size_t recordSize = VadavSensorRecordSize(Wide);
    // The reported count is held to what the buffer really contains: with Count 5 and room for two
    // and a half records, at most 2 are read and the partial one is dropped.
    const size_t count = std::min({size_t(Count), size_t(VadavMaxSensors), Size / recordSize});
    for (size_t i = 0; i < count; ++i) sensors.push_back(DecodeVadavSensorRecord(Records + i * recordSize, Wide));
    return sensors;
}

std::string VadavSensorStatusText(int32_t Status)
{
    switch (Status) {
    case -1: return "driver isn't installed";
    case -2: return "simultaneous connection (it might be not an error at all)";
    case -3: return "no one detector is connected";
    case -4: return "unsupported PID";
    case -5: return "device is busy by another application";
    case -6: return "detector is not connected (while board is connected to PC)";
    case -7: return "wrong format of serial ID";
    case -8: return "wrong value of model's tag";
    case -20: return "'DeviceInterfaceDetail' fault";
    case -21: return "substring PID is abcent";
    case -22: return "'DeviceIoControl' fault";
    case -23: return "can't read serial ID from connected detector";
    // Zero and positive states give an empty text; an unlisted negative such as -9 gives
    // "Errorcode -9".
    default: return Status < 0 ? Format("Errorcode %d", Status) : std::string();
    }
}

// The message holds 256 units, so each offset behind it is 256 bytes higher in the wide form, as
// with 288 and 544.
TVadavCallbackLayout VadavCallbackLayout(TVadavCallbackKind Kind, bool Wide)
{
    TVadavCallbackLayout layout;
    switch (Kind) {
    case TVadavCallbackKind::Acquisition:
        layout = Wide ? TVadavCallbackLayout{16, 544, 548, 552} : TVadavCallbackLayout{16, 288, 292, 296};
        break;
    case TVadavCallbackKind::Calibration:
        layout = Wide ? TVadavCallbackLayout{12, 540, 552, 556} : TVadavCallbackLayout{12, 284, 296, 300};
        break;
    case TVadavCallbackKind::Processing:
        layout = Wide ? TVadavCallbackLayout{12, 532, 544, 548} : TVadavCallbackLayout{12, 276, 288, 292};
        break;
    }
    // The user pointer closes the record, so the size follows the build: with the pointer at 296
    // it is 300 bytes in 32-bit and 304 in 64-bit.
    layout.Size = layout.UserParam + sizeof(void*);
    return layout;
}

TVadavCallbackRecord DecodeVadavCallbackRecord(const uint8_t* Record, TVadavCallbackKind Kind, bool Wide)
{
    const TVadavCallbackLayout layout = VadavCallbackLayout(Kind, Wide);
    TVadavCallbackRecord callback;
    // Event kind and code sit at 4 and 8 in every kind and form, so they need no layout entry.
    callback.EventKind = ReadInt32(Record + 4);
    callback.EventCode = ReadInt32(Record + 8);
    callback.Message = ReadText(Record, {layout.Message, kMessageChars}, Wide);
    callback.Count = ReadInt32(Record + layout.Count);
    callback.Continue = ReadInt32(Record + layout.Continue);
    callback.UserParam = uintptr_t(ReadPointer(Record + layout.UserParam));
    return callback;
}

// Changes four bytes of the caller's record in place. Kind and Wide must match that record: the
// ANSI acquisition offset, 292, is where an ANSI processing record keeps its user pointer.
void ClearVadavCallbackContinue(uint8_t* Record, TVadavCallbackKind Kind, bool Wide)
{
    WriteInt32(Record + VadavCallbackLayout(Kind, Wide).Continue, 0);
}

std::vector<uint8_t> EncodeVadavCallbackRecord(const TVadavCallbackRecord& Callback, TVadavCallbackKind Kind,
                                               bool Wide)
{
    const TVadavCallbackLayout layout = VadavCallbackLayout(Kind, Wide);
    std::vector<uint8_t> record(layout.Size, 0);
    WriteInt32(record.data() + 4, Callback.EventKind);
    WriteInt32(record.data() + 8, Callback.EventCode);
    WriteText(record.data(), {layout.Message, kMessageChars}, Wide, Callback.Message);
    WriteInt32(record.data() + layout.Count, Callback.Count);
    WriteInt32(record.data() + layout.Continue, Callback.Continue);
    WritePointer(record.data() + layout.UserParam, Callback.UserParam);
    return record;
}

}  // namespace orbenta::VatechVadav
