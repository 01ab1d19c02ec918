// The Duerr configuration library (DdConfig): where the device software keeps its configuration
// files and folders. Loaded only from the installation's vendor folder
// lib/orbenta/vendor/ddconfig/, never from a search path; without it the registry is used.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/loader/VendorLibrary.h"

namespace orbenta::ObDrvAcqDuerr {

inline constexpr const char* DdConfigSdkName = "ddconfig";
inline constexpr const char* DdConfigLibraryName = "ddconfig.so";

class TDdConfig {
public:
    TDdConfig();

    // Whether the library file is installed.
    bool Installed() const { return library_.IsInstalled(); }
    // The configuration file of a device code; raises when the library cannot be had. Empty
    // when the library answers an error.
    std::string GetCfgPath(int32_t DeviceCode);
    // Directory Number (8 the job folder, 16 the program's folder); empty on an error answer.
    std::string GetDir(int32_t Number);

private:
    void Require();

    TVendorLibrary library_;
    int32_t (*getCfgPath_)(int32_t, char*, int32_t) = nullptr;
    int32_t (*getDir_)(int32_t, char*, int32_t) = nullptr;
};

// The library's device code of a device type: "VSCAN" 1, "VRAY" 3, "IMDA" 4, "VIDEO" 5, "VPANO" 6,
// anything else 0.
int32_t DdConfigDeviceCode(const std::string& DeviceType);

}  // namespace orbenta::ObDrvAcqDuerr
