// The boundary between the program and its directory plug-ins: shared libraries of a third party
// that tell the workstation's location (room) for the X-ray configuration.
//
// A plug-in is a file "Ad<name><number>.so" in the program's plug-in folder, <number> four digits
// (1000, 1001 or 1003). It is loaded with dlopen and exports, with C linkage:
//   int32_t ObAdPluginInterfaceVersion(void);  // must return ObAdPluginVersion
//   IAdPlugin* ObCreateAdPlugin(void);         // a new plug-in object, freed with Release()
// Program and plug-in are built with the same compiler and C++ library (texts are std::string in
// UTF-8). Every operation returns 0 on success and a negative code on failure.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

struct ISessionData;

inline constexpr int32_t ObAdPluginVersion = 1;

// What the program offers a plug-in.
class IAdPluginHost {
public:
    // The program's main window as an opaque handle, the owner of the plug-in's own windows.
    virtual void* GetAppHandle() = 0;
    virtual ISessionData* GetSessionData() = 0;
    virtual std::string GetLangText(int32_t Id) = 0;
    virtual std::string GetLangTextDots(int32_t Id) = 0;
    virtual std::string GetLangTextColon(int32_t Id) = 0;

protected:
    ~IAdPluginHost() = default;
};

class IAdPlugin {
public:
    // Lets the user configure the plug-in; the text is what Initialize gets next time.
    virtual int32_t Configure(void* OwnerWindow, std::string& Config) = 0;
    virtual int32_t Initialize(IAdPluginHost* Host, const std::string& Config) = 0;
    // One line per location: its ID, "=" and its description.
    virtual int32_t GetLocations(std::string& Locations) = 0;
    virtual int32_t GetLocationID(std::string& LocationID) = 0;
    virtual int32_t Finalize() = 0;
    virtual void Release() = 0;

protected:
    ~IAdPlugin() = default;
};

}  // namespace orbenta

extern "C" {
using TObAdPluginInterfaceVersion = int32_t (*)();
using TObCreateAdPlugin = orbenta::IAdPlugin* (*)();
}
