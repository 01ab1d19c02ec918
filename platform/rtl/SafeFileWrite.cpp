#include "platform/rtl/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// A write-only stream on a file descriptor it does not own, buffered because the forms written
// through it are many small fields. A failed write raises the platform's write error.
class TFdWriteStream final : public TStream {
public:
    explicit TFdWriteStream(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (count <= 0) return 0;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        if (buffer_.size() + size_t(count) > kBufferSize) Flush();
        if (size_t(count) >= kBufferSize) {
            WriteOrRaise(bytes, size_t(count));
        } else {
            buffer_.insert(buffer_.end(), bytes, bytes + count);
        }
        written_ += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        if (offset == 0 && origin != TSeekOrigin::soBeginning) return written_;
        throw EStreamError("A file being written cannot seek");
    }
    int64_t Size() override { return written_; }

    void Flush()
    {
        WriteOrRaise(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    void WriteOrRaise(const uint8_t* bytes, size_t count)
    {
        if (WriteAllBytes(fd_, bytes, count) != 0) throw EWriteError();
    }

    int fd_;
    std::vector<uint8_t> buffer_;
    int64_t written_ = 0;
};

std::string TempNameNextTo(const std::string& name)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    return name + "." + IntToHex(static_cast<uint32_t>(random()), 8) + ".tmp";
}

void RaiseCreateError(const std::string& fileName, int error)
{
    throw EFCreateError::ForFile(fileName, SysErrorMessage(error));
}

std::string FolderOf(const std::string& fileName)
{
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// Copies the finished temporary file Temp over Target, both entries of the open folder Folder,
// whose earlier state Old was, through Target's own descriptor (never a link, only that same
// regular file), under an exclusive lock so that writers of the group take turns. 0, EINVAL when
// Target is not a file of another user in a sticky folder, or the errno of the failed step.
int RewriteInPlace(int Folder, const std::string& Temp, const std::string& Target, const struct stat& Old)
{
    struct stat folder {};
    if (::fstat(Folder, &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 || !S_ISREG(Old.st_mode)) return EINVAL;
    const int from = ::openat(Folder, Temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) return errno;
    const int to = ::openat(Folder, Target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        return error;
    }
    struct stat now {};
    int error = ::fstat(to, &now) == 0 ? 0 : errno;
    if (error == 0 && (now.st_dev != Old.st_dev || now.st_ino != Old.st_ino || !S_ISREG(now.st_mode))) error = EINVAL;
    if (error == 0 && ::flock(to, LOCK_EX) != 0) error = errno;
    if (error == 0 && ::ftruncate(to, 0) != 0) error = errno;
    char buffer[1 << 16];
    while (error == 0) {
        const ssize_t count = ::read(from, buffer, sizeof(buffer));
        if (count == 0) break;
        if (count < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        error = WriteAllBytes(to, buffer, static_cast<size_t>(count));
    }
    if (error == 0 && ::fsync(to) != 0) error = errno;
    ::close(to);  // also ends the lock
    ::close(from);
    return error;
}

bool IsGroupSharedFolderStat(const struct stat& St)
{
    return S_ISDIR(St.st_mode) && (St.st_mode & S_ISGID) != 0 && (St.st_mode & S_IWGRP) != 0;
}

// The mode of the new content: what a new file gets (DefaultMode: what the umask left of 0666, or
// 0660 in a group-shared folder), and for a replaced file no more than it allowed, so that a
// secret stays closed. Never more: a file someone else put there says nothing about what others
// may do with ours. No set-id, sticky or execute bits.
mode_t NewContentMode(mode_t DefaultMode, bool HadOld, const struct stat& Old)
{
    const mode_t mode = DefaultMode & 0666;
    return HadOld ? mode & Old.st_mode : mode;
}

}  // namespace

bool IsGroupSharedFolder(const std::string& Folder)
{
    struct stat st {};
    return ::stat(Folder.c_str(), &st) == 0 && IsGroupSharedFolderStat(st);
}

mode_t SharedFileMode(const std::string& Folder) { return IsGroupSharedFolder(Folder) ? 0660 : 0; }

namespace {

// Makes the folder Name in the open folder Parent; one made in a group-shared folder becomes
// group-shared and sticky too (SharedSubfolderMode). The mode goes to the new folder through a
// descriptor of its own: by name it could reach whatever another user of the parent put in its
// place meanwhile. 0, EEXIST when it was there already, or the errno of the failed step.
int MakeFolderAt(int Parent, const std::string& Name)
{
    if (::mkdirat(Parent, Name.c_str(), 0777) != 0) return errno;
    struct stat parent {};
    if (::fstat(Parent, &parent) != 0) return errno;
    if ((parent.st_mode & S_ISGID) == 0 || (parent.st_mode & S_IWGRP) == 0) return 0;
    const int fd = ::openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat made {};
    int error = ::fstat(fd, &made) == 0 ? 0 : errno;
    if (error == 0 && made.st_uid != ::geteuid()) error = EPERM;  // not the folder made here
    if (error == 0 && ::fchmod(fd, SharedSubfolderMode) != 0) error = errno;
    ::close(fd);
    return error;
}

}  // namespace

int MakeFolders(const std::string& Folder)
{
    if (Folder.empty()) return ENOENT;
    for (size_t i = 1; i <= Folder.size(); ++i) {
        if (i != Folder.size() && Folder[i] != '/') continue;
        const std::string part = Folder.substr(0, i);
        const std::filesystem::path path(part);
        if (!path.has_filename()) continue;  // "/" or a doubled "/"
        const std::string parentName = path.has_parent_path() ? path.parent_path().string() : std::string(".");
        const int parent = ::open(parentName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) return errno;
        const int made = MakeFolderAt(parent, path.filename().string());
        ::close(parent);
        if (made == 0) continue;
        if (made != EEXIST) return made;
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0) return errno;
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
    return 0;
}

int ShareNewFileWithFolderGroup(int Fd, const std::string& FileName)
{
    const mode_t mode = SharedFileMode(FolderOf(FileName));
    if (mode == 0) return 0;
    return ::fchmod(Fd, mode) == 0 ? 0 : errno;
}

int PrepareSecretFile(const std::string& FileName)
{
    const mode_t allowed = IsGroupSharedFolder(FolderOf(FileName)) ? 0660 : 0600;
    int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const int error = ::fchmod(fd, allowed) == 0 ? 0 : errno;
        ::close(fd);
        return error;
    }
    if (errno != EEXIST) return errno;
    fd = ::open(FileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
    if (error == 0 && (st.st_mode & ~allowed & 0777) != 0 && ::fchmod(fd, st.st_mode & allowed & 0777) != 0)
        error = errno;
    ::close(fd);
    return error;
}

int OpenRegularFileForReading(const std::string& FileName, int64_t MaxBytes, int& Error)
{
    return OpenRegularFileForReadingAt(AT_FDCWD, FileName, MaxBytes, Error);
}

int OpenRegularFileForReadingAt(int Folder, const std::string& Name, int64_t MaxBytes, int& Error)
{
    Error = 0;
    const int fd = ::openat(Folder, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        Error = EINVAL;
    } else if (st.st_size > MaxBytes) {
        Error = EFBIG;
    } else {
        // Reads of a regular file never wait; the flag only kept the open from blocking.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    return -1;
}

int ReadAllBytes(int Fd, int64_t MaxBytes, std::string& Content)
{
    Content.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(Fd, buffer, sizeof buffer);
        if (count == 0) return 0;
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (static_cast<int64_t>(Content.size()) + count > MaxBytes) return EFBIG;
        Content.append(buffer, static_cast<size_t>(count));
    }
}

bool OthersMayChangeFile(int Fd)
{
    struct stat st {};
    if (::fstat(Fd, &st) != 0) return true;
    return (st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int WriteAllBytes(int Fd, const void* Data, size_t Count)
{
    const auto* bytes = static_cast<const uint8_t*>(Data);
    while (Count > 0) {
        const ssize_t n = ::write(Fd, bytes, Count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes += n;
        Count -= static_cast<size_t>(n);
    }
    return 0;
}

bool TryWriteFileSafely(const std::string& FileName, const TFileFiller& Fill, int& Error)
{
    namespace fs = std::filesystem;
    Error = 0;
    if (FileName.empty()) {
        Error = ENOENT;
        return false;
    }
    const fs::path target(FileName);
    const std::string folderName = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    // Only named, not read: a folder its writer may enter and write but not list still takes the file.
    const int folder = ::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        Error = errno;
        return false;
    }
    const bool written = TryWriteFileSafelyAt(folder, target.filename().string(), Fill, Error);
    ::close(folder);
    return written;
}

bool TryWriteFileSafelyAt(int Folder, const std::string& Name, const TFileFiller& Fill, int& Error)
{
    Error = 0;
    if (Name.empty() || Name.find('/') != std::string::npos || Name == "." || Name == "..") {
        Error = Name.empty() ? ENOENT : EINVAL;
        return false;
    }
    struct stat folder {};
    if (::fstat(Folder, &folder) != 0) {
        Error = errno;
        return false;
    }

    // The name itself, not what a link there names: a link's mode says nothing about the file.
    struct stat old {};
    const bool hadOld = ::fstatat(Folder, Name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(old.st_mode);
    if (hadOld && S_ISDIR(old.st_mode)) {
        Error = EISDIR;
        return false;
    }

    // A new file beside the target, named so that nobody else can have made it.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = TempNameNextTo(Name);
        // Mode 0666 lets the umask decide for a new file, as for any file the program creates.
        fd = ::openat(Folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Error = errno;
        return false;
    }

    auto discard = [&] {
        if (fd >= 0) ::close(fd);
        fd = -1;
        ::unlinkat(Folder, temp.c_str(), 0);
    };
    auto fail = [&](int error) {
        discard();
        Error = error;
        return false;
    };
    // The file is ours in owner and mode: a replaced file, which another user may have put there,
    // lends neither (a privileged process would otherwise hand a file of its own to that user).
    struct stat made {};
    if (::fstat(fd, &made) != 0) return fail(errno);
    const mode_t defaultMode = IsGroupSharedFolderStat(folder) ? 0660 : made.st_mode & 0777;
    if (::fchmod(fd, NewContentMode(defaultMode, hadOld, old)) != 0) return fail(errno);
    try {
        if (const int error = Fill(fd); error != 0) return fail(error);
    } catch (...) {
        discard();
        throw;
    }
    if (::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::renameat(Folder, temp.c_str(), Folder, Name.c_str()) != 0) {
        const int error = errno;
        if ((error != EPERM && error != EACCES) || !hadOld || old.st_uid == ::geteuid())
            return fail(error);
        // In a sticky folder only its owner may replace another user's file; the group may still
        // write it.
        if (const int rewritten = RewriteInPlace(Folder, temp, Name, old); rewritten != 0)
            return fail(rewritten == EINVAL ? error : rewritten);
        discard();
        return true;
    }

    // Make the rename itself durable, where the folder may be read.
    const int dir = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void WriteFileSafely(const std::string& FileName, std::string_view Content)
{
    int error = 0;
    if (!TryWriteFileSafely(
            FileName, [&](int fd) { return WriteAllBytes(fd, Content.data(), Content.size()); }, error))
        RaiseCreateError(FileName, error);
}

namespace {

TFileFiller StreamFiller(const std::function<void(TStream&)>& Fill)
{
    return [&Fill](int fd) {
        TFdWriteStream stream(fd);
        Fill(stream);
        stream.Flush();
        return 0;
    };
}

}  // namespace

void WriteFileSafely(const std::string& FileName, const std::function<void(TStream&)>& Fill)
{
    int error = 0;
    if (!TryWriteFileSafely(FileName, StreamFiller(Fill), error)) RaiseCreateError(FileName, error);
}


}  // namespace orbenta
