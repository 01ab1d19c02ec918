#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "foundation/util/LogCategories.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensDigora {
namespace {

// The loaded bridge: closed when this library is unloaded, after the function-local objects made
// later (the DSD drivers and their controls) are gone.
struct TLoadedBridge {
    ~TLoadedBridge()
    {
        if (Handle != nullptr) ::dlclose(Handle);
    }
    bool Tried = false;
    void* Handle = nullptr;
    IDsdBridgeEngine* Engine = nullptr;
};
TLoadedBridge Bridge;

}  // namespace

std::string DsdBridgeFile()
{
    const std::filesystem::path file = std::filesystem::path(MxModuleBase::ModuleVendorFolder()) / DsdBridgeFileName;
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) ? file.string() : std::string();
}

IDsdBridgeEngine* DsdBridgeEngine()
{
    if (Bridge.Tried) return Bridge.Engine;
    Bridge.Tried = true;
    const std::string file = DsdBridgeFile();
    if (file.empty()) return nullptr;
    std::string error;
    void* handle = LoadPluginLibrary(file, error);
    if (handle == nullptr) {
        LogDevice("Cannot load the DSD bridge: " + error, llInfo);
        return nullptr;
    }
    const auto entry = reinterpret_cast<TDsdBridgeEntry>(::dlsym(handle, DsdBridgeEntryName));
    IDsdBridgeEngine* engine = entry != nullptr ? entry() : nullptr;
    if (engine == nullptr) {
        LogDevice(std::string("The DSD bridge ") + file + " has no " + DsdBridgeEntryName, llInfo);
        ::dlclose(handle);
        return nullptr;
    }
    Bridge.Handle = handle;
    Bridge.Engine = engine;
    return engine;
}

}  // namespace orbenta::MxSensDigora
