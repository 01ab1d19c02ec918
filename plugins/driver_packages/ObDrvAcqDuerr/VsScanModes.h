// The scan modes a VistaScan Easy device offers (from its mode-list file, or for a device type
// from the scanner's configuration, the network scanners' defaults or the sensor's two modes) and
// the devices registered in VistaScan Easy ("running.dat"), as the settings dialog lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta {
class TCustomIniFile;
}

namespace orbenta::ObDrvAcqDuerr {

// Image-type mask bits of a mode, and the dialog's occlusal bit.
inline constexpr int32_t ImageTypeIntra = 2;
inline constexpr int32_t ImageTypePano = 4;
inline constexpr int32_t ImageTypeCeph = 8;
inline constexpr int32_t ImageTypeOcclusal = 16;

struct TVsScanModeV4 {
    int32_t Number = 0;
    std::string Name;
    double Resolution = 0;
    std::string ImageTypes;

    // ImageTypeIntra for "intra", ImageTypePano for "pano", ImageTypeCeph for "ceph" in the image
    // types (any letter case, several may be set); 0 for none.
    int32_t ImageTypeMask() const;
};

class TVsScanModesV4 {
public:
    // "Choose configuration" (-1) and "Last used configuration" (-2), then every section of the
    // mode-list ini whose name is a number; a missing file gives only the two.
    void LoadFromModeList(const std::string& FileName);
    void LoadFromModeListIni(const TCustomIniFile& Ini);
    // The modes of a device type: "VSCAN" from the scanner's configuration ini (its parameter
    // sections, numbered from 0), "IMDA" from the network scanners' defaults, "VRAY" the sensor's
    // two; none for others. An ini name that is empty or names no file gives none.
    void LoadForDeviceType(const std::string& DeviceType, const std::string& ScannerIni, const std::string& NetDefIni);
    void LoadFromScannerIni(const TCustomIniFile& Ini);
    void LoadFromNetDef(const TCustomIniFile& Ini);

    // The modes offered for a modality mask (those sharing a bit with it, those without image
    // types, all for a mask of 0) and, in Selected, the index among them of Wanted, else of -2,
    // else of the default the mask names; -1 when none.
    std::vector<TVsScanModeV4> ForModality(int32_t Mask, int32_t Wanted, int32_t& Selected) const;

    std::vector<TVsScanModeV4> Items;
    bool Loaded = false;
};

struct TVsRegisteredDeviceV4 {
    bool Active = true;
    std::string DeviceUid;
    std::string Name;
    std::string Connection;
    std::string DeviceType;
    int32_t DeviceTypeId = 0;
    std::string ModeListFileName;
};

class TVsRegisteredDevicesV4 {
public:
    // "GeneralInfo"/"RegisteredDevices" (comma-separated identifiers) and each one's section.
    void LoadFromRunning(const TCustomIniFile& Running);
    void Add(const TVsRegisteredDeviceV4& Device);
    void Clear();
    // The index of the identifier (letter case aside); -1 when not listed.
    int32_t IndexOf(const std::string& DeviceUid) const;

    std::vector<TVsRegisteredDeviceV4> Items;
    bool Loaded = false;
};

}  // namespace orbenta::ObDrvAcqDuerr
