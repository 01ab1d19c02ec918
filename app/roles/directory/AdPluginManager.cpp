/*
 * Finds the directory plug-in with a given number in the plug-in folder, loads it and passes the
 * program's location queries on to it. LoadPlugin looks up the file, opens the library, checks its
 * interface version, creates the plug-in object and initializes it with the manager as its host;
 * Unload undoes this in reverse. At most one plug-in is loaded at a time, and number 0 stands for
 * none. The free functions at the end hold the program's single manager, and others read and write
 * each plug-in's enciphered settings.
 */
#include "app/roles/directory/AdPluginManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

std::unique_ptr<TAdPlugInManager>& Instance()
{
    static std::unique_ptr<TAdPlugInManager> instance;
    return instance;
}

// The plug-in file of a number: "Ad*<number>.so" in Folder; empty when there is none.
std::string PluginFileOf(const std::string& Folder, int32_t Number)
{
    // The names come sorted, so if two files end in the same number the alphabetically first one
    // is used.
    for (const std::string& stem : AdPluginFileNames(Folder))
        if (AdPluginIndexFromName(stem) == Number) return (std::filesystem::path(Folder) / (stem + ".so")).string();
    return {};
}

}  // namespace

std::vector<std::string> AdPluginFileNames(const std::string& Folder)
{
    std::vector<std::string> names;
    // With the error code, a folder that is missing or cannot be opened gives an empty list
    // instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
        const std::filesystem::path& path = entry.path();
        const std::string stem = path.stem().string();
        // The histogram filter's library shares the prefix; it is no directory plug-in.
        if (path.extension() == ".so" && stem.rfind("Ad", 0) == 0 && stem != "AdaptHistEqualize" &&
            entry.is_regular_file(error))
            names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The number is the last four characters: "AdRoom1001" gives 1001, while "AdRoom" and "Ad1" give
// 0, the value that also means no plug-in.
int32_t AdPluginIndexFromName(const std::string& Name)
{
    if (Name.size() < 4) return 0;
    const std::string digits = Name.substr(Name.size() - 4);
    // The parameter is unsigned char because isdigit is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
    return std::stoi(digits);
}

std::string AdPluginIndexToText(int32_t Index) { return std::to_string(Index); }

// The plug-in's number as text is the setting's name. A plug-in that was never configured yields
// an empty text, and so skips deciphering.
std::string ReadAdPluginConfig(TObSettingsMgr& Settings, int32_t Index)
{
    std::string stored;
    if (!Settings.ReadDbSetting(AdPluginIndexToText(Index), GROUP_AD, stored)) return {};
    return DecipherSecret(TSettingKeyKind::DirectoryPlugins, stored);
}

void WriteAdPluginConfig(TObSettingsMgr& Settings, int32_t Index, const std::string& Config)
{
    // Must use the same key kind as ReadAdPluginConfig, or the text cannot be read back.
    Settings.WriteDbSetting(AdPluginIndexToText(Index), GROUP_AD,
                            EncipherSecret(TSettingKeyKind::DirectoryPlugins, Config));
}

TAdPlugInManager::TAdPlugInManager(void* AppHandle, std::string PluginFolder, ISessionData* Session)
    : appHandle_(AppHandle), folder_(std::move(PluginFolder)), session_(Session)
{
}

TAdPlugInManager::~TAdPlugInManager() { Unload(); }

void TAdPlugInManager::LoadPlugin(int32_t Number, const std::string& Config)
{
    // A different Config for the plug-in already loaded is not passed on; it takes effect only
    // after an Unload.
    if (Number == number_) return;
    // The old plug-in goes before the new number is even checked, so after any exception below no
    // plug-in is loaded.
    Unload();
    if (Number == 0) return;
    if (Number != 1000 && Number != 1001 && Number != 1003)
        throw Exception(Format("Load AD Plugin: invalid plugin index: %d", Number));
    const std::string file = PluginFileOf(folder_, Number);
    if (file.empty()) throw Exception(Format("Load AD Plugin: no plugin %d in %s", Number, folder_));
    // Through the one loader of the program's libraries: a plug-in file or folder that others
    // could change is refused before any of its code runs.
    std::string problem;
    void* library = LoadProgramLibrary(std::filesystem::path(file).filename().string(), folder_, problem);
    if (!library) throw Exception("Load AD Plugin: " + problem);
    const auto version = reinterpret_cast<TObAdPluginInterfaceVersion>(dlsym(library, "ObAdPluginInterfaceVersion"));
    const auto create = reinterpret_cast<TObCreateAdPlugin>(dlsym(library, "ObCreateAdPlugin"));
    // The version is compared before create is called, because an object built to another
    // interface could not be used through IAdPlugin.
    IAdPlugin* plugin = version && create && version() == ObAdPluginVersion ? create() : nullptr;
    if (!plugin) {
        // The members do not hold the library yet, so Unload would not close it.
        dlclose(library);
        throw Exception("Load AD Plugin: " + file + " is not a directory plugin of this version");
    }
    // Set before Initialize, so that a failure can be cleaned up by Unload. Finalize is therefore
    // also called on a plug-in whose Initialize failed.
    library_ = library;
    plugin_ = plugin;
    number_ = Number;
    const int32_t rc = plugin_->Initialize(this, Config);
    if (rc < 0) {
        Unload();
        throw Exception(Format("Load AD Plugin: plugin %d did not initialize (%d)", Number, rc));
    }
}

void TAdPlugInManager::Unload()
{
    // The object's code lies in the library, so it must be released before dlclose; afterwards
    // even the call to Release would jump into unmapped memory. Clearing number_ lets the same
    // plug-in be loaded again. A second call finds nothing to do.
    if (plugin_) {
        plugin_->Finalize();
        plugin_->Release();
        plugin_ = nullptr;
    }
    if (library_) dlclose(library_);
    library_ = nullptr;
    number_ = 0;
}

int32_t TAdPlugInManager::Configure(void* OwnerWindow, std::string& Config)
{
    if (!plugin_) throw Exception("?No plugin is selected");
    return plugin_->Configure(OwnerWindow, Config);
}

int32_t TAdPlugInManager::GetLocationID(std::string& Text)
{
    // Cleared first, so no old text remains when no plug-in is loaded.
    Text.clear();
    return plugin_ ? plugin_->GetLocationID(Text) : E_FAIL_RESULT;
}

int32_t TAdPlugInManager::GetLocations(std::string& Text)
{
    Text.clear();
    return plugin_ ? plugin_->GetLocations(Text) : E_FAIL_RESULT;
}

// For callers that need no error code: a failure, a missing plug-in and an empty location all give
// an empty text.
std::string TAdPlugInManager::GetLocationId()
{
    std::string text;
    return GetLocationID(text) < 0 ? std::string() : text;
}

std::string TAdPlugInManager::GetLangText(int32_t Id) { return GetLangStr(Id); }
std::string TAdPlugInManager::GetLangTextDots(int32_t Id) { return GetLangStrDots(Id); }
std::string TAdPlugInManager::GetLangTextColon(int32_t Id) { return GetLangStrColon(Id); }

void CreateAdPluginManager(void* AppHandle, const std::string& PluginFolder, ISessionData* Session)
{
    // The new manager is built first; the assignment then destroys the old one, which unloads its
    // plug-in. Pointers from AdPluginManager() must not be kept across this call.
    Instance() = std::make_unique<TAdPlugInManager>(AppHandle, PluginFolder, Session);
}

void FreeAdPluginManager() { Instance().reset(); }

// Null before CreateAdPluginManager and after FreeAdPluginManager.
TAdPlugInManager* AdPluginManager() { return Instance().get(); }

bool AdPluginActive() { return Instance() && Instance()->PluginNumber() != 0; }

}  // namespace orbenta
