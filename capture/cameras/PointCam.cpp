/*
 * Binds the driver's functions at run time and drives the camera through them. The loaded library,
 * its function table and the initialised flag are shared by all functions here. StartPointCam
 * loads on demand; ClosePointCam stops the camera but keeps the library, so a later start need not
 * load again. UnloadPointCamDll does not finalize the camera, so ClosePointCam comes first.
 */
#include "capture/cameras/PointCam.h"

#include <dlfcn.h>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// The library's C entry points.
struct TPointCamFunctions {
    int32_t (*Initialize)() = nullptr;
    void (*Finalize)() = nullptr;
    int32_t (*WatchStart)() = nullptr;
    int32_t (*WatchStop)() = nullptr;
    void (*SetHwnd)(uint64_t) = nullptr;
    uint64_t (*GetHwnd)() = nullptr;
    void (*SetDelayTime)(uint32_t) = nullptr;
    uint32_t (*GetDelayTime)() = nullptr;
};

void* library = nullptr;
TPointCamFunctions functions;
bool initialised = false;

template <class F>
bool Bind(const char* Name, F& Function)
{
    // Looks in the shared library handle, which must be set before the first call.
    Function = reinterpret_cast<F>(dlsym(library, Name));
    if (Function != nullptr) return true;
    ShowErrorMsg(Format("Missing entry point %s in DLL %s.", Name, PointCamLibraryName));
    return false;
}

}  // namespace

bool LoadPointCam(const std::string& Folder)
{
    if (library != nullptr) return true;
    std::string problem;
    library = LoadProgramLibrary(PointCamLibraryName, Folder, problem);
    if (library == nullptr) {
        ShowErrorMsg(std::string("Error loading DLL: ") + PointCamLibraryName + "\r\n\r\n" + problem);
        return false;
    }
    TPointCamFunctions f;
    bool complete = true;
    // Joined with &= and not &&, so every lookup runs and each missing entry point gets its own
    // message.
    complete &= Bind("PCamInitialize", f.Initialize);
    complete &= Bind("PCamFinalize", f.Finalize);
    complete &= Bind("PCamWatchStart", f.WatchStart);
    complete &= Bind("PCamWatchStop", f.WatchStop);
    complete &= Bind("PCamSetHwnd", f.SetHwnd);
    complete &= Bind("PCamGetHwnd", f.GetHwnd);
    complete &= Bind("PCamSetDelayTime", f.SetDelayTime);
    complete &= Bind("PCamGetDelayTime", f.GetDelayTime);
    if (!complete) {
        dlclose(library);
        library = nullptr;
        return false;
    }
    // The table is taken over only when complete, so a loaded library has no null entries.
    functions = f;
    return true;
}

bool StartPointCam(uint64_t Window, uint32_t Delay)
{
    if (!LoadPointCam()) return false;
    functions.SetDelayTime(Delay);
    // Zero means failure; the library stays loaded, and the next start tries again.
    if (functions.Initialize() == 0) {
        ShowErrorMsg("PointNix camera not found or driver is not installed.");
        return false;
    }
    initialised = true;
    functions.SetHwnd(Window);
    functions.WatchStart();
    return true;
}

void ClosePointCam()
{
    if (library == nullptr) return;
    functions.WatchStop();
    if (!initialised) return;
    // Pairs with a successful Initialize; clearing the flag keeps a second close from finalizing
    // twice.
    functions.Finalize();
    initialised = false;
}

void UnloadPointCamDll()
{
    if (library == nullptr) return;
    dlclose(library);
    library = nullptr;
    // The pointers led into the unloaded library and must not outlive it.
    functions = {};
}

}  // namespace orbenta
