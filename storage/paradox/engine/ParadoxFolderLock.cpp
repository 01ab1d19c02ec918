/*
 * Claims a database folder for one program by locking its network control file, then prepares a
 * private network folder and clears old lock files. The lock comes first, so nothing in the folder
 * is deleted while another holder of the lock is at work. Release undoes the claim, both from the
 * destructor and from a constructor that fails halfway.
 */
#include "storage/paradox/engine/ParadoxFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* kNetFileName = "PDOXUSRS.NET";

bool Exists(const std::string& Path)
{
    // lstat does not follow links, so a link counts as present even when its target is gone.
    struct stat status {};
    return ::lstat(Path.c_str(), &status) == 0;
}

bool IsRealFolder(const std::string& Path)
{
    struct stat status {};
    return ::lstat(Path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// False when the file exists and cannot be removed.
bool RemoveIfThere(const std::string& Path)
{
    return ::unlink(Path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

TParadoxFolderLock::TParadoxFolderLock(const std::string& Folder)
    : lockFileName_(IncludeTrailingPathDelimiter(Folder) + kNetFileName),
      tempNetFolder_(IncludeTrailingPathDelimiter(Folder) + "TempNetFileDir")
{
    if (Exists(lockFileName_)) {
        // Neither step can hang: O_NONBLOCK lets the open return at once on a pipe, and LOCK_NB
        // makes a lock held elsewhere an error.
        handle_ = TUniqueFd(::open(lockFileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        const bool locked = handle_.Get() >= 0 && ::flock(handle_.Get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked) {
            // Saved at once, since closing the handle may change errno before the message is
            // built.
            const int error = errno;
            handle_ = TUniqueFd();
            throw Exception(Format("Please close all Orbenta first!!! %sCould not lock '%s': %s", std::string("\r\n\r\n"),
                                   lockFileName_, SysErrorMessage(error)));
        }
    } else {
        // O_EXCL makes the open fail when another program creates the file after the check above,
        // so created_ is set only for a file made here.
        handle_ = TUniqueFd(::open(lockFileName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        const bool locked = handle_.Get() >= 0 && ::flock(handle_.Get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked) {
            const int error = errno;
            // Removed only when the open succeeded; otherwise the file may belong to another
            // program.
            if (handle_.Get() >= 0) ::unlink(lockFileName_.c_str());
            handle_ = TUniqueFd();
            throw Exception(Format("Unable to create files in Orbenta database folder (%s): %s", lockFileName_, SysErrorMessage(error)));
        }
        created_ = true;
    }
    try {
        if (IsRealFolder(tempNetFolder_)) {
            const std::string stale = IncludeTrailingPathDelimiter(tempNetFolder_) + kNetFileName;
            if (!RemoveIfThere(stale)) throw Exception(Format("Could not delete temporary lock file '%s')", stale));
        } else if (::mkdir(tempNetFolder_.c_str(), 0777) != 0) {
            throw Exception(Format("Unable to create folder in Orbenta database folder ('%s')", tempNetFolder_));
        }
        for (const char* name : {"PARADOX.LCK", "PDOXUSRS.LCK"}) {
            const std::string path = IncludeTrailingPathDelimiter(Folder) + name;
            if (!RemoveIfThere(path)) throw Exception(Format("Could not delete lock file '%s')", path));
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the lock and the
        // created file are given up here.
        Release();
        throw;
    }
}

TParadoxFolderLock::~TParadoxFolderLock()
{
    Release();
}

void TParadoxFolderLock::Release() noexcept
{
    // An open handle marks the lock as held, so nothing is removed without it. A control file that
    // existed before the lock was taken stays in place.
    if (handle_.Get() < 0) return;
    handle_ = TUniqueFd();
    if (created_) ::unlink(lockFileName_.c_str());
    ::unlink((IncludeTrailingPathDelimiter(tempNetFolder_) + kNetFileName).c_str());
}

}  // namespace orbenta
