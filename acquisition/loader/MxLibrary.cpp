#include "acquisition/loader/MxLibrary.h"

#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

void LogDevice(const std::string& Text) { CoreLogMessage(Text, lcDevice, llInfo); }

void Append(std::string& ErrorText, const std::string& Message)
{
    LogDevice(Message);
    if (!ErrorText.empty()) ErrorText += "\n";
    ErrorText += Message;
}

}  // namespace

TMxLibrary::~TMxLibrary() { Unload(); }

bool TMxLibrary::Load(const std::string& Path, TObHandle AppHandle, IConfigLink* Link, std::string& ErrorText,
                      int32_t& Version)
{
    Unload();
    LogDevice("Loading MX DLL: " + Path);
    Version = 0;
    std::string problem;
    if (!module_.Load(Path, problem)) {
        Append(ErrorText, Format("Unable to load DLL %s: %s", Path, problem));
        return false;
    }
    auto fail = [&](const std::string& Message) {
        if (!Message.empty()) Append(ErrorText, Message);
        module_.Unload();
        return false;
    };
    const auto getVersion = module_.Symbol<TGetMxInterfaceVersion>("GetMxInterfaceVersion");
    if (getVersion == nullptr) {
        LogDevice(Format("Mx DLL %s does not have 'GetMxIntfVersion' function", Path));
        return fail({});
    }
    try {
        Version = getVersion();
    } catch (...) {
        return fail(Format("Mx DLL %s: exception:\n\n%s", Path, ExceptionText(std::current_exception())));
    }
    if (Version != MxInterfaceVersion)
        return fail(Format("Mx DLL %s: Incorrect interface version %d (current version = %d)", Path, Version,
                           MxInterfaceVersion));
    // The same version number does not make the same headers: a module built against another
    // form of them would call into the host through a different layout.
    if (std::string tag; !module_.HasOwnBuildTag(tag))
        return fail(Format("Mx DLL %s was built against other module interfaces (build %s; this program %s)", Path,
                           tag, std::string(OB_PLUGIN_BUILD_TAG)));
    const auto init = module_.Symbol<TInitObDLL>("InitObDLL");
    if (init == nullptr) return fail(Format("Mx DLL %s does not have 'InitObDLL' function", Path));
    try {
        init(AppHandle, Link);
    } catch (...) {
        return fail(Format("Mx DLL %s: exception:\n\n%s", Path, ExceptionText(std::current_exception())));
    }
    createModule_ = module_.Symbol<TCreateModule>("CreateModule");
    if (createModule_ == nullptr) return fail({});
    return true;
}

IntfPtr<IXRayModule> TMxLibrary::CreateModule(IMxXRayModuleManager* Host, std::string& Error)
{
    if (createModule_ == nullptr) {
        Error = Format("Could not load module %s", Path());
        return {};
    }
    IXRayModule* created = nullptr;
    try {
        createModule_(created, Host);
    } catch (...) {
        Error = Format("Error creating XrayModule in module %s\n\n%s", Path(), ExceptionText(std::current_exception()));
        return {};
    }
    return IntfPtr<IXRayModule>::Adopt(created);
}

void TMxLibrary::Unload()
{
    if (createModule_ != nullptr) {
        if (const auto exitDll = module_.Symbol<TExitObDLL>("ExitObDLL")) {
            try {
                exitDll();
            } catch (...) {
                // The library is going either way; what it throws on the way out changes nothing.
            }
        }
    }
    createModule_ = nullptr;
    module_.Unload();
}

}  // namespace orbenta
