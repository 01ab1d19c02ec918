/*
 * Each look lists the folder, stats the visible names that match the mask and compares size and
 * time with what the look before left in lastLook_. A file is returned from its second unchanged
 * look on, and again at each later look while it stays so.
 */
#include "foundation/system/SettledFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/system/FileOperations.h"

namespace orbenta {
namespace {

int64_t ModificationTime(const struct stat& St)
{
    return static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
}

}  // namespace

std::vector<std::string> FolderEntryNames(int Fd)
{
    std::vector<std::string> names;
    // Opening "." gives the listing a read position of its own, so each call starts at the first
    // entry and Fd's position stays put.
    const int copy = ::openat(Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<TSettledFile> TSettledFileScan::Scan(int Fd)
{
    std::vector<TSettledFile> settled;
    std::map<std::string, TSeen> thisLook;
    for (const std::string& name : FolderEntryNames(Fd)) {
        if (name.front() == '.' || !MatchesFileMask(name, mask_)) continue;
        struct stat st {};
        if (::fstatat(Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const TSeen seen{st.st_size, ModificationTime(st)};
        // Kept even when the file changed: 100 bytes, then 250, then 250 again is returned at the
        // third look.
        thisLook[name] = seen;
        const auto before = lastLook_.find(name);
        if (before == lastLook_.end() || before->second.Size != seen.Size || before->second.Time != seen.Time) continue;
        settled.push_back({name, seen.Size, seen.Time});
    }
    lastLook_ = std::move(thisLook);
    return settled;
}

}  // namespace orbenta
