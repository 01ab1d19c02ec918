// Loads the directory plug-in chosen by number and asks it for the workstation's location.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/DirectoryPluginsIntf.h"
#include "app/roles/directory/AdPluginIntf.h"

namespace orbenta {

class TObSettingsMgr;

inline constexpr int32_t E_FAIL_RESULT = static_cast<int32_t>(0x80004005u);

// The number of a plug-in file name without extension: the value of its last four characters,
// 0 when they are not digits.
int32_t AdPluginIndexFromName(const std::string& Name);
// The names without extension of the plug-in files in Folder ("Ad*.so"), sorted.
std::vector<std::string> AdPluginFileNames(const std::string& Folder);
std::string AdPluginIndexToText(int32_t Index);

// The stored configuration text of a plug-in (settings group GROUP_AD, key = its number). The
// text may hold the plug-in's credentials: it is stored enciphered.
std::string ReadAdPluginConfig(TObSettingsMgr& Settings, int32_t Index);
void WriteAdPluginConfig(TObSettingsMgr& Settings, int32_t Index, const std::string& Config);

class TAdPlugInManager : public IDirectoryPlugins, private IAdPluginHost {
public:
    TAdPlugInManager(void* AppHandle, std::string PluginFolder, ISessionData* Session);
    ~TAdPlugInManager() override;
    TAdPlugInManager(const TAdPlugInManager&) = delete;
    TAdPlugInManager& operator=(const TAdPlugInManager&) = delete;

    // Nothing when Number is loaded already; 0 unloads. Raises Exception "Load AD Plugin: invalid
    // plugin index: %d" for numbers other than 1000, 1001, 1003, and with the cause when the
    // plug-in's file is missing, not a plug-in of this version or does not initialise.
    void LoadPlugin(int32_t Number, const std::string& Config) override;
    void Unload();
    void UnloadPlugin() override { Unload(); }
    int32_t PluginNumber() const { return number_; }
    const std::string& Folder() const { return folder_; }
    // The session the plug-ins are shown (the core's, once it exists).
    void SetSessionData(ISessionData* Session) { session_ = Session; }

    // Raises "?No plugin is selected" without a plug-in.
    int32_t Configure(void* OwnerWindow, std::string& Config);
    // E_FAIL_RESULT and an empty text without a plug-in.
    int32_t GetLocationID(std::string& Text);
    int32_t GetLocations(std::string& Text);
    // The location ID, empty when the plug-in knows none.
    std::string GetLocationId() override;

private:
    void* GetAppHandle() override { return appHandle_; }
    ISessionData* GetSessionData() override { return session_; }
    std::string GetLangText(int32_t Id) override;
    std::string GetLangTextDots(int32_t Id) override;
    std::string GetLangTextColon(int32_t Id) override;

    void* appHandle_;
    std::string folder_;
    ISessionData* session_;
    int32_t number_ = 0;
    void* library_ = nullptr;
    IAdPlugin* plugin_ = nullptr;
};

// The program-wide manager: CreateAdPluginManager replaces it with one without a plug-in.
void CreateAdPluginManager(void* AppHandle, const std::string& PluginFolder, ISessionData* Session);
void FreeAdPluginManager();
TAdPlugInManager* AdPluginManager();
bool AdPluginActive();

}  // namespace orbenta
