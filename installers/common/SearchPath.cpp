/*
 * Changes PATH by splitting it into a list of entries, editing the list and writing the joined
 * text back with setenv. Both public functions read the current value afresh on each call and keep
 * no state between calls, and both leave PATH alone when it cannot be read or the folder does not
 * exist.
 */
#include "installers/common/SearchPath.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

// No value means that PATH is missing or too long; a PATH that is set but empty gives an empty
// list instead.
std::optional<std::vector<std::string>> ReadSearchPathEntries()
{
    const char* value = ::getenv("PATH");
    if (!value) return std::nullopt;
    const std::string path = value;
    if (path.size() > SearchPathLimit) return std::nullopt;
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(':', start);
        // Entries are trimmed and blank ones dropped, so "/a: :/b" is written back as "/a:/b".
        const std::string entry = Trim(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!entry.empty()) entries.push_back(entry);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

bool WriteSearchPathEntries(const std::vector<std::string>& entries)
{
    std::string path;
    for (const std::string& entry : entries) path += (path.empty() ? "" : ":") + entry;
    if (path.size() > SearchPathLimit) return false;
    return ::setenv("PATH", path.c_str(), 1) == 0;
}

bool SearchPathFolderExists(const std::string& folder)
{
    // With an error code the test does not throw on a file system error and just gives false.
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

}  // namespace

bool PutFolderInSearchPath(const std::string& Folder, bool AtFront)
{
    std::optional<std::vector<std::string>> entries = ReadSearchPathEntries();
    if (!entries || !SearchPathFolderExists(Folder)) return false;
    const auto found = std::find(entries->begin(), entries->end(), Folder);
    if (found != entries->end()) {
        if (!AtFront) return false;
        entries->erase(found);
        entries->insert(entries->begin(), Folder);
        // The entry only moves, so the result stays false: the folder was in PATH before.
        WriteSearchPathEntries(*entries);
        return false;
    }
    if (AtFront)
        entries->insert(entries->begin(), Folder);
    else
        entries->push_back(Folder);
    return WriteSearchPathEntries(*entries);
}

bool RemoveFolderFromSearchPath(const std::string& Folder)
{
    std::optional<std::vector<std::string>> entries = ReadSearchPathEntries();
    if (!entries || !SearchPathFolderExists(Folder)) return false;
    const auto found = std::find(entries->begin(), entries->end(), Folder);
    if (found == entries->end()) return true;
    entries->erase(found);
    return WriteSearchPathEntries(*entries);
}

}  // namespace orbenta
