/*
 * Loads one of the two SDK libraries from its vendor folder and binds its entries to typed
 * function pointers. Load either publishes the handle and the complete table together or leaves
 * the object unloaded, so IsLoaded also tells whether the required pointers can be called. Unload
 * closes the library and clears the table, and the destructor does the same.
 */
#include "plugins/xray_modules/MxSensRsv/RsvHdSdk.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensRsv {

TRsvHdLibrary::TRsvHdLibrary(bool Usb) : usb_(Usb) {}

TRsvHdLibrary::~TRsvHdLibrary() { Unload(); }

std::string TRsvHdLibrary::Path() const
{
    return (std::filesystem::path(MxModuleBase::ModuleVendorFolder(usb_ ? RsvUsbSdkFolder : RsvHdSdkFolder)) /
            (usb_ ? RsvUsbSdkFile : RsvHdSdkFile))
        .string();
}

bool TRsvHdLibrary::Load(std::string& MissingEntry)
{
    MissingEntry.clear();
    // A second call is harmless: it keeps the existing handle and table.
    if (handle_ != nullptr) return true;
    const std::string path = Path();
    std::error_code error;
    std::string reason;
    void* handle = nullptr;
    // Testing for the file first separates "not installed" from a library that exists but fails to
    // load, whose reason comes from the loader.
    if (!std::filesystem::is_regular_file(path, error))
        reason = VendorLibraryProblem(path, "it is not installed");
    else if ((handle = LoadPluginLibrary(path, reason)) == nullptr)
        reason = VendorLibraryProblem(path, reason);
    if (handle == nullptr) throw Exception(Format("Unable to load Dll '%s'", path) + ": " + reason);
    // Pairs an entry name with the address of the pointer it fills, so one loop can bind pointers
    // of different function types.
    struct TNamed {
        const char* Name;
        void** Target;
    };
    // Bound into a local table first, so a missing entry leaves sdk_ untouched.
    TRsvHdSdk sdk;
    std::vector<TNamed> entries = {
        {"RSVHD_OpenDevice", reinterpret_cast<void**>(&sdk.OpenDevice)},
        {"RSVHD_CloseDevice", reinterpret_cast<void**>(&sdk.CloseDevice)},
        {"RSVHD_Command", reinterpret_cast<void**>(&sdk.Command)},
        {"RSVHD_GetStatus", reinterpret_cast<void**>(&sdk.GetStatus)},
        {"RSVHD_GetImage", reinterpret_cast<void**>(&sdk.GetImage)},
        {"RSVHD_GetInfoModuleComplete", reinterpret_cast<void**>(&sdk.GetInfoModuleComplete)},
        {"RSVHD_GetInfoSensorComplete", reinterpret_cast<void**>(&sdk.GetInfoSensorComplete)},
    };
    // Six more are required for the USB library, thirteen in all; one missing entry fails the load
    // even if nothing calls it.
    if (usb_)
        entries.insert(entries.end(), {
                                          {"RSVHD_GetListDevice", reinterpret_cast<void**>(&sdk.GetListDevice)},
                                          {"RSVHD_InitDevice", reinterpret_cast<void**>(&sdk.InitDevice)},
                                          {"RSVHD_Sequence", reinterpret_cast<void**>(&sdk.Sequence)},
                                          {"RSVHD_FreeDevice", reinterpret_cast<void**>(&sdk.FreeDevice)},
                                          {"RSVHD_SetInfoSensorComplete",
                                           reinterpret_cast<void**>(&sdk.SetInfoSensorComplete)},
                                          {"RSVHD_SetInfoModuleComplete",
                                           reinterpret_cast<void**>(&sdk.SetInfoModuleComplete)},
                                      });
    for (const TNamed& entry : entries) {
        *entry.Target = ::dlsym(handle, entry.Name);
        if (*entry.Target == nullptr) {
            // Only the first missing entry is named, since the loop ends here.
            MissingEntry = entry.Name;
            ::dlclose(handle);
            return false;
        }
    }
    // A null result is accepted here, so a caller must test SetOldProtocol before using it.
    if (!usb_) sdk.SetOldProtocol = reinterpret_cast<TRsvSetOldProtocol>(::dlsym(handle, "RSVHD_SetOldProtocol"));
    handle_ = handle;
    sdk_ = sdk;
    return true;
}

void TRsvHdLibrary::Unload()
{
    if (handle_ == nullptr) return;
    ::dlclose(handle_);
    // The pointers lead into the closed library, so they are cleared with the handle. Copies taken
    // from Sdk() must not be called after this.
    handle_ = nullptr;
    sdk_ = {};
}

}  // namespace orbenta::MxSensRsv
