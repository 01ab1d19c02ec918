// The name tables of the RSV HD sensor-box SDKs (error codes, module states, the drivers' states)
// and the two information records the SDK fills, decoded byte by byte from the packed
// little-endian blocks (nothing is read past a block), with the texts the information button shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orbenta::MxSensRsv {

inline constexpr size_t RsvHdBoxInfoSize = 8;
inline constexpr size_t RsvHdSensorInfoSize = 323;

inline constexpr int32_t RSVHD_ERROR_MODULE_NOTFOUND = -101;

// Module status codes (byte 0 of the status).
enum : int32_t {
    RSVHD_STAT_MODULE_STANDBY = 17,
    RSVHD_STAT_MODULE_TRIGGER_WAIT = 18,
    RSVHD_STAT_MODULE_TRIGGER_TIMEOUT = 19,
    RSVHD_STAT_MODULE_CAPTURING = 20,
    RSVHD_STAT_MODULE_IMAGE_READY = 21,
    RSVHD_STAT_MODULE_SENSOR_DISCONNECTED = 22,
    RSVHD_STAT_MODULE_IMAGE_DELETE_DEMAND = 23,
    RSVHD_STAT_MODULE_BACK_TO_STANDBY = 24,
    RSVHD_STAT_MODULE_IMAGE_DELETED = 25,
    RSVHD_STAT_MODULE_PRGM_FLASH = 27,
    RSVHD_STAT_MODULE_AUTOTESTING = 30,
    RSVHD_STAT_MODULE_AUTOTEST_DONE = 31,
    RSVHD_STAT_MODULE_NA = 255,
};

// "RSVHD_ERROR_..." of the wireless SDK; "Unknown RSVHD error '%d'" for others.
std::string RsvHdErrorText(int32_t Code);
// The same for the USB SDK, which also knows -201; "Unknown RSVUSB error '%d'" for others.
std::string RsvUsbErrorText(int32_t Code);
// "RSVHD_STAT_MODULE_..."; "Unknown RSVHD module state '%d'" for others.
std::string RsvHdModuleStatusText(int32_t Status);
// "RSVHD_LIBUNLOADED" ...; "Unknown RSV-HD driver state '%d'" for others.
std::string RsvHdDriverStateText(int32_t State);
// "RSVHDACQ_STOPPED" ...; "Unknown RSVHD Acquire State '%d'" for others.
std::string RsvHdAcquireStateText(int32_t State);
// "ruUnloaded" ...; the decimal number for others.
std::string RsvUsbStateText(int32_t State);

struct TRsvHdBoxInfo {
    uint16_t Revision = 0;
    std::array<uint8_t, 6> Serial{};
};

struct TRsvHdSensorInfo {
    std::array<uint8_t, 5> Serial{};
    int32_t SensorSize = 0;
    uint8_t SensorType = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ImageSize = 0;
    int32_t ExposureCount = 0;
    std::string Reseller;  // the 128-character field up to its first zero, trimmed
    std::string EndUser;
    int32_t StartupDate = 0;
    int32_t PreparationDate = 0;
    uint8_t CalibrationTriggerHamamatsu = 0;
};

// Size is what the caller holds; a shorter block decodes as zeros.
TRsvHdBoxInfo DecodeBoxInfo(const uint8_t* Block, size_t Size);
TRsvHdSensorInfo DecodeSensorInfo(const uint8_t* Block, size_t Size);

// "E2V", "Hamamatsu", "E2VFF", else "unknown sensor type: %d".
std::string RsvHdSensorTypeText(int32_t Type);
// "(N/A)", "E2V T1", "E2V T2", "Hamamatsu T1", "Hamamatsu T2", else "unknown sensor size: %d".
std::string RsvHdSensorSizeText(int32_t Size);

// "Revision = 0321" CRLF "Serial = 01-02-..." (no CRLF after the serial).
std::string BoxInfoText(const TRsvHdBoxInfo& Info);
// The twelve lines of the sensor record, each followed by CRLF.
std::string SensorInfoText(const TRsvHdSensorInfo& Info);

}  // namespace orbenta::MxSensRsv
