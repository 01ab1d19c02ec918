// What the application core needs of the directory plug-in manager of the directory services: the
// plug-in chosen by number, loaded with its parameter text, reports the workstation's location.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class IDirectoryPlugins {
public:
    virtual ~IDirectoryPlugins() = default;
    // Raises with the cause when the plug-in cannot be loaded.
    virtual void LoadPlugin(int32_t Number, const std::string& Params) = 0;
    // Empty when the plug-in knows no location for this workstation.
    virtual std::string GetLocationId() = 0;
    virtual void UnloadPlugin() = 0;
};

}  // namespace orbenta
