/*
 * Loads the grabber's library and resolves its functions into one table, all or nothing. The first
 * call of LeutronLibrary does the work, and the outcome, good or bad, stays in a function-local
 * static: later calls get the same pointer, or null, without another attempt. Callers therefore
 * test that one pointer and not the single functions.
 */
#include "capture/cameras/LeutronGrabber.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "foundation/util/LogCategories.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

template <class F>
void Bind(void* Library, const char* Name, F& Function, std::string& Missing)
{
    Function = reinterpret_cast<F>(dlsym(Library, Name));
    // Keeps the first name that was not found; later ones do not replace it.
    if (Function == nullptr && Missing.empty()) Missing = Name;
}

std::optional<TLeutronFunctions> BindLibrary()
{
    std::string problem;
    void* library = LoadProgramLibrary(LeutronLibraryName, "", problem);
    if (library == nullptr) {
        LogVideo("Leutron: " + problem, llInfo);
        return std::nullopt;
    }
    TLeutronFunctions f{};
    std::string missing;
// The member name is also the symbol name: SetLive is looked up as "lvx_SetLive". Renaming a
// member of the table therefore breaks its binding.
#define OB_BIND(name) Bind(library, "lvx_" #name, f.name, missing)
    OB_BIND(SetLoadWindowEnable);
    OB_BIND(OpenTask);
    OB_BIND(CloseTask);
    OB_BIND(GetLastStatus);
    OB_BIND(GetLastStatusShortMsg);
    OB_BIND(GetLastStatusLongMsg);
    OB_BIND(SetGrabber);
    OB_BIND(GetGrabber);
    OB_BIND(SetCamera);
    OB_BIND(GetCamera);
    OB_BIND(SetConnector);
    OB_BIND(GetConnector);
    OB_BIND(SetLiveMode);
    OB_BIND(Command);
    OB_BIND(SetLive);
    OB_BIND(GetLive);
    OB_BIND(GetActive);
    OB_BIND(MakeSnap);
    OB_BIND(SetScaling);
    OB_BIND(SetHorizontalMirror);
    OB_BIND(SetVerticalMirror);
    OB_BIND(SetContrast);
    OB_BIND(GetContrast);
    OB_BIND(SetBrightness);
    OB_BIND(GetBrightness);
    OB_BIND(SetHue);
    OB_BIND(GetHue);
    OB_BIND(SetSaturation);
    OB_BIND(GetSaturation);
    OB_BIND(GetImageMaxWidth);
    OB_BIND(GetImageMaxHeight);
    OB_BIND(GetImageBitmapInfo);
    OB_BIND(GetImageBitmapData);
    OB_BIND(SetDisplayWindow);
    OB_BIND(DisplayConnectionDialog);
#undef OB_BIND
    if (!missing.empty()) {
        LogVideo(std::string("Leutron: ") + LeutronLibraryName + " lacks lvx_" + missing, llInfo);
        // The table is thrown away, so the library can be closed. On success it must stay loaded,
        // because the pointers lead into it.
        dlclose(library);
        return std::nullopt;
    }
    return f;
}

}  // namespace

const TLeutronFunctions* LeutronLibrary()
{
    static const std::optional<TLeutronFunctions> functions = BindLibrary();
    return functions ? &*functions : nullptr;
}

}  // namespace orbenta
