// Settings kept on the workstation outside the database and the program ini: those of the computer
// as a whole ("common") and those of the user on it ("user"), one named list of persistent values
// per ".dat" file in either folder.
//
// Folders: common = <machine-wide folder>/<settings name>, the machine-wide folder being
// $ORBENTA_COMMON_DATA or /var/lib/orbenta (TSystemFolder::CommonData), which every user of a
// practice may write (group-shared and sticky, 3770); when it cannot be made or written, one line is logged
// and ${XDG_DATA_HOME:-~/.local/share}/Orbenta/Common/<settings name> serves this user instead.
// User = ${XDG_DATA_HOME:-~/.local/share}/Orbenta/<settings name>. "default" for an empty
// settings name. A user folder an older version kept in .../Halvernix/Orbenta/<settings name> is
// moved there at the first activation (and used where it is when it cannot be moved).
//
// Several processes, also of different users, may read and write the same files at once without
// locks: a file is replaced whole (written to a temporary file beside it, flushed and renamed over
// it), so a reader sees the old or the new list, never a part; files made in the group-shared
// folder are 0660, and reading needs no write access. Objects belong to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

struct IPersistentValues;

// The file could not be opened because another program holds it in a conflicting way.
OB_DECLARE_EXCEPTION(EFSharingError, EFOpenError);
// A .dat file stayed locked through all attempts.
OB_DECLARE_EXCEPTION(ELocalLockSettingsError, Exception);

// A file stream opened by an access and sharing word. A Mode with bit 0x02 opens for reading and
// writing and creates a missing file; any other Mode opens an existing file for reading only. Sharing bits have no meaning here:
// files are never locked against other processes. Failures: EFSharingError "Cannot create file
// "<name>". <reason>" when the system reports the file busy; otherwise with Mode 0 EFOpenError
// "Cannot open file ...", else EFCreateError "Cannot create file ...".
class TFileStreamExt : public TFileStream {
public:
    TFileStreamExt(const std::string& FileName, uint16_t Mode);

private:
    static const std::string& Prepare(const std::string& FileName, uint16_t Mode);
};

class TLocalSettingsMgr {
public:
    explicit TLocalSettingsMgr(std::string SettingsName);

    // Raises "LocalSettingsMgr: Settingsname can only be set when inactive" while active.
    void SetSettingsName(const std::string& Name);
    const std::string& SettingsName() const { return settingsName_; }

    // true: builds the folders, creates them with their parents, logs them and checks that the
    // common folder is writable (falling back to the user's own common folder, see above); raises
    // (staying inactive, folders filled) when that fails.
    // false: empties the folders. Setting the current value again does nothing.
    void SetActive(bool Value);
    bool Active() const { return active_; }
    // Raises "Local Settings manager should be active" while inactive.
    void CheckActive() const;

    // The settings folders without a trailing delimiter; CheckActive first.
    std::string GetCommonDir() const;
    std::string GetUserDir() const;

    const std::string& CommonBaseDir() const { return commonBase_; }
    const std::string& CommonProductDir() const { return commonProduct_; }
    const std::string& UserBaseDir() const { return userBase_; }
    const std::string& UserProductDir() const { return userProduct_; }

private:
    void ClearFolders();

    std::string settingsName_;
    bool active_ = false;
    std::string commonBase_, commonProduct_, commonDir_;
    std::string userBase_, userProduct_, userDir_;
};

// One named list of persistent values per file: <settings folder>/<MakeFileNameSafe(name)>.dat
// holding the file form of the list (an empty file is an empty list). User = false is the common
// folder, true the user folder.
class TLocalPersistentValuesMgr {
public:
    // LocalSettings must outlive this object unless it is owned.
    TLocalPersistentValuesMgr(TLocalSettingsMgr* LocalSettings, bool OwnsLocalSettings);
    ~TLocalPersistentValuesMgr();
    TLocalPersistentValuesMgr(const TLocalPersistentValuesMgr&) = delete;
    TLocalPersistentValuesMgr& operator=(const TLocalPersistentValuesMgr&) = delete;

    void CheckActive() const;
    std::string GetFileName(const std::string& Name, bool User) const;

    bool CommonFileExists(const std::string& Name) const;
    bool UserFileExists(const std::string& Name) const;

    // Always a list: empty when there is no file; a file whose content cannot be read gives an
    // empty list and one log line. Raises on an empty name and on failures other than reading the
    // content.
    void LoadCommon(const std::string& Name, IntfPtr<IPersistentValues>& Values) const;
    void LoadUser(const std::string& Name, IntfPtr<IPersistentValues>& Values) const;
    // Nothing without Values; raises on an empty name or when the file cannot be replaced (the old
    // file then stays as it was).
    void SaveCommon(const std::string& Name, IPersistentValues* Values) const;
    void SaveUser(const std::string& Name, IPersistentValues* Values) const;

    // Copies the one scope's file over the other's, or deletes the other's when the first has
    // none. With neither file CopyCommonToUser is true, CopyUserToCommon false.
    bool CopyCommonToUser(const std::string& Name) const;
    bool CopyUserToCommon(const std::string& Name) const;

    TLocalSettingsMgr* LocalSettings() const { return localSettings_; }

private:
    void LoadFile(const std::string& Name, bool User, IntfPtr<IPersistentValues>& Values) const;
    void SaveFile(const std::string& Name, bool User, IPersistentValues* Values) const;
    bool CopyScope(const std::string& Name, bool FromUser, bool ResultWithoutFiles) const;

    TLocalSettingsMgr* localSettings_;
    bool ownsLocalSettings_;
};

}  // namespace orbenta
