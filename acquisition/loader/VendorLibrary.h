// A vendor's library as a module or package loads it: only from the installation's folder of its
// SDK, lib/orbenta/vendor/<sdk>/ (one folder per SDK, shared by every module and package that
// uses it), through the program's plug-in loader; never from a folder a setting names. Its
// entries are bound by name: a missing required entry refuses the library with one report naming
// every missing entry, a missing optional entry stays unbound. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

// The installation's folder of an SDK: <program library folder>/vendor/<Sdk>.
std::string VendorSdkFolder(const std::string& Sdk);

class TVendorLibrary {
public:
    struct TEntry {
        const char* Name;
        void** Target;
        bool Required = true;
    };

    // Nothing is loaded yet.
    TVendorLibrary(std::string Sdk, std::string FileName);
    ~TVendorLibrary();
    TVendorLibrary(const TVendorLibrary&) = delete;
    TVendorLibrary& operator=(const TVendorLibrary&) = delete;

    // Loads the library once and binds Entries; false with Problem() saying which library is
    // missing, why it did not load, or which required entries it lacks (then it is unloaded and
    // every target is cleared).
    bool Load(const std::vector<TEntry>& Entries);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }

    // The full path the library is loaded from.
    std::string Path() const;
    // Whether the file is installed.
    bool IsInstalled() const;
    // The library's version as its description note tells it; "(no versioninfo)" without one.
    std::string VersionText() const;
    const std::string& Problem() const { return problem_; }
    const std::string& FileName() const { return fileName_; }

private:
    std::string sdk_;
    std::string fileName_;
    void* handle_ = nullptr;
    std::string problem_;
};

}  // namespace orbenta
