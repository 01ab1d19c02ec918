// Which of the enumerated sensors the sensor object works with, whether the enumerator found its
// configuration good, and where its interface library is loaded from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"

namespace orbenta::VatechVadav {

struct TVadavSensorChoice {
    bool Ok = false;
    size_t Index = 0;
    std::string Error;
};
// The first sensor without a configured interface library, else the first whose library path is
// the configured one ignoring case. A sensor with a negative status is not ready; StatusText
// gives the enumerator's text of the code.
TVadavSensorChoice ChooseVadavSensor(const std::vector<TVadavSensorInfo>& Sensors, const std::string& ConfiguredDll,
                                     const std::function<std::string(int32_t)>& StatusText);

// The message of the enumerator's verdict on the sensor's configuration file; empty when good.
std::string VadavPrepareMessage(int32_t Result, const std::string& IniName);

// The sensor's interface library as the enumerator reports it, loaded only from the installed SDK
// folder: a bare name, or a path in that very folder. File is the name to load there (the
// vendor's name), Error what the user is told otherwise.
struct TVadavInterfaceLibrary {
    bool Ok = false;
    std::string File;
    std::string Error;
};
TVadavInterfaceLibrary VadavInterfaceLibrary(const std::string& Reported, const std::string& SdkFolder);

}  // namespace orbenta::VatechVadav
