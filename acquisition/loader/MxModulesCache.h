// The module-info cache: the descriptions of the X-ray module libraries ("Mx*.so", letter case
// ignored) of one module folder, kept in one small ini file per library in the user's cache
// (MxModulesCacheFolder) so that a start runs no library whose description is kept. A cache file
// is used while the library's size and time (whole seconds) are those it was written for;
// otherwise a library whose note says it is one of ours is loaded once, and a module without
// host describes it with its connection types (a first device is chosen from them). Any other
// library is loaded only when one of its modules is created. One cache exists for the run; main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/loader/MxModuleInfo.h"

namespace orbenta {

class TCustomIniFile;
struct TProgramSettings;

// One library file found in the module folder.
struct TFileInfo {
    std::string Name;   // without folder
    int64_t Size = 0;   // bytes
    int64_t Time = 0;   // last write, whole seconds since 1970
};

// The libraries of Folder whose names match "mx*.so" in any letter case (regular files, links
// to them included), sorted by name ignoring case. Empty when the folder cannot be read.
std::vector<TFileInfo> ListMxLibraries(const std::string& Folder);

// Time as a cache file keeps it: the local time "yyyy-mm-dd HH:nn:ss", or "yyyy-mm-dd" when the
// time of day is 0.
std::string PackageTimeText(int64_t Time);

class TMxModulesCache {
public:
    // MainInstance and MainWindow go to every library's InitObDLL with ProgramLink, the program's
    // configuration link (it outlives the cache); without one a neutral link answers.
    explicit TMxModulesCache(TObHandle MainInstance = nullptr, TObHandle MainWindow = nullptr,
                             IConfigLink* ProgramLink = nullptr);
    // Frees every description (unloading their libraries) first.
    ~TMxModulesCache();
    TMxModulesCache(const TMxModulesCache&) = delete;
    TMxModulesCache& operator=(const TMxModulesCache&) = delete;

    // Rebuilds the cache from ModuleFolder (the program's library folder when empty). Cache files
    // that are out of date are written again; messages about libraries are shown once, as a
    // warning, at the end.
    void Refresh(const std::string& ModuleFolder);
    // Frees every description and unloads their libraries.
    void Clear();

    bool Loaded() const { return loaded_; }
    const std::string& ModuleFolder() const { return moduleFolder_; }
    const std::string& CacheFolder() const { return cacheFolder_; }
    int GetCount() const { return static_cast<int>(modules_.size()); }
    // In display-name order.
    TMxModuleInfo& GetModule(int Index) const { return *byName_.at(static_cast<size_t>(Index)); }
    // The first description in file-name order whose ModuleName equals Name ignoring case;
    // nullptr when none or Name is empty.
    TMxModuleInfo* FindModule(const std::string& Name) const;

private:
    // The description of Library: from its cache file while that is fresh, else from the
    // library loaded once (the note names a library of ours first), written into the cache file.
    std::unique_ptr<TMxModuleInfo> Describe(const TFileInfo& Library);

    TMxLibraryStart start_;
    std::string cacheFolder_;
    std::string moduleFolder_;
    std::vector<std::unique_ptr<TMxModuleInfo>> modules_;  // by file name, ignoring case
    std::vector<TMxModuleInfo*> byName_;                   // by display name, ignoring case
    bool loaded_ = false;
    std::string errors_;  // what loading the libraries of one refresh reported
};

// What LoadXrayModules asks of the module manager.
class IMxModuleRegistry {
public:
    // The host the modules are created with.
    virtual IMxXRayModuleManager* ModuleHost() = 0;
    // Whether the manager holds a module of the library FileName (without folder, case ignored).
    virtual bool HasModuleOfFile(const std::string& FileName) = 0;
    // Takes a new module made from Info's library.
    virtual void AddModule(const IntfPtr<IXRayModule>& Module, TMxModuleInfo& Info) = 0;

protected:
    ~IMxModuleRegistry() = default;
};

// Creates the modules the four "Inform;%d" sections of Config name (every cached module with
// AllModules) and hands each new one to Registry with its configuration (settings group 2, the
// ini named after the library without extension) and tooth status loaded. Refreshes Cache from
// the module folder of the program settings (MxDriverPath) first when it is not loaded. Names no
// cached library has are skipped.
void LoadXrayModules(TMxModulesCache& Cache, bool AllModules, const TCustomIniFile& Config,
                     const TProgramSettings& Settings, IMxModuleRegistry& Registry);

}  // namespace orbenta
