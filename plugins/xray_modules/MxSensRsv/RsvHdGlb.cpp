/*
 * Turns the numeric codes of the sensor-box SDKs into names and their raw information blocks into
 * records and display text. The text functions are pure lookups, with a formatted fallback that
 * keeps an unknown number visible. Decoding goes through Le, which checks each byte against the
 * block size, so short blocks give zeros instead of reads past the end. A caller passes the filled
 * block to DecodeBoxInfo or DecodeSensorInfo and the resulting record to BoxInfoText or
 * SensorInfoText.
 */
#include "plugins/xray_modules/MxSensRsv/RsvHdGlb.h"

#include <cstring>

#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::MxSensRsv {
namespace {

// Holds the codes both SDKs share. A null result means "not known here" and lets each caller add
// its own codes and its own fallback wording.
const char* CommonErrorName(int32_t Code)
{
    switch (Code) {
    case -101: return "RSVHD_ERROR_MODULE_NOTFOUND";
    case -102: return "RSVHD_ERROR_MODULE_NACK";
    case -103: return "RSVHD_ERROR_ACQ_TIMEOUT";
    case -104: return "RSVHD_ERROR_STAT_INVALID";
    case -105: return "RSVHD_ERROR_DATA_BADCRC";
    case -106: return "RSVHD_ERROR_DATA_INCOMPLETE";
    case -107: return "RSVHD_ERROR_IMAGE_INVALIDHDR";
    case -108: return "RSVHD_ERROR_IMAGE_TOOLARGE";
    case -109: return "RSVHD_ERROR_IMAGE_LOWQUALITY";
    case -200: return "RSVHD_ERROR_BOX_INVALID";
    default: return nullptr;
    }
}

// The little-endian value of Count bytes at At; zeros past the block.
uint32_t Le(const uint8_t* Block, size_t Size, size_t At, size_t Count)
{
    // Assembled byte by byte, so neither alignment nor the machine's byte order matters: the bytes
    // 21 03 (hex) give 0x0321. Count must not exceed 4, as a shift by 32 or more is undefined for
    // this type.
    uint32_t value = 0;
    for (size_t i = 0; i < Count; ++i)
        if (At + i < Size) value |= uint32_t{Block[At + i]} << (8 * i);
    return value;
}

// The same four bytes read as signed: FF FF FF FF gives -1.
int32_t Le32(const uint8_t* Block, size_t Size, size_t At) { return static_cast<int32_t>(Le(Block, Size, At, 4)); }

std::string Chars(const uint8_t* Block, size_t Size, size_t At, size_t Count)
{
    std::string text;
    // Ends at the first zero, after Count bytes or at the end of the block, whichever comes first,
    // so a field filled to its last byte needs no terminator.
    for (size_t i = 0; i < Count && At + i < Size && Block[At + i] != 0; ++i) text += static_cast<char>(Block[At + i]);
    return Trim(text);
}

std::string Hex2(uint8_t Byte) { return Format("%.2x", Byte); }

}  // namespace

std::string RsvHdErrorText(int32_t Code)
{
    if (const char* name = CommonErrorName(Code)) return name;
    return Format("Unknown RSVHD error '%d'", Code);
}

std::string RsvUsbErrorText(int32_t Code)
{
    if (const char* name = CommonErrorName(Code)) return name;
    // Checked only here: the wireless function reports -201 as an unknown RSVHD error.
    if (Code == -201) return "RSVHD_ERROR_NOT_INIT_DEVICE";
    return Format("Unknown RSVUSB error '%d'", Code);
}

std::string RsvHdModuleStatusText(int32_t Status)
{
    // The codes have gaps: 26, 28 and 29, for example, reach the default and are reported by
    // number.
    switch (Status) {
    case 17: return "RSVHD_STAT_MODULE_STANDBY";
    case 18: return "RSVHD_STAT_MODULE_TRIGGER_WAIT";
    case 19: return "RSVHD_STAT_MODULE_TRIGGER_TIMEOUT";
    case 20: return "RSVHD_STAT_MODULE_CAPTURING";
    case 21: return "RSVHD_STAT_MODULE_IMAGE_READY";
    case 22: return "RSVHD_STAT_MODULE_SENSOR_DISCONNECTED";
    case 23: return "RSVHD_STAT_MODULE_IMAGE_DELETE_DEMAND";
    case 24: return "RSVHD_STAT_MODULE_BACK_TO_STANDBY";
    case 25: return "RSVHD_STAT_MODULE_IMAGE_DELETED";
    case 27: return "RSVHD_STAT_MODULE_PRGM_FLASH";
    case 30: return "RSVHD_STAT_MODULE_AUTOTESTING";
    case 31: return "RSVHD_STAT_MODULE_AUTOTEST_DONE";
    case 255: return "RSVHD_STAT_MODULE_NA";
    default: return Format("Unknown RSVHD module state '%d'", Status);
    }
}

std::string RsvHdDriverStateText(int32_t State)
{
    // The state is the index, so the order of the names is the meaning of the numbers. A new name
    // also needs the upper bound in the check below raised, or it is never returned.
    static const char* names[] = {"RSVHD_LIBUNLOADED",    "RSVHD_LIBLOADED",      "RSVHD_OPENED",
                                  "RSVHD_ACQSTARTING",    "RSVHD_ACQSTARTED",     "RSVHD_CAPTURINGIMAGE",
                                  "RSVHD_IMAGEREADY",     "RSVHD_SENDINGIMAGE"};
    if (State >= 0 && State <= 7) return names[State];
    return Format("Unknown RSV-HD driver state '%d'", State);
}

std::string RsvHdAcquireStateText(int32_t State)
{
    static const char* names[] = {"RSVHDACQ_STOPPED", "RSVHDACQ_STARTING", "RSVHDACQ_STARTED", "RSVHDACQ_STOPPING"};
    if (State >= 0 && State <= 3) return names[State];
    return Format("Unknown RSVHD Acquire State '%d'", State);
}

std::string RsvUsbStateText(int32_t State)
{
    // Eighteen names for the states 0 to 17, in the order the USB driver compares its states: the
    // steps it takes itself come first, then the states reported by the module. Reordering the
    // states without this table would put wrong names in the log.
    static const char* names[] = {"ruUnloaded",
                                  "ruLoaded",
                                  "ruDeviceOpened",
                                  "ruAcqStarted",
                                  "ruWaitingForMessages",
                                  "ruModuleStandby",
                                  "ruModuleTriggerWait",
                                  "ruModuleTriggerTimeOut",
                                  "ruModuleCapturing",
                                  "ruModuleImageReady",
                                  "ruModuleSensorDisconnected",
                                  "ruModuleImageDeleteDemand",
                                  "ruModuleBackToStandBy",
                                  "ruModuleImageDeleted",
                                  "ruModulePrgmFlash",
                                  "ruModuleAutoTesting",
                                  "ruModuleAutoTestingDone",
                                  "ruModuleNa"};
    if (State >= 0 && State <= 17) return names[State];
    return std::to_string(State);
}

TRsvHdBoxInfo DecodeBoxInfo(const uint8_t* Block, size_t Size)
{
    TRsvHdBoxInfo info;
    // Two bytes of revision and six of serial fill exactly the 8 bytes of RsvHdBoxInfoSize.
    info.Revision = static_cast<uint16_t>(Le(Block, Size, 0, 2));
    for (size_t i = 0; i < info.Serial.size(); ++i) info.Serial[i] = static_cast<uint8_t>(Le(Block, Size, 2 + i, 1));
    return info;
}

TRsvHdSensorInfo DecodeSensorInfo(const uint8_t* Block, size_t Size)
{
    // The offsets follow a packed layout: five serial bytes put the size at 5, which is unaligned,
    // so a plain struct laid over the block would not match. Each offset is the previous one plus
    // its field's width, as in 26 + 128 = 154 and 154 + 128 = 282. Bytes 286 to 301 and 306 to 321
    // are not decoded. The last field sits at 322, which makes the record 323 bytes long, the
    // value of RsvHdSensorInfoSize.
    TRsvHdSensorInfo info;
    for (size_t i = 0; i < info.Serial.size(); ++i) info.Serial[i] = static_cast<uint8_t>(Le(Block, Size, i, 1));
    info.SensorSize = Le32(Block, Size, 5);
    info.SensorType = static_cast<uint8_t>(Le(Block, Size, 9, 1));
    info.Width = Le32(Block, Size, 10);
    info.Height = Le32(Block, Size, 14);
    info.ImageSize = Le32(Block, Size, 18);
    info.ExposureCount = Le32(Block, Size, 22);
    info.Reseller = Chars(Block, Size, 26, 128);
    info.EndUser = Chars(Block, Size, 154, 128);
    info.StartupDate = Le32(Block, Size, 282);
    info.PreparationDate = Le32(Block, Size, 302);
    info.CalibrationTriggerHamamatsu = static_cast<uint8_t>(Le(Block, Size, 322, 1));
    return info;
}

std::string RsvHdSensorTypeText(int32_t Type)
{
    // The record stores the type in one unsigned byte, so the highest type arrives as 255 and not
    // as -1.
    switch (Type) {
    case 0: return "E2V";
    case 1: return "Hamamatsu";
    case 255: return "E2VFF";
    default: return Format("unknown sensor type: %d", Type);
    }
}

std::string RsvHdSensorSizeText(int32_t Size)
{
    // The values are matched exactly; there are no ranges, so 913 is reported as an unknown size.
    switch (Size) {
    case 0: return "(N/A)";
    case 912: return "E2V T1";
    case 1250: return "E2V T2";
    case 1500: return "Hamamatsu T1";
    case 1700: return "Hamamatsu T2";
    default: return Format("unknown sensor size: %d", Size);
    }
}

std::string BoxInfoText(const TRsvHdBoxInfo& Info)
{
    std::string serial;
    // The dash is put before every byte but the first, which is recognised by the still empty
    // text: 01 02 03 becomes "01-02-03" with no dash at the end.
    for (const uint8_t byte : Info.Serial) serial += (serial.empty() ? "" : "-") + Hex2(byte);
    return Format("Revision = %.4x", Info.Revision) + "\r\n" + "Serial = " + serial;
}

std::string SensorInfoText(const TRsvHdSensorInfo& Info)
{
    std::string serial;
    for (const uint8_t byte : Info.Serial) serial += (serial.empty() ? "" : "-") + Hex2(byte);
    const std::string crlf = "\r\n";
    // Unknown types and sizes still give a line, through the fallbacks of their text functions.
    // The two dates are printed as the stored integers, without conversion to a calendar date.
    return "Serial = " + serial + crlf + "Type = " + RsvHdSensorTypeText(Info.SensorType) + crlf +
           "Size = " + RsvHdSensorSizeText(Info.SensorSize) + crlf + Format("Width = %d", Info.Width) + crlf +
           Format("Height = %d", Info.Height) + crlf + Format("Image size = %d", Info.ImageSize) + crlf +
           Format("Exposures = %d", Info.ExposureCount) + crlf + "Reseller = " + Info.Reseller + crlf +
           "End user = " + Info.EndUser + crlf + Format("Startup date = %d", Info.StartupDate) + crlf +
           Format("Preparation date = %d", Info.PreparationDate) + crlf +
           Format("Calibration trigger Hamamatsu = %d", Info.CalibrationTriggerHamamatsu) + crlf;
}

}  // namespace orbenta::MxSensRsv
