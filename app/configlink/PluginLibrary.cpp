/*
 * Opens a plug-in library, checks its entry points and interface version, and keeps the library
 * handle together with the object it created. Load drops the previous plug-in first and sets the
 * members after the last check has passed, so a failed Load leaves nothing loaded.
 */
#include "app/configlink/PluginLibrary.h"

#include <dlfcn.h>

#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

TObPluginLibrary::~TObPluginLibrary() { Unload(); }

void TObPluginLibrary::Unload()
{
    // The object must go before dlclose, because the code that releases it lies in the library.
    plugin_.reset();
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
    fileName_.clear();
}

bool TObPluginLibrary::Load(const std::string& FileName, const std::string& Folder, IConfigLink* Link,
                            std::string& Error)
{
    Unload();
    void* handle = LoadProgramLibrary(FileName, Folder, Error);
    if (!handle) {
        Error = FileName + ": " + Error;
        return false;
    }
    auto fail = [&](std::string Reason) {
        ::dlclose(handle);
        Error = std::move(Reason);
        return false;
    };
    auto version = reinterpret_cast<TObPluginInterfaceVersion>(::dlsym(handle, "ObPluginInterfaceVersion"));
    auto create = reinterpret_cast<TObCreatePlugin>(::dlsym(handle, "ObCreatePlugin"));
    if (!version || !create) return fail(Format("%s is no plug-in of this program", FileName));
    // The version is compared before create runs, so a library built for another interface does
    // not get the link.
    if (const int32_t found = version(); found != ObConfigLinkVersion)
        return fail(Format("%s was built for interface version %d; this program has version %d", FileName, found,
                           ObConfigLinkVersion));
    IInterface* plugin = create(Link);
    if (!plugin) return fail(Format("%s did not start", FileName));
    handle_ = handle;
    // Adopt takes over the reference that create returned, without adding another.
    plugin_ = IntfPtr<IInterface>::Adopt(plugin);
    fileName_ = FileName;
    return true;
}

}  // namespace orbenta
