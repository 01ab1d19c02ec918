/*
 * Binds two vendor libraries at run time and wraps their C entry points in C++ methods. A wrapper
 * asks EntryAs for its entry point by name; that goes through Entry, which loads the library on
 * first use, and the wrapper then converts strings, flags and results. Load accepts a library only
 * when every name in the driver's required list resolves, so wrappers call what they get without a
 * null test. The only state that changes is the library handle, which Load sets and Unload clears.
 * The two Shared functions give out one driver object each for the whole process.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/Trophy2DSdkDrivers.h"

#include <dlfcn.h>

#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta::MxSensKodakHelper {

namespace {

// Report decides between a message to the user and a log line; a text that is shown is not logged
// here as well.
void ReportOrLog(const std::string& Text, bool Report)
{
    if (Report)
        ShowErrorMsg(Text);
    else
        KodakHelperLog(Text);
}

// The cast is unchecked: TFunction has to match the library's real signature, and Name has to be
// in the driver's required list, because Load proves only those names present. A wrapper for an
// unlisted name could end up calling a null pointer.
template <class TFunction>
TFunction EntryAs(const TTrophySdkLibrary& Library, const char* Name)
{
    return reinterpret_cast<TFunction>(Library.Entry(Name));
}

// Copies the library's text, so the result does not depend on how long the library keeps its
// buffer. Null becomes an empty string; a caller that must tell the two apart has to test the
// pointer itself, as GetFavoritePreset does.
std::string Text(const char* Value) { return Value != nullptr ? std::string(Value) : std::string(); }

}  // namespace

void KodakHelperLog(const std::string& Text) { CoreLogMessage(Text, 1, 1); }

// The vendor kit's folder of the SDK (VendorSdkFolder), also for the helper program, which lives
// in the program's library folder itself.
std::string TrophySdkFolder() { return ProgramLibraryFolder() + "/vendor/trophy"; }

// Only stores its arguments; nothing is loaded until Load or the first Entry. The names are kept
// as bare pointers, so they must outlive the object, as string literals do.
TTrophySdkLibrary::TTrophySdkLibrary(TTexts Texts, std::vector<const char*> Required)
    : texts_(Texts), required_(std::move(Required))
{
}

// Unloading does nothing when no library is held, so a driver that was never used or failed to
// load is destroyed without touching the loader.
TTrophySdkLibrary::~TTrophySdkLibrary() { Unload(); }

// Returns true at once when the library is already held, so it can be called before every use. On
// failure the handle is null again, whether the file, an entry point or an exception was the
// cause, and the next call starts from the beginning.
bool TTrophySdkLibrary::Load(bool Report)
{
    if (handle_ != nullptr) return true;
    try {
        const std::string folder = TrophySdkFolder();
        std::error_code error;
        // The overload with an error code makes a missing or unreadable folder count as "not
        // there" instead of throwing.
        const bool inFolder =
            !folder.empty() && std::filesystem::is_regular_file(std::filesystem::path(folder) / texts_.FileName, error);
        // A bare name is refused by the loader, which says so.
        const std::string path = inFolder ? folder + "/" + texts_.FileName : std::string(texts_.FileName);
        std::string reason;
        handle_ = LoadPluginLibrary(path, reason);
        if (handle_ == nullptr) {
            ReportOrLog(std::string("Error loading DLL: ") + texts_.FileName + "\r\n\r\n" + reason, Report);
            return false;
        }
        // Logs the path the loader reports for the handle, which shows the file really in use
        // rather than the one asked for.
        const std::string loaded = LoadedModulePath(handle_);
        KodakHelperLog("Dll loaded: " + (loaded.empty() ? std::string("Error getting DLL filename") : loaded));
        // The first missing entry is named; the library is not taken and a later call tries again.
        for (const char* name : required_) {
            if (::dlsym(handle_, name) != nullptr) continue;
            ReportOrLog(Format("Entry point %s is missing in DLL %s.", name, texts_.FileName), Report);
            // The handle is already set at this point; without this call the next Load would
            // return true for an incomplete library.
            Unload();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ReportOrLog(texts_.LoadException + std::string(e.what()), Report);
        Unload();
        return false;
    }
}

// Does nothing without a handle, so it may be called repeatedly and from Load's own failure paths.
void TTrophySdkLibrary::Unload()
{
    if (handle_ == nullptr) return;
    try {
        KodakHelperLog(std::string("Unloading ") + texts_.Title);
        ::dlclose(handle_);
    } catch (const std::exception& e) {
        ShowErrorMsg(texts_.UnloadException + std::string(e.what()));
    }
    // Reached after a caught exception too, so that a later Load opens the library again instead
    // of returning early on an old handle.
    handle_ = nullptr;
}

// With Load(true) the user has already seen the reason when this throws; the exception's own text
// only names the library.
void TTrophySdkLibrary::EnsureLoaded()
{
    if (!Load(true)) throw Exception(std::string(texts_.Title) + " not loaded");
}

// Looks the name up anew on each call and caches no pointer, so none can go stale when the library
// is unloaded and loaded again. Throws when the library cannot be loaded. Casting away const is
// valid only while no driver object is itself declared const.
void* TTrophySdkLibrary::Entry(const char* Name) const
{
    // Calls through a binding load its library first; the binding's state is only the handle.
    const_cast<TTrophySdkLibrary*>(this)->EnsureLoaded();
    return ::dlsym(handle_, Name);
}

// The list is all or nothing: if LocalProcessor2DExecute alone were missing, the whole library
// would be refused, although no method here calls it. A new wrapper needs its entry point added to
// this list.
TTrophy2DProcessingSdkDriver::TTrophy2DProcessingSdkDriver()
    : TTrophySdkLibrary(
          {Processing2DLibraryName, "2D Processing library", "Exception in load 2D Processing library: ",
           "Exception in unloading 2D Processing library: "},
          {"ImageProcessor2DCreate",
           "ImageProcessor2DDestroy",
           "ImageProcessor2DLoadImage",
           "ImageProcessor2DLoadImageEx",
           "ImageProcessor2DLoadFrame",
           "ImageProcessor2DLoadFrameEx",
           "ImageProcessor2DGetImageInformation",
           "ImageProcessor2DSaveImage",
           "ImageProcessor2DGetStepCount",
           "ImageProcessor2DGetStepId",
           "ImageProcessor2DIsStepInExclusiveMode",
           "ImageProcessor2DGetStepAlgoCount",
           "ImageProcessor2DGetStepAlgoId",
           "ImageProcessor2DGetAlgoParameter",
           "ImageProcessor2DGetAlgoParameterRange",
           "ImageProcessor2DGetStepAlgoCount",
           "ImageProcessor2DSetAlgoParameter",
           "ImageProcessor2DEnableAlgo",
           "ImageProcessor2DIsAlgoEnabled",
           "ImageProcessor2DLoadState",
           "ImageProcessor2DSaveState",
           "ImageProcessor2DSetState",
           "ImageProcessor2DGetState",
           "ImageProcessor2DResetState",
           "ImageProcessor2DGetOriginalHBITMAP",
           "ImageProcessor2DGetProcessedHBITMAP",
           "ImageProcessor2DGetIntegerValue",
           "ImageProcessor2DGetFloatValue",
           "ImageProcessor2DGetStringValue",
           "LocalProcessor2DCreate",
           "LocalProcessor2DDestroy",
           "LocalProcessor2DGetParameterCount",
           "LocalProcessor2DGetParameterId",
           "LocalProcessor2DGetParameter",
           "LocalProcessor2DGetParameterRange",
           "LocalProcessor2DSetParameter",
           "LocalProcessor2DExecute"})
{
}

// The pointer is passed on as the library gave it, null included, and is not kept here; the caller
// has to hand it to Destroy.
void* TTrophy2DProcessingSdkDriver::Create() const
{
    return EntryAs<TImageProcessor2DCreate>(*this, "ImageProcessor2DCreate")();
}

// Like the other calls this loads the library if it is not held, so it can throw, which matters in
// a destructor. Processors have to be destroyed before Unload, since a fresh load knows nothing of
// the earlier one's pointers.
void TTrophy2DProcessingSdkDriver::Destroy(void* Processor) const
{
    EntryAs<TImageProcessor2DDestroy>(*this, "ImageProcessor2DDestroy")(Processor);
}

// Any non-zero result counts as success in this driver, while the presets driver accepts only 1.
bool TTrophy2DProcessingSdkDriver::LoadImage(void* Processor, const std::string& FileName) const
{
    return EntryAs<TImageProcessor2DLoadImage>(*this, "ImageProcessor2DLoadImage")(Processor, FileName.c_str()) != 0;
}

std::string TTrophy2DProcessingSdkDriver::GetImageInformation(void* Processor) const
{
    return Text(EntryAs<TImageProcessor2DGetImageInformation>(*this, "ImageProcessor2DGetImageInformation")(Processor));
}

bool TTrophy2DProcessingSdkDriver::EnableAlgo(void* Processor, int32_t Step, int32_t Algo, int32_t Enable) const
{
    return EntryAs<TImageProcessor2DEnableAlgo>(*this, "ImageProcessor2DEnableAlgo")(Processor, Step, Algo, Enable) != 0;
}

bool TTrophy2DProcessingSdkDriver::LoadState(void* Processor, const std::string& FileName) const
{
    return EntryAs<TImageProcessor2DLoadState>(*this, "ImageProcessor2DLoadState")(Processor, FileName.c_str()) != 0;
}

// The text goes over as a C string, so it ends at the first NUL character.
bool TTrophy2DProcessingSdkDriver::SetState(void* Processor, const std::string& State) const
{
    return EntryAs<TImageProcessor2DSetState>(*this, "ImageProcessor2DSetState")(Processor, State.c_str()) != 0;
}

// Handed on unchecked, so the caller has to test for null.
void* TTrophy2DProcessingSdkDriver::GetProcessedHBITMAP(void* Processor) const
{
    return EntryAs<TImageProcessor2DGetProcessedHBITMAP>(*this, "ImageProcessor2DGetProcessedHBITMAP")(Processor);
}

// The library writes straight into Result; after false its content means nothing, so test the
// return value first.
bool TTrophy2DProcessingSdkDriver::GetIntegerValue(void* Processor, int32_t Value, int32_t& Result) const
{
    return EntryAs<TImageProcessor2DGetIntegerValue>(*this, "ImageProcessor2DGetIntegerValue")(Processor, Value,
                                                                                               &Result) != 0;
}

std::string TTrophy2DProcessingSdkDriver::GetStringValue(void* Processor, int32_t Value) const
{
    return Text(EntryAs<TImageProcessor2DGetStringValue>(*this, "ImageProcessor2DGetStringValue")(Processor, Value));
}

// The same rule as for the processing library: each name listed must resolve or Load fails,
// including those without a wrapper here.
TTrophyPresetsSdkDriver::TTrophyPresetsSdkDriver()
    : TTrophySdkLibrary({PresetsLibraryName, "Trophy Presets library", "Exception in loading Trophy Presets library: ",
                         "Exception in unloading Trophy Presets library: "},
                        {"PresetManagerInfo",
                         "PresetManagerGetImageTypeIdCount",
                         "PresetManagerGetImageTypeId",
                         "PresetManagerGetImageTypeIdNameByIndex",
                         "PresetManagerGetImageTypeIdName",
                         "PresetManagerGetFactoryPresetFamilyCount",
                         "PresetManagerGetFactoryPresetFamilyName",
                         "PresetManagerGetFactoryPresetCount",
                         "PresetManagerGetFactoryPresetName",
                         "PresetManagerGetFactoryPreset",
                         "PresetManagerGetCustomPresetFamilyCount",
                         "PresetManagerGetCustomPresetFamilyName",
                         "PresetManagerGetCustomPresetCount",
                         "PresetManagerGetCustomPresetName",
                         "PresetManagerGetCustomPreset",
                         "PresetManagerSetCustomPreset",
                         "PresetManagerDeleteCustomPreset",
                         "PresetManagerGetFavoritePresetCount",
                         "PresetManagerGetFavoritePresetName",
                         "PresetManagerGetFavoritePreset",
                         "PresetManagerSetFavoritePreset",
                         "PresetManagerDeleteFavoritePreset",
                         "PresetManagerGetDefaultFactoryPresetsRoot",
                         "PresetManagerGetDefaultCustomPresetsRoot",
                         "PresetManagerGetDefaultFavoritePresetsRoot",
                         "PresetManagerSetFactoryPresetsRoot",
                         "PresetManagerSetCustomPresetsRoot",
                         "PresetManagerSetFavoritePresetsRoot",
                         "PresetManagerGetFactoryPresetsRoot",
                         "PresetManagerGetCustomPresetsRoot",
                         "PresetManagerGetFavoritePresetsRoot"})
{
}

// Tests the file and all its required entry points, logging a failure instead of showing it. The
// state is left as found: a library already held stays loaded, one loaded just for the test is
// released, so the next real call loads it again.
bool TTrophySdkLibrary::CanLoad()
{
    if (Loaded()) return true;
    if (!Load(false)) return false;
    Unload();
    return true;
}

// Works without the presets library, unlike GetImageTypeIdName. The Id is the position in the
// table, so names may only be appended; one inserted in the middle would shift all that follow. Id
// 5 gives "PANO" and 60, the last, "PANOV5BW"; 61 and -1 lie outside and come back as the number's
// own text.
std::string TrophyImageTypeIdName(int32_t Id)
{
    static const char* const names[] = {
        "UNKNOWN",      "UNKNOWN_DX",   "CEPHV1",      "CEPHV2",       "CEPHV3",       "PANO",        "PANOV2",
        "PANOV3",       "DX_CEPH",      "DX_PANO",     "KNOWN_DX",     "UNKNOWN_IO",   "RVG_3",       "RVG_4",
        "RVG_5HS",      "RVG_5HR",      "RVG_6",       "RVG_6A",       "RVG_7",        "RVG_7A",      "RVG_6_FLASH",
        "RVG_6A_FLASH", "RVG_7_FLASH",  "RVG_7A_FLASH", "RVG_7_OEM1",  "RVG_8",        "RVG_8_V2",    "KNOWN_IO",
        "UNKNOWN_VL",   "VL_IO",        "VL_EO",       "STV",          "STV_IO",       "STV_EO",      "KNOWN_VL",
        "UNKNOWN_SC",   "SC_IO",        "SC_EO",       "KNOWN_SC",     "UNKNOWN_CR",   "CRIO",        "CRPANO",
        "CRCEPH",       "KNOWN_CR",     "UNKNOWN_CT",  "CT_3D",        "KNOWN_CT",     "UNKNOWN_CRANIO", "CRANIOFACIAL",
        "PANOV4",       "CRIOV2",       "PANOV5",      "PANOV6",       "PANOV7",       "RVG_9",       "PANOV8",
        "RVG_9A",       "CEPHSCV1",     "CEPHSCV1F",   "PANOV8BW",     "PANOV5BW"};
    if (Id >= 0 && static_cast<size_t>(Id) < std::size(names)) return names[Id];
    return std::to_string(Id);
}

// Logs before the entry point is looked up, as do the other preset calls, so the name is in the
// log even when loading then fails.
bool TTrophyPresetsSdkDriver::GetImageTypeIdCount(int32_t& Count) const
{
    KodakHelperLog("PresetManagerGetImageTypeIdCount");
    return EntryAs<TPresetManagerGetImageTypeIdCount>(*this, "PresetManagerGetImageTypeIdCount")(&Count) == 1;
}

// Index is passed on without a range check; GetImageTypeIdCount supplies the count.
bool TTrophyPresetsSdkDriver::GetImageTypeId(int32_t Index, int32_t& Id) const
{
    KodakHelperLog("PresetManagerGetImageTypeId");
    return EntryAs<TPresetManagerGetImageTypeId>(*this, "PresetManagerGetImageTypeId")(Index, &Id) == 1;
}

std::string TTrophyPresetsSdkDriver::GetImageTypeIdName(int32_t Id) const
{
    KodakHelperLog("PresetManagerGetImageTypeIdName");
    return Text(EntryAs<TPresetManagerGetImageTypeIdName>(*this, "PresetManagerGetImageTypeIdName")(Id));
}

bool TTrophyPresetsSdkDriver::GetFavoritePresetCount(int32_t ImageType, int32_t& Count) const
{
    KodakHelperLog("PresetManagerGetFavoritePresetCount");
    return EntryAs<TPresetManagerGetFavoritePresetCount>(*this, "PresetManagerGetFavoritePresetCount")(ImageType,
                                                                                                     &Count) == 1;
}

// A null from the library and an empty name both come back as an empty string.
std::string TTrophyPresetsSdkDriver::GetFavoritePresetName(int32_t ImageType, int32_t Index) const
{
    KodakHelperLog("PresetManagerGetFavoritePresetName");
    return Text(
        EntryAs<TPresetManagerGetFavoritePresetName>(*this, "PresetManagerGetFavoritePresetName")(ImageType, Index));
}

std::string TTrophyPresetsSdkDriver::GetFavoritePresetsRoot() const
{
    KodakHelperLog("PresetManagerGetFavoritePresetsRoot");
    return Text(EntryAs<TPresetManagerGetFavoritePresetsRoot>(*this, "PresetManagerGetFavoritePresetsRoot")());
}

// State is changed only on success. A preset whose text is empty still returns true, because only
// a null pointer counts as failure.
bool TTrophyPresetsSdkDriver::GetFavoritePreset(int32_t ImageType, const std::string& PresetName,
                                                std::string& State) const
{
    KodakHelperLog("PresetManagerGetFavoritePreset");
    const char* state =
        EntryAs<TPresetManagerGetFavoritePreset>(*this, "PresetManagerGetFavoritePreset")(ImageType, PresetName.c_str());
    if (state == nullptr) return false;
    State = state;
    return true;
}

// Built on the first call, which the language makes thread-safe for a local static, and destroyed
// at program exit, which unloads the library. Getting the driver does not load anything yet.
TTrophy2DProcessingSdkDriver& SharedTrophy2DProcessing()
{
    static const std::unique_ptr<TTrophy2DProcessingSdkDriver> driver = std::make_unique<TTrophy2DProcessingSdkDriver>();
    return *driver;
}

TTrophyPresetsSdkDriver& SharedTrophyPresets()
{
    static const std::unique_ptr<TTrophyPresetsSdkDriver> driver = std::make_unique<TTrophyPresetsSdkDriver>();
    return *driver;
}

}  // namespace orbenta::MxSensKodakHelper
