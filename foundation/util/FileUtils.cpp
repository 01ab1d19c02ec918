#include "foundation/util/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <vector>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

bool AnyEntryAt(const std::string& name)
{
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0;
}

// Deletes the entries of the open folder dirfd, stopping at the first failure. Symbolic links
// are removed as links and never followed. With fixPermissions, a subfolder that its owner may
// not write, read or enter gets those permissions first (files need none to be deleted here).
bool ClearFolderAt(int dirfd, bool recursive, bool fixPermissions)
{
    std::vector<std::string> names;
    if (!ListFolderAt(dirfd, names)) return false;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT) return false;
            continue;
        }
        if (!recursive) continue;
        if (fixPermissions && (st.st_mode & S_IRWXU) != S_IRWXU &&
            ::fchmodat(dirfd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const int subfd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (subfd < 0) return false;
        const bool cleared = ClearFolderAt(subfd, true, fixPermissions);
        ::close(subfd);
        if (!cleared || ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0) return false;
    }
    return true;
}

// "\" counts as a delimiter in stored paths.
std::string Slashed(std::string_view path)
{
    std::string result(path);
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

bool IsUncForm(std::string_view path)
{
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

// "//server" or "//server/share", with or without a trailing delimiter.
bool IsShareRoot(std::string_view path)
{
    if (!IsUncForm(path)) return false;
    int parts = 0;
    bool inPart = false;
    for (size_t i = 2; i < path.size(); ++i) {
        const bool delimiter = path[i] == '/' || path[i] == '\\';
        if (!delimiter && !inPart) ++parts;
        inPart = !delimiter;
    }
    return parts <= 2;
}

bool IsNetworkFileSystem(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
    case 0x0BD00BD0:  // Lustre
        return true;
    default: return false;
    }
}

}  // namespace

bool ListFolderAt(int FolderFd, std::vector<std::string>& Names)
{
    return ForEachNameAt(FolderFd, [&](std::string_view Name) { Names.emplace_back(Name); });
}

bool ForEachNameAt(int FolderFd, const std::function<void(std::string_view Name)>& Each)
{
    const int dup = ::fcntl(FolderFd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return false;
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return false;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") Each(name);
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

// The name alone cannot tell: compare the folder with the root by device and inode.
bool IsFileSystemRoot(int FolderFd)
{
    struct stat folder {}, root {};
    return ::fstat(FolderFd, &folder) == 0 && ::stat("/", &root) == 0 && folder.st_dev == root.st_dev &&
           folder.st_ino == root.st_ino;
}

int64_t FileSizeByName(const std::string& FileName)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok ? static_cast<int64_t>(st.st_size) : -1;
}

bool CanOpenFileReadWrite(const std::string& FileName)
{
    const int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void UniqueFileNameVariant(const std::string& Base, const std::string& Ext, std::string& Name)
{
    Name = Format("%s.%s", Base, Ext);
    for (int n = 1; AnyEntryAt(Name); ++n) Name = Format("%s (%d).%s", Base, n, Ext);
}

std::string GetUniqueTempFileName(const std::string& Prefix, const std::string& Ext)
{
    const std::string folder = IncludeTrailingPathDelimiter(SystemFolderPath(TSystemFolder::Temp));
    std::random_device random;
    std::uniform_int_distribution<int> digits(0, 9999);
    std::string name;
    // Ten thousand names: give up after many more draws than that and leave the last name to
    // the caller, whose own creation then reports the problem.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        name = folder + AnsiLowerCase(Prefix + Format("%.4d", digits(random)) + Ext);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        if (errno != EEXIST) break;
    }
    return name;
}

int32_t CountPathDelimiters(std::string_view Text)
{
    int32_t count = 0;
    for (const char c : Text)
        if (c == '\\' || c == '/') ++count;
    return count;
}

bool IsNetworkPath(const std::string& Path)
{
    if (Path.size() < 2) return false;
    if (IsUncForm(Path)) return true;
    // The nearest existing folder tells on which file system the path lies.
    std::filesystem::path probe = std::filesystem::absolute(Slashed(Path)).lexically_normal();
    for (;;) {
        struct statfs fs {};
        if (::statfs(probe.c_str(), &fs) == 0) return IsNetworkFileSystem(fs.f_type);
        if (!probe.has_relative_path()) return false;
        probe = probe.parent_path();
    }
}

std::string GetShellDisplayPath(const std::string& FileName)
{
    if (!AnyEntryAt(FileName)) return FileName;
    return ExtractFilePath(FileName) + ExtractFileName(FileName);
}

bool DeleteDirContents(const std::string& Folder, bool Recursive)
{
    if (Folder.empty()) return true;
    if (IsShareRoot(Folder)) return true;
    const std::string folder = Slashed(Folder);
    // The named folder itself may be a link (to a data disk, say); what lies below is not followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;  // nothing there to delete
    const bool result = IsFileSystemRoot(fd) || ClearFolderAt(fd, Recursive, true);
    ::close(fd);
    return result;
}

bool DeleteDirRecursive(const std::string& Folder)
{
    if (Folder.empty()) return false;
    const std::string folder = ExcludeTrailingPathDelimiter(Slashed(Folder));
    if (folder.empty()) return false;  // "/"
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return ::unlink(folder.c_str()) == 0;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool cleared = !IsFileSystemRoot(fd) && ClearFolderAt(fd, true, false);
    ::close(fd);
    return cleared && ::rmdir(folder.c_str()) == 0;
}

TDateTime FileTimeToDateTime(const timespec& Time)
{
    tm local{};
    if (!::localtime_r(&Time.tv_sec, &local)) return 0;
    TDateTime result = 0;
    if (!TryEncodeDateTime(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                           static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
                           static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(std::min(local.tm_sec, 59)),
                           static_cast<uint16_t>(Time.tv_nsec / 1000000), result))
        return 0;
    return result;
}

timespec DateTimeToFileTime(TDateTime Value)
{
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(Value, year, month, day, hour, minute, second, msec);
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return timespec{::mktime(&local), static_cast<long>(msec) * 1000000L};
}

int32_t MediaFileKind(std::string_view Name)
{
    const std::string extension = LowerCase(ExtractFileExt(Name));
    if (extension == ".wav") return 1;
    if (extension == ".mov") return 2;
    if (extension == ".avi") return 3;
    return 0;
}

}  // namespace orbenta
