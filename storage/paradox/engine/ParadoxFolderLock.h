// The lock a connection takes on its database folder when it works exclusively: the network
// control file "PDOXUSRS.NET" of the folder, held open under an exclusive lock, so that a second
// program opening the folder exclusively fails; a private network folder "TempNetFileDir" beside
// it; stale lock files of an earlier run removed. Released (and what it made removed) when it
// goes.
#pragma once

#include <string>

#include "platform/rtl/UniqueFd.h"

namespace orbenta {

class TParadoxFolderLock {
public:
    // Raises Exception with the message to show when the folder cannot be locked; nothing of the
    // attempt is left then.
    explicit TParadoxFolderLock(const std::string& Folder);
    ~TParadoxFolderLock();
    TParadoxFolderLock(const TParadoxFolderLock&) = delete;
    TParadoxFolderLock& operator=(const TParadoxFolderLock&) = delete;

    const std::string& LockFileName() const { return lockFileName_; }
    const std::string& TempNetFolder() const { return tempNetFolder_; }
    bool CreatedLockFile() const { return created_; }

private:
    void Release() noexcept;

    std::string lockFileName_;
    std::string tempNetFolder_;
    TUniqueFd handle_;
    bool created_ = false;
};

}  // namespace orbenta
