// The records the VADAV sensor libraries hand over, read byte by byte: the sensor record of the
// enumerator (an ANSI and a wide layout) and the record the acquisition, calibration and
// processing callbacks receive. Texts are read up to their field size, with or without a
// terminator; counts are bounded by the bytes really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbenta::VatechVadav {

inline constexpr size_t VadavSensorRecordSizeAnsi = 732;
inline constexpr size_t VadavSensorRecordSizeWide = 1436;
// The enumerator is never asked for more sensors than this.
inline constexpr int32_t VadavMaxSensors = 10;

constexpr size_t VadavSensorRecordSize(bool Wide)
{
    return Wide ? VadavSensorRecordSizeWide : VadavSensorRecordSizeAnsi;
}

// One connected sensor as the enumerator reports it; texts in UTF-8.
struct TVadavSensorInfo {
    int32_t PID = 0;
    int32_t Status = 0;  // negative: the enumerator's error code
    int32_t ModelTag = 0;
    std::string SerialId;
    std::string ModelTitle;
    std::string IniName;
    std::string DllName;  // the interface library, full path
    std::string CalibrationFolder;
    bool operator==(const TVadavSensorInfo&) const = default;
};

// The sensor of a record of VadavSensorRecordSize(Wide) bytes.
TVadavSensorInfo DecodeVadavSensorRecord(const uint8_t* Record, bool Wide);
// The record of Sensor; texts longer than their field are cut, one unit kept for the terminator.
std::vector<uint8_t> EncodeVadavSensorRecord(const TVadavSensorInfo& Sensor, bool Wide);
// The first Count sensors of an array of Size bytes: at most VadavMaxSensors and no more than
// whole records in it; a negative count gives none.
std::vector<TVadavSensorInfo> DecodeVadavSensorRecords(const uint8_t* Records, size_t Size, int32_t Count,
                                                       bool Wide);

// The sensor status text of a negative status code; empty for 0 and above.
std::string VadavSensorStatusText(int32_t Status);

// ---- callbacks ----

enum class TVadavCallbackKind { Acquisition, Calibration, Processing };

inline constexpr int32_t VadavEventInformation = 0;
inline constexpr int32_t VadavEventCompletion = 1;
inline constexpr int32_t VadavEventErrorFirst = 2;
inline constexpr int32_t VadavEventErrorLast = 4;
inline constexpr int32_t VadavEventCodeData = 21;
inline constexpr int32_t VadavEventCodeExposureProgress = 22;

struct TVadavCallbackRecord {
    int32_t EventKind = 0;
    int32_t EventCode = 0;
    std::string Message;  // UTF-8
    int32_t Count = 0;
    int32_t Continue = 0;
    uintptr_t UserParam = 0;  // only ever compared with live objects, never followed
};

// Where the record's fields lie for a callback of Kind in the ANSI or wide form.
struct TVadavCallbackLayout {
    size_t Message = 0;
    size_t Count = 0;
    size_t Continue = 0;
    size_t UserParam = 0;
    size_t Size = 0;  // the bytes the record holds up to the end of the user parameter
};
TVadavCallbackLayout VadavCallbackLayout(TVadavCallbackKind Kind, bool Wide);

// The record of VadavCallbackLayout(Kind, Wide).Size bytes.
TVadavCallbackRecord DecodeVadavCallbackRecord(const uint8_t* Record, TVadavCallbackKind Kind, bool Wide);
// Asks the library to stop: the record's continue word becomes 0.
void ClearVadavCallbackContinue(uint8_t* Record, TVadavCallbackKind Kind, bool Wide);
// The record of Callback in the library's layout (for the stand-in libraries and the tests).
std::vector<uint8_t> EncodeVadavCallbackRecord(const TVadavCallbackRecord& Callback, TVadavCallbackKind Kind,
                                               bool Wide);

}  // namespace orbenta::VatechVadav
