/*
 * Finds a vendor library below the program's library folder, loads it once and writes the address
 * of each listed entry through the caller's pointers. Path() is built anew from the SDK and file
 * names on each use. A load that binds ends with the required entries in place; otherwise the
 * library is unloaded and the reason stands in problem_.
 */
#include "acquisition/loader/VendorLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>

#include "platform/win/DynamicLibrary.h"
#include "platform/win/PluginNote.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

std::string VendorSdkFolder(const std::string& Sdk)
{
    return (std::filesystem::path(ProgramLibraryFolder()) / "vendor" / Sdk).string();
}

TVendorLibrary::TVendorLibrary(std::string Sdk, std::string FileName) : sdk_(std::move(Sdk)), fileName_(std::move(FileName))
{
}

TVendorLibrary::~TVendorLibrary() { Unload(); }

std::string TVendorLibrary::Path() const { return (std::filesystem::path(VendorSdkFolder(sdk_)) / fileName_).string(); }

bool TVendorLibrary::IsInstalled() const
{
    std::error_code error;
    // With the error code an unreadable path gives false instead of an exception.
    return std::filesystem::is_regular_file(Path(), error);
}

bool TVendorLibrary::Load(const std::vector<TEntry>& Entries)
{
    // A repeated call returns before it looks at Entries, so targets passed only then stay
    // unbound.
    if (handle_ != nullptr) return true;
    problem_.clear();
    const std::string path = Path();
    if (!IsInstalled()) {
        problem_ = "The vendor library " + fileName_ + " is not installed: " + path + " is missing.";
        return false;
    }
    std::string reason;
    handle_ = LoadPluginLibrary(path, reason);
    if (handle_ == nullptr) {
        problem_ = "The vendor library " + path + " could not be loaded: " + reason;
        return false;
    }
    std::string missing;
    for (const TEntry& entry : Entries) {
        *entry.Target = ::dlsym(handle_, entry.Name);
        // The loop goes on after a miss, so that two missing entries A and B are reported together
        // as "A, B".
        if (*entry.Target == nullptr && entry.Required) missing += (missing.empty() ? "" : ", ") + std::string(entry.Name);
    }
    if (missing.empty()) return true;
    problem_ = "The vendor library " + path + " lacks the entries " + missing + ".";
    // Optional entries that were found are cleared too, since the unload below can make their
    // addresses invalid.
    for (const TEntry& entry : Entries) *entry.Target = nullptr;
    Unload();
    return false;
}

void TVendorLibrary::Unload()
{
    if (handle_ == nullptr) return;
    ::dlclose(handle_);
    handle_ = nullptr;
}

std::string TVendorLibrary::VersionText() const
{
    std::string error;
    if (const std::optional<TPluginNote> note = ReadPluginNote(Path(), error); note && !note->Version.empty())
        return note->Version;
    return "(no versioninfo)";
}

}  // namespace orbenta
