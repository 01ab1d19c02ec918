// One X-ray module library as the host loads it: full path only, then GetMxInterfaceVersion
// (15 or refused), the build tag, InitObDLL, and the CreateModule entry kept for later; ExitObDLL
// before it is unloaded. Every call into the library is wrapped: an exception thrown inside it
// becomes a message, never passes into the host. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/loader/PluginModule.h"

namespace orbenta {

class TMxLibrary {
public:
    TMxLibrary() = default;
    TMxLibrary(const TMxLibrary&) = delete;
    TMxLibrary& operator=(const TMxLibrary&) = delete;
    // Unload.
    ~TMxLibrary();

    // Loads and starts the library at Path (a full path) with AppHandle and Link. True when
    // modules can be created. On failure nothing stays loaded; each message is logged to the
    // device log and appended to ErrorText (a line break between messages), except a library
    // without GetMxInterfaceVersion, which is only logged. Version is what the library reported
    // (0 when it could not be asked).
    bool Load(const std::string& Path, TObHandle AppHandle, IConfigLink* Link, std::string& ErrorText, int32_t& Version);

    // A new module bound to Host (may be nullptr when only its description is read); nullptr with
    // the reason in Error when the library is not loaded or the module could not be made.
    IntfPtr<IXRayModule> CreateModule(IMxXRayModuleManager* Host, std::string& Error);

    // ExitObDLL (whatever it throws is ignored), then unloads. The caller has released every
    // module of the library first.
    void Unload();

    bool IsLoaded() const { return createModule_ != nullptr; }
    const std::string& Path() const { return module_.Path(); }

private:
    TObPluginModule module_;
    TCreateModule createModule_ = nullptr;
};

}  // namespace orbenta
