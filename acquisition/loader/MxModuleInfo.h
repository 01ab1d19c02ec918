// The description of one X-ray module library (module name, description, interface version and
// its connection types with their categories) and the library itself, loaded only when one of
// its modules is created. The description comes from the library's cache file, from the
// description note the library carries (read without running any of its code), or from a module
// of the loaded library. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/loader/DummyConfigLink.h"
#include "acquisition/loader/MxLibrary.h"

namespace orbenta {

class TCustomIniFile;
class TMxModuleInfo;
struct TPluginNote;

// The module interface version a library's note gives: the number its version text starts with
// ("15.2.7" gives 15); 0 when it starts with none.
int32_t NoteInterfaceVersion(const TPluginNote& Note);

// One device connection type of a library.
struct TMxDriverInfo {
    TMxModuleInfo* Owner = nullptr;
    std::string DriverID;
    std::string Description;
    TXrayDeviceCategories SupportedCategories = 0;
};

// What every library of one run shares when it is started: the handles for InitObDLL and the one
// configuration link: the program's own when it is given (it outlives every library), else a
// neutral one made when the first library is loaded.
class TMxLibraryStart {
public:
    TMxLibraryStart(TObHandle MainInstance, TObHandle MainWindow, IConfigLink* ProgramLink = nullptr)
        : mainInstance_(MainInstance), mainWindow_(MainWindow), programLink_(ProgramLink)
    {
    }
    TMxLibraryStart(const TMxLibraryStart&) = delete;
    TMxLibraryStart& operator=(const TMxLibraryStart&) = delete;

    TObHandle MainWindow() const { return mainWindow_; }
    IConfigLink* Link();

private:
    TObHandle mainInstance_;
    TObHandle mainWindow_;
    IConfigLink* programLink_;
    std::unique_ptr<TDummyConfigLink> link_;
};

class TMxModuleInfo {
public:
    // An empty, unloaded description of the library FileName (without folder) in Folder, started
    // with Start when it is loaded (Start outlives the description).
    TMxModuleInfo(std::string FileName, std::string Folder, TMxLibraryStart& Start);
    TMxModuleInfo(const TMxModuleInfo&) = delete;
    TMxModuleInfo& operator=(const TMxModuleInfo&) = delete;
    // Unloads the library.
    ~TMxModuleInfo();

    // Loads and starts the library (version, build tag, InitObDLL). True when modules can be
    // created; the messages are logged and appended to ErrorText. Version is what the library
    // reported (0 when it could not be asked).
    bool LoadLibrary(std::string& ErrorText, int32_t& Version);
    // A new module bound to Host (may be nullptr), loading the library first when needed; nullptr
    // after an error message. The first module of a loaded library also describes it: its name,
    // description and connection types replace what the note said, and the cache file is
    // written again (see SetCacheFile).
    IntfPtr<IXRayModule> CreateModule(IMxXRayModuleManager* Host);
    // Loads the library, lets a module without host describe it (name, description, connection
    // types, interface version) and writes the cache file; the library stays loaded. False when
    // it cannot be loaded or make a module: the messages are logged and appended to ErrorText,
    // and the cache file is left alone, so the next refresh tries again.
    bool DescribeByLoading(std::string& ErrorText);
    // ExitObDLL and unload; the caller has released every module of the library.
    void Unload();
    bool IsLoaded() const { return library_.IsLoaded(); }

    // Fills the description from a cache file (section "general" and "driver_%d"). False, with no
    // description, when ModuleName or ModuleDescription is missing.
    bool ReadFromIni(const TCustomIniFile& Ini, const std::string& FileName);
    // Fills the description from the library's note: name, description, and the interface
    // version the version text starts with; no connection types (only a loaded library tells
    // them).
    void ReadFromNote(const TPluginNote& Note);
    // Fills the description from a module of the library; InterfaceVersion is not touched.
    void ReadFromModule(const std::string& FileName, IXRayModule& Module);
    // Writes the description into a cache file (nothing without a file name).
    void WriteToIni(TCustomIniFile& Ini) const;

    // The cache file this description is kept in, and the library's size and time it was made
    // for ("PackageSize", "PackageTime"); written again when a module describes the library.
    void SetCacheFile(std::string Path, int64_t PackageSize, std::string PackageTime);
    // Writes PackageSize, PackageTime and the description into the cache file; a failure is
    // logged and the file left as it was.
    void WriteCacheFile() const;

    // The description, or the name when the description is empty.
    std::string GetDisplayName() const;
    int GetDriverCount() const { return static_cast<int>(drivers_.size()); }
    // By description (by identifier when it is empty), then by identifier, ignoring case.
    const TMxDriverInfo& GetDriver(int Index) const { return *driversByName_.at(static_cast<size_t>(Index)); }
    // Nullptr when the library has no connection type of that identifier (case ignored).
    const TMxDriverInfo* FindDriver(const std::string& DriverID) const;

    const std::string& Folder() const { return folder_; }
    const std::string& FileName() const { return fileName_; }
    std::string Path() const;
    std::string ModuleName;
    std::string ModuleDescription;
    int32_t InterfaceVersion = 0;

private:
    // Connections keep pointers to the drivers of a description: a new description keeps the
    // objects of the drivers it lists again (updated) and the others alive, unlisted.
    void ClearDrivers();
    // Adds a driver unless one of that identifier is listed already; a driver of that identifier
    // from an earlier description is reused.
    void AddDriver(TMxDriverInfo Driver);

    std::vector<std::unique_ptr<TMxDriverInfo>> drivers_;  // by identifier, ignoring case
    std::vector<TMxDriverInfo*> driversByName_;
    std::vector<std::unique_ptr<TMxDriverInfo>> earlierDrivers_;
    std::string folder_;
    std::string fileName_;
    TMxLibraryStart& start_;
    TMxLibrary library_;
    bool describedByModule_ = false;
    std::string cacheFile_;
    int64_t packageSize_ = 0;
    std::string packageTime_;
};

}  // namespace orbenta
