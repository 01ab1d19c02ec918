#include "foundation/system/LockFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageLoop.h"

namespace orbenta {
namespace {

// A release deletes the file while a waiting process may have opened it; that process then
// finds its file replaced and opens the new one. A few rounds are plenty.
constexpr int kReplacedAttempts = 16;

std::mutex& FolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& LockFolderValue()
{
    static std::string folder;
    return folder;
}

bool CreateFolder(const std::string& folder)
{
    MakeFolders(folder);  // group-shared below a group-shared folder
    return DirectoryExists(folder);
}

std::string LockPath(const std::string& name, bool isFullPath)
{
    return isFullPath ? name : GetLockFolder() + "/" + name;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether Path still names the open file Fd.
bool PathNamesFile(int fd, const std::string& path)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

bool SetLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void ShowLockError(const char* format, const std::string& path, int error)
{
    AppMessageDlg(Format(format, path, SysErrorMessage(error)), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

// Deletes the file while the lock is still held, then lets the lock go with the descriptor. In a
// sticky shared folder a lock file another user made cannot be deleted: it is emptied instead,
// and is free for the next holder all the same.
bool DeleteAndClose(int fd, const std::string& path)
{
    bool released = !path.empty() && PathNamesFile(fd, path) && ::unlink(path.c_str()) == 0;
    if (!released && (errno == EPERM || errno == EACCES) && PathNamesFile(fd, path)) released = ::ftruncate(fd, 0) == 0;
    ::close(fd);
    return released;
}

// Not waiting on a FIFO someone put there, and never through a link.
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }

// The type of lock an open file description (of any process, this one's included) holds on the
// file: F_UNLCK when none; -1 when the system cannot tell.
int HeldLockType(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 ? probe.l_type : -1;
}

// At most LockOwnerTextLimit bytes of the file from where it is.
std::string ReadOwnerText(int fd)
{
    std::string content(LockOwnerTextLimit, '\0');
    size_t used = 0;
    while (used < content.size()) {
        const ssize_t count = ::read(fd, content.data() + used, content.size() - used);
        if (count > 0) {
            used += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;
    }
    content.resize(used);
    return content;
}

// A lock file this user may not write (another user's, made before files in shared folders were
// group-writable) can still be stale: when nobody holds a lock on it, it is deleted, so that the
// next round makes it anew. False when it is held or cannot be looked at.
bool RemoveIfStale(const std::string& path)
{
    const int fd = OpenForReading(path);
    if (fd < 0) return false;
    const bool removed = HeldLockType(fd) == F_UNLCK && PathNamesFile(fd, path) && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

namespace lockfile_detail {

TLockAttempt LockIfCurrent(int Fd, const std::string& Path)
{
    if (!SetLock(Fd, F_WRLCK)) return errno == EAGAIN || errno == EACCES ? TLockAttempt::Busy : TLockAttempt::Failed;
    if (PathNamesFile(Fd, Path)) return TLockAttempt::Locked;
    SetLock(Fd, F_UNLCK);
    return TLockAttempt::Replaced;
}

}  // namespace lockfile_detail

void SetLockFolder(const std::string& Folder)
{
    CoreLogMessage("Setting lock path: " + Folder, 0, 1);
    const std::string folder = ExcludeTrailingPathDelimiter(Folder);
    {
        std::lock_guard lock(FolderMutex());
        LockFolderValue() = folder;
    }
    if (!CreateFolder(folder)) ShowErrorMsg("Unexpected error: unable to create lock folder:\r\n\r\n" + folder);
}

std::string GetLockFolder()
{
    std::lock_guard lock(FolderMutex());
    return LockFolderValue();
}

void InitLockFileRec(TFileLockHandle& Rec)
{
    Rec.FileName.clear();
    Rec.Handle = -1;
}

std::string DefaultLockOwner()
{
    return Format("%s@%s", CapitalizeFirst(SystemUserName()), CapitalizeFirst(SystemComputerName()));
}

bool ReadLockFileOwner(const std::string& Name, bool IsFullPath, std::string& Owner)
{
    if (Name.empty()) return false;
    const int fd = OpenForReading(LockPath(Name, IsFullPath));
    if (fd < 0) return false;
    Owner = ReadOwnerText(fd);
    ::close(fd);
    return true;
}

bool ReadHeldLockOwner(const std::string& Name, bool IsFullPath, std::string& Owner)
{
    Owner.clear();
    if (Name.empty()) return false;
    const int fd = OpenForReading(LockPath(Name, IsFullPath));
    if (fd < 0) return false;
    const int held = HeldLockType(fd);
    if (held != -1 && held != F_UNLCK) Owner = ReadOwnerText(fd);
    ::close(fd);
    return !Owner.empty();
}

bool OpenLockFile(const std::string& Name, const std::string& Content, TFileLockHandle& Rec, bool ShowErrors,
                  bool IsFullPath, std::string& OwnerText)
{
    using lockfile_detail::TLockAttempt;
    Rec.FileName = LockPath(Name, IsFullPath);
    Rec.Handle = -1;
    const std::string& path = Rec.FileName;

    TLockAttempt attempt = TLockAttempt::Failed;
    int fd = -1;
    for (int round = 0; round < kReplacedAttempts; ++round) {
        // Opened without truncating: the holder's text stays readable until this process holds
        // the lock itself.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Others of a practice group sharing the folder must be able to take it over later.
            ShareNewFileWithFolderGroup(fd, path);
        } else if (errno == EEXIST) {
            fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == EACCES && RemoveIfStale(path)) continue;
        }
        if (fd < 0) break;
        attempt = lockfile_detail::LockIfCurrent(fd, path);
        if (attempt != TLockAttempt::Replaced) break;
        ::close(fd);
        fd = -1;
    }

    if (attempt == TLockAttempt::Locked) {
        int error = ::ftruncate(fd, 0) == 0 ? 0 : errno;
        if (error == 0) error = WriteAllBytes(fd, Content.data(), Content.size());
        if (error == 0) {
            Rec.Handle = fd;
            return true;
        }
        // A lock without its owner's text would be taken while reported as not taken.
        DeleteAndClose(fd, path);
        if (ShowErrors) ShowLockError("Error writing file \"%s\": %s", path, error);
        return false;
    }

    if (fd >= 0) ::close(fd);
    if (!ReadLockFileOwner(path, true, OwnerText) && ShowErrors)
        ShowLockError("Error reading file \"%s\": %s", path, errno);
    return false;
}

bool OpenLockFileWait(const std::string& Name, const std::string& Content, TFileLockHandle& Rec, int32_t TimeoutMs,
                      int32_t PauseMs, bool ShowErrors, bool IsFullPath, std::string& OwnerText)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (OpenLockFile(Name, Content, Rec, false, IsFullPath, OwnerText)) break;
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(PauseMs, 0)));
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(TimeoutMs)) break;
    }
    if (Rec.Handle < 0 && ShowErrors)
        AppMessageDlg(Format("Could not get exclusive lock for file '%s'", Name), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
    return Rec.Handle >= 0;
}

bool ReleaseLockFile(TFileLockHandle& Rec)
{
    if (Rec.Handle < 0) return true;
    const bool result = DeleteAndClose(Rec.Handle, Rec.FileName);
    Rec.Handle = -1;
    Rec.FileName.clear();
    return result;
}

TFileLocker::~TFileLocker()
{
    Unlock();
}

bool TFileLocker::Init(const std::string& Name, const std::string& What)
{
    Description = What;
    if (FolderSetting.empty()) {
        ShowErrorMsg("Lock folder is not set");
        return false;
    }
    try {
        LockName = Name;
        LockFolder = ExcludeTrailingPathDelimiter(FolderSetting);
        if (CreateFolder(LockFolder)) return true;
        ShowErrorMsg("Unexpected error: unable to create lock folder: " + LockFolder);
    } catch (const Exception& e) {
        ShowErrorMsg("Exception initializing lock folder: " + e.Message);
    }
    return false;
}

bool TFileLocker::Lock()
{
    try {
        if (LockFolder.empty()) throw Exception("File locking is not initialized.");
        if (LockName.empty()) throw Exception("Lock filename is not set");
        const std::string content = OwnerOverride.empty() ? DefaultLockOwner() : OwnerOverride;
        return OpenLockFile(LockFolder + "/" + LockName, content, LockRec, false, true, Holder);
    } catch (const Exception& e) {
        throw Exception(Format("Error locking %s: %s", Description, e.Message));
    }
}

void TFileLocker::Unlock()
{
    try {
        ReleaseLockFile(LockRec);
        Holder.clear();
    } catch (const Exception& e) {
        ShowErrorMsg("Exception releasing file lock: " + e.Message);
    }
}

}  // namespace orbenta
