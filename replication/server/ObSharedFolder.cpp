/*
 * Keeps the path of one shared folder and moves four link strings between a struct and the ini
 * file below that folder. SetFolder comes first, since the path getters, ReadLinks and WriteLinks
 * build on the folder it stored. An empty folder means none is set: reading then clears the links,
 * while writing raises.
 */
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

namespace {

// The file is the main program's: an entry is written only when its value changes, so that one
// changed link adds no empty entries for the others.
void WriteChanged(ISettingsStorage& storage, const char* section, const char* key, const std::string& value)
{
    // A missing entry reads as "", so an empty value for it writes nothing. Clearing an existing
    // entry does write: stored "A" against a new "" differs, and the key stays with an empty
    // value.
    if (storage.ReadString(section, key, "") != value) storage.WriteString(section, key, value);
}

}  // namespace

void TObSharedFolderLinks::WriteTo(ISettingsStorage& storage) const
{
    WriteChanged(storage, "Dbase", "DentistFDbAlias", DentistFDbAlias);
    WriteChanged(storage, "Dbase", "LockDbPath", LockDbPath);
    WriteChanged(storage, "ImplantSettings", "LastFilePath", LastFilePath);
    WriteChanged(storage, "Dbase", "DentistImgPth", DentistImgPth);
}

void TObSharedFolderMgr::SetFolder(const std::string& folder)
{
    if (folder == folder_) return;
    // An empty folder makes no directory and simply unsets the current one.
    if (!folder.empty()) {
        if (const int code = MakeFolders(folder); code != 0)
            throw Exception("Could not create Orbenta shared folder: " + SysErrorMessage(code) + "\r\n\r\n" + folder);
    }
    // Stored after the folder was made, so a failure above leaves the previous folder in force.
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
    // The Config folder must exist before the entries are written to the file inside it.
    if (const int code = MakeFolders(GetConfigFolder()); code != 0)
        throw Exception(Format("Cannot create directory %s: %s", GetConfigFolder(), SysErrorMessage(code)));
    TIniFileStorage storage(GetStorageIniPath(), false, false);
    links.WriteTo(storage);
}

}  // namespace orbenta
