// The host's side of the acquisition driver packages: one package library file
// (TDriverPackageItem), loaded on demand through the program's plug-in loader with its data
// version checked, and the package folder with the package files listed in it
// (TDriverPackageManager). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "acquisition/loader/PluginModule.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TDriverPackageManager;

class TDriverPackageItem {
public:
    TDriverPackageItem(TDriverPackageManager& Manager, std::string FileName);
    TDriverPackageItem(const TDriverPackageItem&) = delete;
    TDriverPackageItem& operator=(const TDriverPackageItem&) = delete;
    // Freeing an item unloads it.
    ~TDriverPackageItem();

    // Loads the library when needed and creates its package. A library that cannot be opened is
    // reported and gives false; any later failure (entry point, data version, creation) raises
    // with RaiseOnError, else it is reported, the library unloaded and false returned.
    bool Load(bool RaiseOnError);
    // Releases the package and frees the library.
    void Unload();
    // Releases only the package reference; the library stays.
    void ReleasePackage();
    bool IsLoaded() const { return module_.IsLoaded(); }
    // The package's driver of that id (letter case ignored), loading the package when needed
    // (not raising); none without a package or such a driver.
    IntfPtr<IDriver> FindDriver(const std::string& DriverId);

    // Folder with a trailing delimiter and the file name.
    std::string Path() const;

    TDriverPackageManager& Manager;
    const std::string FileName;
    IntfPtr<IDriverPackage> Package;
    // "Driver package settings": handed to the package at creation, neither loaded nor stored.
    IntfPtr<IPersistentValues> Settings;
    uint16_t Major = 0;
    uint16_t Minor = 0;
    // From the folder listing.
    uint32_t Size = 0;
    TDateTime Time = 0;

private:
    void LoadPackage();

    TObPluginModule module_;
};

class TDriverPackageManager {
public:
    explicit TDriverPackageManager(IAppIntfForDriverPackages* AppIntf);

    // List the folder first when it has not been listed yet.
    int32_t GetCount();
    TDriverPackageItem& GetItem(int32_t Index);
    // By file name, letter case ignored; none when not listed.
    TDriverPackageItem* FindPackage(const std::string& FileName);
    // Lists the package files ("ObDrvAcq*.so", letter case ignored) of the folder in the order the
    // file system gives them; no library is loaded. False when a file could not be taken.
    bool Scan();
    // Only a different folder takes effect: a listed folder is forgotten (its packages unloaded)
    // first. A relative folder lies in the program's library folder of the installation, never in
    // the current folder; an empty one is the program's library folder itself.
    void SetFolder(const std::string& Folder);
    const std::string& Folder() const { return folder_; }
    // Forgets (and so unloads) every item; the folder counts as not listed.
    void Clear();
    // Releases the package reference of every item; the libraries stay loaded.
    void ReleaseAll();
    bool Scanned() const { return scanned_; }

    IAppIntfForDriverPackages* const AppIntf;

private:
    std::string folder_;
    std::vector<std::unique_ptr<TDriverPackageItem>> items_;
    bool scanned_ = false;
};

// Whether Name is a package library's file name: "ObDrvAcq*.so", letter case ignored.
bool IsDriverPackageFileName(const std::string& Name);

}  // namespace orbenta
