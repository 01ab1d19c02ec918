// What the DSD engine knows of each device type: the names of types, statuses, states and image
// formats for logs and messages, the device code the control opens a type with, and the constants
// of the device models (minimum control version, default pixel size and image format, open
// parameter, calibration file, device locking).
#pragma once

#include <cstdint>
#include <string>

namespace orbenta::MxSensDigora {

struct TDsdModel {
    uint8_t DeviceType;
    uint16_t MinDsdVersion;   // major byte, minor byte; 0: any version
    double DefaultPixelSize;  // micrometres, used when the control gives none
    int32_t DefaultBits;
    int32_t DefaultFormat;
    int32_t OpenParameter;
    const char* CalibrationFileName;  // empty: none
    bool LockSupported;
};

// The model of a device type; nullptr for the types without one (ScanoraD, Sopix, unknown).
const TDsdModel* DsdModelOf(uint8_t DeviceType);

// "FMX", "PCT", ...; any other value as "?{<n>}".
std::string DsdDeviceTypeName(uint8_t DeviceType);
// The code OpenScanner takes for the type; 0 for an unknown type.
int32_t DsdDeviceCode(uint8_t DeviceType);
// "SoS_OK", ...; any other code as its number.
std::string DsdStatusCodeName(int32_t Code);
// "dsdUnloaded", ...; any other value as its number.
std::string DsdStateName(uint8_t State);
// "SO_IMAGE_RAW", "SO_IMAGE_DIB", "SO_IMAGE_DCM"; any other value as its number.
std::string DsdImageFormatName(int32_t Format);
// A version word as major byte, point, minor byte with two digits: 0x0204 is "2.04".
std::string DsdVersionText(uint16_t Version);

// The scanners reached through an IP address: Optime, Express, PSPIX, Scan eXam, Scan eXam One
// and Express Origo.
bool IsDsdNetworkDevice(uint8_t DeviceType);

// An IP address as a scanner's address may be written: an IPv4 address or a host name (letters,
// digits, '-' and '.'), at most 253 characters. The address also names the device's lock file,
// so nothing else is taken.
bool IsValidDsdIpAddress(const std::string& Address);

}  // namespace orbenta::MxSensDigora
