/*
 * Walks from the base folder down to the image folder one part at a time and keeps the last
 * descriptor for the object's life; checks, deletions and scans work relative to it. Scan joins
 * two memories: settled_ tells which information files have stopped changing, the caller's
 * Detected list which ones were already reported. ImageFilePath separately turns an image name
 * into a path that can be opened.
 */
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orbenta::ObDrvAcqActeon {

std::unique_ptr<TMap2wImageFolder> TMap2wImageFolder::Open(const std::string& Base, const std::string& Relative,
                                                           int& Error)
{
    Error = 0;
    int fd = ::open(Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = Base;
    size_t start = 0;
    // With "Orbenta/Acteon/PsPix-2" (22 characters) start goes 0, 8, 15, 23 and the loop ends;
    // empty parts, as in "a//b", are skipped.
    while (fd >= 0 && start < Relative.size()) {
        size_t end = Relative.find('/', start);
        if (end == std::string::npos) end = Relative.size();
        const std::string part = Relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (::mkdirat(fd, part.c_str(), 0700) != 0 && errno != EEXIST) break;
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved because the close below may overwrite errno.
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
    // Without following links, a link is described as a link and fails the regular file test
    // below.
    struct stat st {};
    if (::fstatat(fd_, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Problem = "Cannot open image " + path_ + Name + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        Problem = "The image " + path_ + Name + " is no regular file";
        return {};
    }
    // With descriptor 7, "a.tif" becomes "/proc/self/fd/7/a.tif". Such a path works only in this
    // process and while this object keeps the descriptor open.
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + Name;
}

void TMap2wImageFolder::Clear()
{
    for (const std::string& name : FolderEntryNames(fd_)) {
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd_, name.c_str(), 0);
    }
    settled_.Forget();
}

TMap2wImageFolder::TScanResult TMap2wImageFolder::Scan(TImageDetectedList& Detected)
{
    TScanResult result;
    for (const TSettledFile& file : settled_.Scan(fd_)) {
        TImageInfo* listed = Detected.Find(file.Name);
        if (listed != nullptr) {
            if (listed->FileTime == file.Time) continue;
            listed->FileTime = file.Time;
            result.ChangedTimes.push_back(file.Name);
            continue;
        }
        auto info = std::make_unique<TImageInfo>();
        info->FileName = file.Name;
        info->FileTime = file.Time;
        // A file that cannot be read stays unlisted, so a later tick that returns it tries again.
        if (!ReadImageInfoAt(fd_, file.Name, *info, result.Problems)) continue;
        // The caller gets its own copy, which outlives a Clear of the list.
        auto copy = std::make_unique<TImageInfo>(*info);
        Detected.Add(std::move(info));
        result.NewImages.push_back(std::move(copy));
    }
    return result;
}

}  // namespace orbenta::ObDrvAcqActeon
