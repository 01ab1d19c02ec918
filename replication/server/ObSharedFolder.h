// The shared folder a replication server instance serves: the practice's shared settings folder,
// whose "Config/StorageEngine.ini" names the database backend and its parameters.
#pragma once

#include <string>

#include "foundation/settings/HvxSettingsStorageIntf.h"

namespace orbenta {

// Four entries of the storage settings file that the configuration program edits.
struct TObSharedFolderLinks {
    std::string DentistFDbAlias;  // [Dbase] DentistFDbAlias
    std::string LockDbPath;       // [Dbase] LockDbPath
    std::string LastFilePath;     // [ImplantSettings] LastFilePath
    std::string DentistImgPth;    // [Dbase] DentistImgPth

    void Clear();
    void ReadFrom(ISettingsStorage& storage);
    void WriteTo(ISettingsStorage& storage) const;
};

class TObSharedFolderMgr {
public:
    // An unchanged folder does nothing; a missing one is made with its parents ("Could not
    // create Orbenta shared folder: " with the reason and the folder when that fails).
    void SetFolder(const std::string& folder);
    const std::string& Folder() const { return folder_; }
    // "<folder>/Config"; empty without a folder.
    std::string GetConfigFolder() const;
    // "<folder>/Config/StorageEngine.ini"; empty without a folder.
    std::string GetStorageIniPath() const;
    // Without a folder the links are cleared; a missing file reads as empty entries.
    void ReadLinks(TObSharedFolderLinks& links) const;
    // Raises "Shared folder not set" without a folder; makes the Config folder when missing.
    void WriteLinks(const TObSharedFolderLinks& links) const;

private:
    std::string folder_;
};

}  // namespace orbenta
