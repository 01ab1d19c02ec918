/*
 * Checks made before a sensor is opened: which one to use, whether its configuration file passed,
 * and where its library may be loaded from. They keep no state and return a refusal as text, so a
 * caller tests Ok, or the message for being empty, before using the result.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSensorChoice.h"

#include <strings.h>

#include <filesystem>

#include "platform/rtl/Format.h"

namespace orbenta::VatechVadav {

TVadavSensorChoice ChooseVadavSensor(const std::vector<TVadavSensorInfo>& Sensors, const std::string& ConfiguredDll,
                                     const std::function<std::string(int32_t)>& StatusText)
{
    TVadavSensorChoice choice;
    // An empty ConfiguredDll ends the loop at once with index 0. With two sensors and a configured
    // name matching neither, index ends at 2, and the size test below gives the same error as for
    // an empty list.
    size_t index = 0;
    while (index < Sensors.size() && !ConfiguredDll.empty() &&
           strcasecmp(Sensors[index].DllName.c_str(), ConfiguredDll.c_str()) != 0)
        ++index;
    if (index >= Sensors.size()) {
        choice.Error = "No sensors connected";
        return choice;
    }
    if (const int32_t status = Sensors[index].Status; status < 0) {
        choice.Error = Format("Sensor not ready (status code is %d): %s", status, StatusText(status));
        return choice;
    }
    choice.Ok = true;
    choice.Index = index;
    return choice;
}

std::string VadavPrepareMessage(int32_t Result, const std::string& IniName)
{
    if (Result > 0) return {};
    return Format(Result == 0 ? "state of the configuration file is suspicious (%s)"
                              : "state of the configuration file is incorrect (%s)",
                  IniName);
}

TVadavInterfaceLibrary VadavInterfaceLibrary(const std::string& Reported, const std::string& SdkFolder)
{
    namespace fs = std::filesystem;
    TVadavInterfaceLibrary library;
    // Either separator counts: "sdk\a.dll" splits into folder "sdk" and name "a.dll".
    const size_t slash = Reported.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? Reported : Reported.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : Reported.substr(0, slash);
    // Compared as folders, so that "x/." and "x" are the same.
    const bool inSdkFolder = folder.empty() || (fs::path(folder) / "").lexically_normal() ==
                                                   (fs::path(SdkFolder) / "").lexically_normal();
    // A path ending in a separator leaves an empty name, and "." or ".." would name a folder
    // instead of a library file.
    if (name.empty() || name == "." || name == ".." || !inSdkFolder) {
        library.Error = Format("The sensor's library \"%s\" is not one of the installed libraries in %s", Reported,
                               SdkFolder);
        return library;
    }
    library.Ok = true;
    library.File = name;
    return library;
}

}  // namespace orbenta::VatechVadav
