// One plug-in library of the program (an X-ray module or a CT driver), loaded from the program's
// library folder, checked for the interface version of the configuration link and started with
// the link (see ConfigLinkIntf.h for the boundary).
#pragma once

#include <string>

#include "acquisition/interfaces/ConfigLinkIntf.h"

namespace orbenta {

class TObPluginLibrary {
public:
    TObPluginLibrary() = default;
    TObPluginLibrary(const TObPluginLibrary&) = delete;
    TObPluginLibrary& operator=(const TObPluginLibrary&) = delete;
    // Releases the plug-in object, then unloads the library.
    ~TObPluginLibrary();

    // Loads FileName from Folder (empty: the program's library folder), checks its version and
    // creates its object with Link. False with the reason in Error (a refused or unloadable file,
    // missing entry points, another interface version, a plug-in that did not start); nothing
    // stays loaded then.
    bool Load(const std::string& FileName, const std::string& Folder, IConfigLink* Link, std::string& Error);
    void Unload();

    // The plug-in object (nullptr when nothing is loaded); ask it for its kind's interface.
    IInterface* Plugin() const { return plugin_.get(); }
    const std::string& FileName() const { return fileName_; }

private:
    void* handle_ = nullptr;
    IntfPtr<IInterface> plugin_;
    std::string fileName_;
};

}  // namespace orbenta
