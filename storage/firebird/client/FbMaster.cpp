/*
 * Hands out the engine's root interface, either from the client library linked into the program or
 * from one loaded at run time by path. A loaded library's interface is cached under the path text,
 * so later calls with the same text get the same pointer. The lock folder is passed on through an
 * environment variable.
 */
#include "storage/firebird/client/FbMaster.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include <firebird/Interface.h>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/DynamicLibrary.h"
#include "storage/firebird/client/FbError.h"

namespace orbenta::fb {

Firebird::IMaster* Master() {
    static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IMaster* ClientMaster(const std::string& Library) {
    if (Library.empty()) return Master();
    const std::filesystem::path path(Library);
    if (!path.is_absolute())
        throw EFirebirdError("The Firebird client library must be named by its absolute path: " + Library, 0);
    // Loaded libraries stay: the attachments made through them live as long as their objects.
    static std::mutex lock;
    static std::map<std::string, Firebird::IMaster*> masters;
    // Held across the lookup, the load and the insert, so two threads asking for one path load it
    // once. A failure raises before the insert and leaves no entry, so the next call tries the
    // load again.
    std::lock_guard guard(lock);
    if (const auto it = masters.find(Library); it != masters.end()) return it->second;
    std::string error;
    void* handle = LoadProgramLibrary(path.filename().string(), path.parent_path().string(), error);
    if (handle == nullptr)
        throw EFirebirdError("The Firebird client library " + Library + " cannot be loaded: " + error, 0);
    using TGetMaster = Firebird::IMaster* (*)();
    const auto getMaster = reinterpret_cast<TGetMaster>(dlsym(handle, "fb_get_master_interface"));
    if (getMaster == nullptr)
        throw EFirebirdError("The library " + Library + " is no Firebird client library", 0);
    Firebird::IMaster* master = getMaster();
    masters.emplace(Library, master);
    return master;
}

void UsePrivateLockFolder()
{
    const char* configured = std::getenv("FIREBIRD_LOCK");
    // An empty FIREBIRD_LOCK counts as unset, so setenv below is told to overwrite.
    if (configured != nullptr && *configured != 0) return;
    try {
        const std::string folder = PrivateRuntimeFolder() + "/firebird";
        // A folder left by an earlier start gives EEXIST and is used again.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
        ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    } catch (const Exception&) {
        // The start reports the missing run-time folder itself.
    }
}

}  // namespace orbenta::fb
