#include "replication/server/ObSharedFolder.h"

#include <filesystem>

#include "foundation/settings/IniFileStorage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

void TObSharedFolderLinks::Clear() { *this = TObSharedFolderLinks(); }

void TObSharedFolderLinks::ReadFrom(ISettingsStorage& storage)
{
    DentistFDbAlias = storage.ReadString("Dbase", "DentistFDbAlias", "");
    LockDbPath = storage.ReadString("Dbase", "LockDbPath", "");
    LastFilePath = storage.ReadString("ImplantSettings", "LastFilePath", "");
    DentistImgPth = storage.ReadString("Dbase", "DentistImgPth", "");
}

void TObSharedFolderLinks::WriteTo(ISettingsStorage& storage) const
{
    storage.WriteString("Dbase", "DentistFDbAlias", DentistFDbAlias);
    storage.WriteString("Dbase", "LockDbPath", LockDbPath);
    storage.WriteString("ImplantSettings", "LastFilePath", LastFilePath);
    storage.WriteString("Dbase", "DentistImgPth", DentistImgPth);
}

void TObSharedFolderMgr::SetFolder(const std::string& folder)
{
    if (folder == folder_) return;
    if (!folder.empty()) {
        if (const int code = MakeFolders(folder); code != 0)
            throw Exception("Could not create Orbenta shared folder: " + SysErrorMessage(code) + "\r\n\r\n" + folder);
    }
    folder_ = folder;
}

std::string TObSharedFolderMgr::GetConfigFolder() const
{
    if (folder_.empty()) return {};
    return (std::filesystem::path(folder_) / "Config").string();
}

std::string TObSharedFolderMgr::GetStorageIniPath() const
{
    if (folder_.empty()) return {};
    return (std::filesystem::path(GetConfigFolder()) / "StorageEngine.ini").string();
}

void TObSharedFolderMgr::ReadLinks(TObSharedFolderLinks& links) const
{
    if (folder_.empty()) {
        links.Clear();
        return;
    }
    TIniFileStorage storage(GetStorageIniPath(), false, false);
    links.ReadFrom(storage);
}

void TObSharedFolderMgr::WriteLinks(const TObSharedFolderLinks& links) const
{
    if (folder_.empty()) throw Exception("Shared folder not set");
    if (const int code = MakeFolders(GetConfigFolder()); code != 0)
        throw Exception(Format("Cannot create directory %s: %s", GetConfigFolder(), SysErrorMessage(code)));
    TIniFileStorage storage(GetStorageIniPath(), false, false);
    links.WriteTo(storage);
}

}  // namespace orbenta
