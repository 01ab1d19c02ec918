/*
 * Binds the SDK's entries at run time and wraps the ones the module calls in typed functions.
 * LoadMpdxLibrary fills one process-wide table of addresses, and Entry looks an address up by name
 * and casts it to the call's type. The handle in that table marks the SDK as loaded: until it is
 * set each lookup gives null and the wrappers do nothing. MpdxCapture counts the calls still
 * inside the SDK, and UnloadMpdxLibrary checks that count before closing the library.
 */
#include "plugins/xray_modules/MxSensMpdx/MpdxSdk.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensMpdx {

namespace {

extern "C" {
using TIntCall = int32_t (*)(int32_t);
using TIntIntCall = int32_t (*)(int32_t, int32_t);
using TDoubleCall = int32_t (*)(double);
using TTextCall = int32_t (*)(const char*);
using TWindowCall = int32_t (*)(void*);
using TStatusWindowCall = int32_t (*)(TMpdxWindow*, uint32_t);
using TQueryCall = int32_t (*)();
using TSensorCall = int32_t (*)(int32_t, const char*);
using TCaptureCall = HMXBLOCK (*)(int32_t, int32_t);
using TBufferCall = int32_t (*)(char*, int32_t);
}

// The count is part of the type: a new name needs it raised, and with fewer names than the count
// the remaining slots would be null pointers handed to dlsym. Each name listed is required for
// loading.
constexpr std::array<const char*, 54> kEntryNames = {
    "MPDxAbortCapture", "MPDxAddNewSensor", "MPDxCaptureImage", "MPDxDisplaySensorSelect", "MPDxDisplaySettings",
    "MPDxDisplaySettingsNR", "MPDxDisplaySettingsBCGamma", "MPDxDisplaySettingsHiDef", "MPDxGetAutoOrientation",
    "MPDxGetBrightnessContrastAnterior", "MPDxGetBrightnessContrastPosterior", "MPDxGetCurrentPort",
    "MPDxGetCurrentSensorID", "MPDxGetExtendedFlushTimes", "MPDxGetDiagnosticMessage", "MPDxGetDLLInfo",
    "MPDxGetErrorID", "MPDxGetErrorMessage", "MPDxGetGammaAnterior", "MPDxGetGammaPosterior",
    "MPDxGetHardwareProtocolVersion", "MPDxGetHiDefCaptureType", "MPDxGetMainWindow", "MPDxGetMCSFirmwareFile",
    "MPDxGetMedianFilter", "MPDxGetNumberOfDiagnosticMessages", "MPDxGetNumberOfSensors", "MPDxGetSensorID",
    "MPDxGetSettings", "MPDxGetSettingsSize", "MPDxGetSmoothing", "MPDxGetStatusMessageWindow", "MPDxIsCapturing",
    "MPDxManuallyTrigger", "MPDxReorientImage", "MPDxResetDiagnosticMessages", "MPDxSetAutoOrientation",
    "MPDxSetBrightnessContrastAnterior", "MPDxSetBrightnessContrastPosterior", "MPDxSetCurrentSensor",
    "MPDxSetExtendedFlushTimes", "MPDxSetGammaAnterior", "MPDxSetGammaPosterior", "MPDxSetHiDefCaptureType",
    "MPDxSetMainWindow", "MPDxSetMCSFirmwareFile", "MPDxSetMedianFilter", "MPDxSetSensorDevicesDir",
    "MPDxSetSettings", "MPDxSetSettingsFile", "MPDxSetSmoothing", "MPDxSetStatusMessageWindow", "MPDxSwitchSensor",
    "MPDxTrackDiagnosticMessages"};

// Entries[i] is the address of kEntryNames[i]. A non-null Handle means that all of them were
// found.
struct TMpdxLibrary {
    void* Handle = nullptr;
    std::array<void*, kEntryNames.size()> Entries{};
};

// Captures still inside the SDK's blocking call (on a worker): the library stays while one is.
std::atomic<int32_t>& RunningCaptures()
{
    static std::atomic<int32_t> running{0};
    return running;
}

TMpdxLibrary& Library()
{
    static TMpdxLibrary library;
    return library;
}

// The cast is unchecked, so Call must match the SDK's own signature for Name. A name that is not
// in the table gives null.
template <class Call>
Call Entry(const char* Name)
{
    const TMpdxLibrary& L = Library();
    if (L.Handle == nullptr) return nullptr;
    for (size_t i = 0; i < kEntryNames.size(); ++i)
        if (std::strcmp(kEntryNames[i], Name) == 0) return reinterpret_cast<Call>(L.Entries[i]);
    return nullptr;
}

void Log(const std::string& Text) { LogDevice(Text, 1); }

// The order the SDK is given its defaults in when it has no settings file yet.
void SetDefaultSettings()
{
    // The results are called without a null test, which holds because this runs only after Handle
    // is set and every entry is bound.
    Entry<TIntCall>("MPDxSetAutoOrientation")(0);
    Entry<TIntIntCall>("MPDxSetMedianFilter")(-1, 0);
    Entry<TIntIntCall>("MPDxSetSmoothing")(-1, 25);
    Entry<TIntIntCall>("MPDxSetBrightnessContrastAnterior")(-5, 5);
    Entry<TIntIntCall>("MPDxSetBrightnessContrastPosterior")(-5, 5);
    Entry<TDoubleCall>("MPDxSetGammaAnterior")(0.65);
    Entry<TDoubleCall>("MPDxSetGammaPosterior")(0.65);
    Entry<TIntCall>("MPDxSetHiDefCaptureType")(0);
    Entry<TIntCall>("MPDxSetExtendedFlushTimes")(-1);
}

}  // namespace

void MpdxErrorBox(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

std::string& MpdxSdkFolder()
{
    // The vendor folder is worked out on the first call; the reference lets a caller replace it
    // before loading.
    static std::string folder = MxModuleBase::ModuleVendorFolder(MpdxSdkName);
    return folder;
}

bool LoadMpdxLibrary(const std::string& Folder)
{
    TMpdxLibrary& L = Library();
    // When the SDK is loaded already, Folder is ignored and the earlier sensor folder stays in
    // force.
    if (L.Handle != nullptr) return true;
    const std::string path = (std::filesystem::path(MpdxSdkFolder()) / MpdxLibraryFileName).string();
    std::string reason;
    void* handle = LoadPluginLibrary(path, reason);
    if (handle == nullptr) {
        Log(reason);
        MpdxErrorBox(std::string("MPDX DLL not found: ") + MpdxLibraryFileName + "\r\n\r\n" + VendorLibraryProblem(path, reason));
        return false;
    }
    std::string missing;
    for (size_t i = 0; i < kEntryNames.size(); ++i) {
        L.Entries[i] = ::dlsym(handle, kEntryNames[i]);
        // All missing names are gathered so that one message lists them together, separated by
        // commas.
        if (L.Entries[i] == nullptr) missing += std::string(missing.empty() ? "" : ", ") + kEntryNames[i];
    }
    if (!missing.empty()) {
        // The addresses point into the library about to be closed, so none may remain in the
        // table.
        L.Entries = {};
        ::dlclose(handle);
        MpdxErrorBox(std::string("Missing entry points in ") + MpdxLibraryFileName + ": " + missing);
        return false;
    }
    // Set only now that the table is complete; the Entry calls below would return null without it.
    L.Handle = handle;
    // The SDK's settings live beside it, never in the program's current folder.
    const std::string settings = (std::filesystem::path(MpdxSdkFolder()) / MpdxSettingsFileName).string();
    // With the error code, a path that cannot be examined counts as having no settings file
    // instead of throwing.
    std::error_code error;
    const bool haveSettings = std::filesystem::is_regular_file(settings, error);
    Log(haveSettings ? "Loading MPDx settings from file." : "Setting default MPDx settings.");
    // The file is named even when it does not exist yet, and before the defaults are set.
    Entry<TTextCall>("MPDxSetSettingsFile")(settings.c_str());
    if (!haveSettings) SetDefaultSettings();
    // Trailing slashes are removed, so "/sdk/sensors//" becomes "/sdk/sensors", while a lone "/"
    // is kept.
    std::string devices = Folder;
    while (devices.size() > 1 && devices.back() == '/') devices.pop_back();
    Entry<TTextCall>("MPDxSetSensorDevicesDir")(devices.c_str());
    return true;
}

void UnloadMpdxLibrary()
{
    TMpdxLibrary& L = Library();
    if (L.Handle == nullptr) return;
    // Closing the library would unmap code a worker is still executing. The handle stays too, so
    // the next load returns true at once.
    if (RunningCaptures().load() != 0) {
        Log("MPDx library kept: a capture has not ended");
        return;
    }
    ::dlclose(L.Handle);
    L = TMpdxLibrary{};
}

bool IsMpdxLoaded() { return Library().Handle != nullptr; }

void MpdxSetMainWindow(void* Window)
{
    if (auto call = Entry<TWindowCall>("MPDxSetMainWindow")) call(Window);
}

void MpdxSetStatusMessageWindow(TMpdxWindow* Window, uint32_t Message)
{
    if (auto call = Entry<TStatusWindowCall>("MPDxSetStatusMessageWindow")) call(Window, Message);
}

bool MpdxIsCapturing()
{
    auto call = Entry<TQueryCall>("MPDxIsCapturing");
    return call != nullptr && call() != 0;
}

void MpdxAbortCapture()
{
    if (auto call = Entry<TQueryCall>("MPDxAbortCapture")) call();
}

void MpdxSetCurrentSensor(int32_t Port, const std::string& Sensor)
{
    auto call = Entry<TSensorCall>("MPDxSetCurrentSensor");
    if (call == nullptr) return;
    // The SDK reads the name from a buffer of its fixed size.
    std::array<char, MpdxTextBufferSize> name{};
    // At most 512 characters are copied into the zeroed buffer, so the name always ends with a
    // zero and a longer one is cut.
    std::strncpy(name.data(), Sensor.c_str(), name.size() - 1);
    call(Port, name.data());
}

HMXBLOCK MpdxCapture()
{
    auto call = Entry<TCaptureCall>("MPDxCaptureImage");
    if (call == nullptr) return nullptr;
    // Counted around the whole blocking call, on the worker; the counter is atomic because the
    // main thread reads it when unloading.
    ++RunningCaptures();
    HMXBLOCK image = call(0, 0);
    --RunningCaptures();
    return image;
}

std::string MpdxErrorMessage()
{
    auto call = Entry<TBufferCall>("MPDxGetErrorMessage");
    if (call == nullptr) return {};
    std::array<char, MpdxTextBufferSize> text{};
    call(text.data(), static_cast<int32_t>(text.size()));
    // The last byte is forced to zero in case the SDK filled the whole buffer without a
    // terminator.
    text.back() = '\0';
    return text.data();
}

}  // namespace orbenta::MxSensMpdx
