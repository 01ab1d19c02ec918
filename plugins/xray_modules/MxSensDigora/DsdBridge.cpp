/*
 * Finds, loads and keeps the vendor bridge library. The folder set by SetDsdBridgeFolder, or else
 * the module's vendor folder, gives the file; the first DsdBridgeEngine call loads it and asks its
 * entry function for the engine. The outcome, good or bad, stays in one shared record that later
 * calls answer from.
 */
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
    std::string Problem;
    void* Handle = nullptr;
    // Owned by the bridge library and not deleted here; it must not be used after Handle is
    // closed.
    IDsdBridgeEngine* Engine = nullptr;
};
TLoadedBridge Bridge;

std::string& BridgeFolder()
{
    static std::string folder;
    return folder;
}

}  // namespace

void SetDsdBridgeFolder(const std::string& Folder) { BridgeFolder() = Folder; }

std::string DsdBridgeFolder()
{
    // An empty folder means the module's own, so setting an empty one restores the default.
    return BridgeFolder().empty() ? MxModuleBase::ModuleVendorFolder(DsdSdkName) : BridgeFolder();
}

std::string DsdBridgeFile()
{
    const std::filesystem::path file = std::filesystem::path(DsdBridgeFolder()) / DsdBridgeFileName;
    std::error_code error;
    // With the error code an unreadable path counts as no file instead of throwing.
    return std::filesystem::is_regular_file(file, error) ? file.string() : std::string();
}

IDsdBridgeEngine* DsdBridgeEngine()
{
    if (Bridge.Tried) return Bridge.Engine;
    // Set before the attempt so that a failure is remembered too: a folder named or a file
    // installed later is not tried again, and the problem is logged once.
    Bridge.Tried = true;
    const std::string file = DsdBridgeFile();
    if (file.empty()) {
        const std::string expected = (std::filesystem::path(DsdBridgeFolder()) / DsdBridgeFileName).string();
        Bridge.Problem = "The Digora scanner driver is not installed: its bridge library " + expected + " is missing.";
        LogDevice(Bridge.Problem, llInfo);
        return nullptr;
    }
    std::string error;
    void* handle = LoadPluginLibrary(file, error);
    if (handle == nullptr) {
        Bridge.Problem = "The Digora scanner driver's bridge library " + file + " cannot be loaded: " + error;
        LogDevice("Cannot load the DSD bridge: " + error, llInfo);
        return nullptr;
    }
    const auto entry = reinterpret_cast<TDsdBridgeEntry>(::dlsym(handle, DsdBridgeEntryName));
    IDsdBridgeEngine* engine = entry != nullptr ? entry() : nullptr;
    // A missing entry function and one that returns null are treated alike.
    if (engine == nullptr) {
        Bridge.Problem = std::string("The Digora scanner driver's bridge library ") + file + " has no " + DsdBridgeEntryName +
                         ".";
        LogDevice(std::string("The DSD bridge ") + file + " has no " + DsdBridgeEntryName, llInfo);
        ::dlclose(handle);
        return nullptr;
    }
    // Stored only on success, so the destructor closes just a bridge in use; the failed one was
    // closed above.
    Bridge.Handle = handle;
    Bridge.Engine = engine;
    return engine;
}

std::string DsdBridgeProblem() { return Bridge.Problem; }

}  // namespace orbenta::MxSensDigora
