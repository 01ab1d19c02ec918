#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/system/FileOperations.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

int64_t ModificationTime(const struct stat& St)
{
    return static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
}

// The entries of the open folder Fd, read through a copy of the descriptor.
std::vector<std::string> EntryNames(int Fd)
{
    std::vector<std::string> names;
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

}  // namespace

std::unique_ptr<TMap2wImageFolder> TMap2wImageFolder::Open(const std::string& Base, const std::string& Relative,
                                                           int& Error)
{
    Error = 0;
    int fd = ::open(Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = Base;
    size_t start = 0;
    while (fd >= 0 && start < Relative.size()) {
        size_t end = Relative.find('/', start);
        if (end == std::string::npos) end = Relative.size();
        const std::string part = Relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (::mkdirat(fd, part.c_str(), 0700) != 0 && errno != EEXIST) break;
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        ::close(fd);
        fd = next;
        errno = openError;
        path += "/" + part;
    }
    if (fd < 0 || start < Relative.size()) {
        Error = errno;
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd, 0700) != 0) {
        Error = errno != 0 ? errno : EPERM;
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TMap2wImageFolder>(new TMap2wImageFolder(fd, path + "/"));
}

TMap2wImageFolder::~TMap2wImageFolder() { ::close(fd_); }

std::string TMap2wImageFolder::ImageFilePath(const std::string& Name, std::string& Problem) const
{
    if (!IsBareImageFileName(Name)) {
        Problem = "The image \"" + Name + "\" is no file of the image folder";
        return {};
    }
    struct stat st {};
    if (::fstatat(fd_, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Problem = "Cannot open image " + path_ + Name + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        Problem = "The image " + path_ + Name + " is no regular file";
        return {};
    }
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + Name;
}

void TMap2wImageFolder::Clear()
{
    for (const std::string& name : EntryNames(fd_)) {
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd_, name.c_str(), 0);
    }
    lastTick_.clear();
}

TMap2wImageFolder::TScanResult TMap2wImageFolder::Scan(TImageDetectedList& Detected)
{
    TScanResult result;
    std::map<std::string, TSeen> thisTick;
    for (const std::string& name : EntryNames(fd_)) {
        if (name.front() == '.' || !MatchesFileMask(name, "*.nfo")) continue;
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const TSeen seen{st.st_size, ModificationTime(st)};
        thisTick[name] = seen;
        // MAP2W may still be writing a file that changed since the last tick.
        const auto before = lastTick_.find(name);
        if (before == lastTick_.end() || before->second.Size != seen.Size || before->second.Time != seen.Time)
            continue;
        TImageInfo* listed = Detected.Find(name);
        if (listed != nullptr) {
            if (listed->FileTime == seen.Time) continue;
            listed->FileTime = seen.Time;
            result.ChangedTimes.push_back(name);
            continue;
        }
        auto info = std::make_unique<TImageInfo>();
        info->FileName = name;
        info->FileTime = seen.Time;
        if (!ReadImageInfoAt(fd_, name, *info, result.Problems)) continue;
        auto copy = std::make_unique<TImageInfo>(*info);
        Detected.Add(std::move(info));
        result.NewImages.push_back(std::move(copy));
    }
    lastTick_ = std::move(thisTick);
    return result;
}

}  // namespace orbenta::ObDrvAcqActeon
