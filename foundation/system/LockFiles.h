// Lock files: workstations that share a server folder keep each other from running the same
// exclusive job at once (merging patients, saving the last images of a patient, a device in use).
//
// A lock is a file in the common lock folder on which the holder keeps an open-file-description
// lock (fcntl F_OFD_SETLK) for as long as it holds the lock; the file's content names the holder
// ("User@Computer" by default) so that others can tell the user who holds it. The system drops
// the lock when the holder's process ends in any way, so a file left behind by a crashed
// workstation is simply taken over. Taking a lock opens the file without truncating it, locks it,
// checks that the path still names the locked file (a releaser deletes the file while it still
// holds the lock), and only then replaces the content; a release deletes the file before it lets
// the lock go. Locks coordinate processes and workstations, not threads; main thread only.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

#include "platform/rtl/Object.h"

namespace orbenta {

// Logs "Setting lock path: <Folder>" (category 0, level 1), stores Folder without a trailing
// delimiter and creates it with its parents; reports "Unexpected error: unable to create lock
// folder:" + two CR LF pairs + the folder through ShowErrorMsg when it still does not exist.
void SetLockFolder(const std::string& Folder);
std::string GetLockFolder();

struct TFileLockHandle {
    // The full path of the lock file; empty when none.
    std::string FileName;
    // The open file; -1 when none.
    int Handle = -1;
};

void InitLockFileRec(TFileLockHandle& Rec);

// The default owner text: "%s@%s" with the system's user name and computer name, each
// capitalised (CapitalizeFirst).
std::string DefaultLockOwner();

// An owner text is a user and a computer name; a lock file in a shared folder may hold anything
// another user put there, so no more than this is read of it.
inline constexpr size_t LockOwnerTextLimit = 1024;

// Reads the lock file into Owner, at most LockOwnerTextLimit bytes of it; false for an empty Name
// or a file that cannot be opened. The path is Name itself when IsFullPath, else the lock folder +
// "/" + Name.
bool ReadLockFileOwner(const std::string& Name, bool IsFullPath, std::string& Owner);

// The owner text of a lock some process holds now (this one included): false with Owner empty
// for an empty Name, a file that cannot be opened, a file nobody holds a lock on (its holder
// ended without removing it) or one that names nobody. Same path rule as ReadLockFileOwner.
bool ReadHeldLockOwner(const std::string& Name, bool IsFullPath, std::string& Owner);

// Takes the lock once: true when Rec now holds it with Content written. A lock held by another
// process gives false with its owner text in OwnerText ("Error reading file "%s": %s" is shown
// with ShowErrors when the owner text cannot be read). A lock whose content cannot be written is
// released again and gives false ("Error writing file "%s": %s" with ShowErrors). Rec must not
// hold a lock already; its FileName is set in every case.
bool OpenLockFile(const std::string& Name, const std::string& Content, TFileLockHandle& Rec, bool ShowErrors,
                  bool IsFullPath, std::string& OwnerText);

// Tries OpenLockFile (without messages) until it succeeds or TimeoutMs have passed, pausing
// PauseMs between attempts while the application processes its messages. With ShowErrors, a lock
// not taken shows "Could not get exclusive lock for file '%s'". OwnerText holds the last owner
// text read.
bool OpenLockFileWait(const std::string& Name, const std::string& Content, TFileLockHandle& Rec, int32_t TimeoutMs,
                      int32_t PauseMs, bool ShowErrors, bool IsFullPath, std::string& OwnerText);

// True at once when Rec holds nothing; else deletes the file (when it is still the locked one)
// and closes the handle, and returns whether the deletion succeeded. Rec is emptied.
bool ReleaseLockFile(TFileLockHandle& Rec);

// One named lock in a configured folder.
class TFileLocker : public TObject {
public:
    ~TFileLocker() override;

    // Stores Description; with an empty FolderSetting reports "Lock folder is not set" and gives
    // false; else stores LockName and the folder, creates it and returns whether it exists
    // (reporting "Unexpected error: unable to create lock folder: " + folder when not). Reports go
    // through ShowErrorMsg.
    bool Init(const std::string& LockName, const std::string& Description);
    // True when the lock is now held; false with the holder's text in Holder when another holds
    // it. Raises "Error locking <Description>: <reason>" when not initialised or without a name.
    bool Lock();
    // Releases the lock and empties Holder; never raises (failures are reported).
    void Unlock();

    std::string GetHolder() const { return Holder; }

    // Set by the owner before Init.
    std::string FolderSetting;
    // Written instead of DefaultLockOwner when not empty.
    std::string OwnerOverride;

private:
    std::string LockFolder;
    std::string Holder;
    std::string LockName;
    TFileLockHandle LockRec;
    std::string Description;
};

namespace lockfile_detail {

enum class TLockAttempt {
    Locked,    // the descriptor now holds the lock on the file the path names
    Busy,      // another open file holds the lock
    Replaced,  // locked, but the path names another file now (or none): the caller reopens
    Failed,    // the system refused the lock for another reason (errno tells)
};

// One step of taking a lock on an already opened lock file; on any result but Locked the
// descriptor holds no lock. Exposed so that the replaced-file race can be tested.
TLockAttempt LockIfCurrent(int Fd, const std::string& Path);

}  // namespace lockfile_detail

}  // namespace orbenta
