/*
 * Holds one library handle and its path, looks up symbols in it and asks the library itself for
 * its build tag.
 */
#include "acquisition/loader/PluginModule.h"

#include <dlfcn.h>

#include <cstring>

#include "acquisition/interfaces/MxExport.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

bool TObPluginModule::Load(const std::string& Path, std::string& Error)
{
    // The old library goes first, so a failed load leaves the object empty.
    Unload();
    handle_ = LoadPluginLibrary(Path, Error);
    if (handle_ == nullptr) return false;
    path_ = Path;
    return true;
}

void TObPluginModule::Unload()
{
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

void* TObPluginModule::RawSymbol(const char* Name) const
{
    return handle_ != nullptr ? ::dlsym(handle_, Name) : nullptr;
}

bool TObPluginModule::HasOwnBuildTag(std::string& Tag) const
{
    const auto buildTag = Symbol<TObPluginBuildTag>("ObPluginBuildTag");
    const char* tag = nullptr;
    try {
        if (buildTag != nullptr) tag = buildTag();
    } catch (...) {
        // Nothing a plug-in throws crosses into the program.
        tag = nullptr;
    }
    // A library without the export, one whose export throws and one that returns null all report
    // "none".
    Tag = tag != nullptr ? tag : "none";
    return tag != nullptr && std::strcmp(tag, OB_PLUGIN_BUILD_TAG) == 0;
}

}  // namespace orbenta
