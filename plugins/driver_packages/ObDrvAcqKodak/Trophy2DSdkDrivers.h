// The bindings of the vendor's 2D image-processing SDK: each loads its library, resolves every
// entry the SDK has (those no caller calls too, so that a library of another version is
// refused as a whole) and calls through them.
//
// Where the libraries come from: the installation's folder of the vendor's SDK,
// lib/orbenta/vendor/trophy/ (beside its acquisition library), loaded by full path through the
// program's checked loader. Nothing is looked up on the system's library path and PATH is never
// changed; without the file there a library does not load.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqKodak/Trophy2DSdkIntf.h"

namespace orbenta::MxSensKodakHelper {

// A line of the helper's log (through the application base core's log).
void KodakHelperLog(const std::string& Text);

// The folder of the SDK's libraries.
std::string TrophySdkFolder();

// One SDK library and its required entries (its optional ones nobody calls).
class TTrophySdkLibrary {
public:
    struct TTexts {
        const char* FileName;
        const char* Title;  // "2D Processing library", "Trophy Presets library"
        const char* LoadException;
        const char* UnloadException;
    };
    TTrophySdkLibrary(TTexts Texts, std::vector<const char*> Required);
    ~TTrophySdkLibrary();
    TTrophySdkLibrary(const TTrophySdkLibrary&) = delete;
    TTrophySdkLibrary& operator=(const TTrophySdkLibrary&) = delete;

    // Loads the library and resolves its entries; false (and the library unloaded) when it cannot
    // be loaded or lacks a required entry. The reasons are errors when Report, else log lines.
    bool Load(bool Report);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    // Whether the library loads: a loaded one answers at once, another is loaded and let go again.
    bool CanLoad();
    // Loads the library (with its errors shown) unless it is; raises "<title> not loaded" when it
    // cannot be.
    void EnsureLoaded();
    // The entry, the library loaded first (EnsureLoaded).
    void* Entry(const char* Name) const;

private:
    TTexts texts_;
    std::vector<const char*> required_;
    void* handle_ = nullptr;
};

class TTrophy2DProcessingSdkDriver : public TTrophySdkLibrary {
public:
    TTrophy2DProcessingSdkDriver();
    void* Create() const;
    void Destroy(void* Processor) const;
    bool LoadImage(void* Processor, const std::string& FileName) const;
    std::string GetImageInformation(void* Processor) const;
    bool EnableAlgo(void* Processor, int32_t Step, int32_t Algo, int32_t Enable) const;
    bool LoadState(void* Processor, const std::string& FileName) const;
    bool SetState(void* Processor, const std::string& State) const;
    void* GetProcessedHBITMAP(void* Processor) const;
    bool GetIntegerValue(void* Processor, int32_t Value, int32_t& Result) const;
    std::string GetStringValue(void* Processor, int32_t Value) const;
};

// The vendor's name of an image type id ("RVG_6" for 16); an unknown id as its number.
std::string TrophyImageTypeIdName(int32_t Id);

class TTrophyPresetsSdkDriver : public TTrophySdkLibrary {
public:
    TTrophyPresetsSdkDriver();
    // Each answers whether the library reported success.
    bool GetImageTypeIdCount(int32_t& Count) const;
    bool GetImageTypeId(int32_t Index, int32_t& Id) const;
    bool GetFavoritePresetCount(int32_t ImageType, int32_t& Count) const;
    // Empty when the library has none.
    std::string GetImageTypeIdName(int32_t Id) const;
    std::string GetFavoritePresetName(int32_t ImageType, int32_t Index) const;
    std::string GetFavoritePresetsRoot() const;
    // The state text; false when there is none.
    bool GetFavoritePreset(int32_t ImageType, const std::string& PresetName, std::string& State) const;
};

// The process's shared bindings, made on first use; they keep their libraries loaded between
// calls and let them go when the process's library unloads.
TTrophy2DProcessingSdkDriver& SharedTrophy2DProcessing();
TTrophyPresetsSdkDriver& SharedTrophyPresets();

}  // namespace orbenta::MxSensKodakHelper
