/*
 * Turns the numbers the DSD control and its drivers deal in into readable text and fixed facts
 * about each device. Device types and states index plain name tables, models are searched for by
 * their type, and status codes and image formats are mapped by range or by case. An unknown value
 * gives a null pointer, 0 or its own number as text. The functions share constant tables only, so
 * they can be called in any order. The address check stands apart and judges the spelling alone,
 * without looking the name up.
 */
#include "plugins/xray_modules/MxSensDigora/DsdModels.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>

#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"

namespace orbenta::MxSensDigora {
namespace {

// Indexed by device type, in step with kDeviceCodes: a new type needs its entry at the same place
// in both.
constexpr std::array<const char*, 18> kTypeNames = {
    "FMX",      "PCT",     "Excel-D",   "Optime",         "Express",  "PSPIX",
    "Cranex-D", "Cranex-Novus", "OP30", "ScanoraD",       "Sopix",    "Toto",
    "Scan eXam", "Pan eXam", "Cranex-Novus E", "Snapshot", "Scan eXam One", "Express Origo"};
// Several types share code 4 (entries 3, 4, 5, 12, 16 and 17); their rows in kModels differ in the
// open parameter.
constexpr std::array<int32_t, 18> kDeviceCodes = {1, 2, 3, 4, 4, 4, 5, 7, 9, 34, 6, 8, 4, 9, 11, 8, 4, 4};

constexpr uint16_t V303 = 0x0303;
// The rows do not follow the numbering of the types, so a row is found by its first field and
// never by its position.
constexpr std::array<TDsdModel, 16> kModels = {{
    {dsdFmx, 0x0204, 70, 8, 2, 0, "", false},
    {dsdOptime, V303, 64, 12, 1, 1, "", true},
    {dsdExpress, V303, 64, 12, 1, 2, "", true},
    {dsdPspix, V303, 64, 12, 1, 4, "", true},
    {dsdScanExam, V303, 64, 12, 1, 32, "", true},
    {dsdScanExamOne, 0, 64, 12, 1, 160, "", true},
    {dsdExpressOrigo, V303, 64, 12, 1, 130, "", true},
    {dsdExcelD, 0, 96, 8, 2, 0, "", false},
    {dsdPct, 0x0155, 150, 8, 2, 0, "", true},
    {dsdCranexNovus, 0, 96, 12, 1, 0, "CTTRaw.d32", true},
    {dsdCranexD, 0, 90, 12, 1, 0, "", false},
    {dsdOp30, 0, 96, 12, 1, 0, "Op30Raw.D32", true},
    {dsdToto, V303, 64, 12, 1, 0, "", false},
    {dsdSnapshot, V303, 64, 12, 1, 1, "", false},
    {dsdPanExam, 0, 96, 12, 1, 32, "Op30Raw.D32", true},
    {dsdCranexNovusE, 0, 0, 12, 1, 0, "", true},
}};

constexpr std::array<const char*, 21> kStatusNames = {
    "SoS_OK",           "SoS_BADPARM",      "SoS_SYSTEMERROR",   "SoS_ALREADYOPENED", "SoS_INVALIDPATH",
    "SoS_NOTOPEN",      "SoS_INIT",         "SoS_DISCONNECTED",  "SoS_CONNECTED",     "SoS_SETUP",
    "SoS_IMAGEREADOUT", "SoS_PLATEINSERTED", "SoS_SCANNERERROR", "SoS_CANCELLED",     "SoS_NOTSUPPORTED",
    "SoS_IODRIVERERROR", "SoS_DFWNOLICENSE", "SoS_IMAGEPENDING", "SoS_PLATEEJECT",    "SoS_NOIPADDRESS"};

constexpr std::array<const char*, 18> kStateNames = {
    "dsdUnloaded",   "dsdLoaded",     "dsdLocking",       "dsdLocked",         "dsdOpened",      "dsdInitializing",
    "dsdConnected",  "dsdDisconnected", "dsdInSetup",     "dsdScanning",       "dsdGettingImage", "dsdStitching",
    "dsdError",      "dsdRemovePlate", "dsdPlateDetected", "dsdClosing",       "dsdReopening",   "dsdTimeOut"};

}  // namespace

const TDsdModel* DsdModelOf(uint8_t DeviceType)
{
    for (const TDsdModel& model : kModels)
        if (model.DeviceType == DeviceType) return &model;
    return nullptr;
}

std::string DsdDeviceTypeName(uint8_t DeviceType)
{
    if (DeviceType < kTypeNames.size()) return kTypeNames[DeviceType];
    return "?{" + std::to_string(DeviceType) + "}";
}

int32_t DsdDeviceCode(uint8_t DeviceType) { return DeviceType < kDeviceCodes.size() ? kDeviceCodes[DeviceType] : 0; }

std::string DsdStatusCodeName(int32_t Code)
{
    // Codes count from 1 and the table from 0: code 12 reads entry 11, "SoS_PLATEINSERTED". 0 and
    // negative codes fail the test and come back as digits.
    if (Code >= 1 && Code <= 20) return kStatusNames[static_cast<size_t>(Code - 1)];
    if (Code == 30) return "SoS_SCAN_STARTED";
    return std::to_string(Code);
}

std::string DsdStateName(uint8_t State)
{
    return State < kStateNames.size() ? kStateNames[State] : std::to_string(State);
}

std::string DsdImageFormatName(int32_t Format)
{
    switch (Format) {
    case DsdFormatRaw: return "SO_IMAGE_RAW";
    case DsdFormatBitmap: return "SO_IMAGE_DIB";
    case DsdFormatDicom: return "SO_IMAGE_DCM";
    default: return std::to_string(Format);
    }
}

std::string DsdVersionText(uint16_t Version)
{
    // The longest text, "255.255", takes 7 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", Version >> 8, Version & 0xFF);
    return text;
}

bool IsDsdNetworkDevice(uint8_t DeviceType)
{
    switch (DeviceType) {
    case dsdOptime:
    case dsdExpress:
    case dsdPspix:
    case dsdScanExam:
    case dsdScanExamOne:
    case dsdExpressOrigo: return true;
    default: return false;
    }
}

bool IsValidDsdIpAddress(const std::string& Address)
{
    if (Address.empty() || Address.size() > 253) return false;
    in_addr ipv4{};
    // Only the dotted form of four numbers passes here; an IPv6 address falls through and fails on
    // its colons below.
    if (::inet_pton(AF_INET, Address.c_str(), &ipv4) == 1) return true;
    if (Address.front() == '.' || Address.front() == '-' || Address.find("..") != std::string::npos) return false;
    // The ranges are spelled out so that the result does not depend on the locale and bytes of
    // non-ASCII letters are refused.
    for (const char c : Address)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

}  // namespace orbenta::MxSensDigora
