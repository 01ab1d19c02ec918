#include "foundation/settings/ProgramSettingsWriters.h"

#include <filesystem>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingStores.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

IObSettingsMgr& WritersSettingsMgr()
{
    if (ObSettingsMgr == nullptr) throw Exception("Program settings: no settings manager");
    return *ObSettingsMgr;
}

template <class R>
void WriteKeys(std::span<const TSettingKey<R>> Keys, TSettingWriter Writer, const R& Record, TSettingStores& Stores)
{
    for (const TSettingKey<R>& key : Keys)
        if (key.Writer == Writer) WriteSettingKey(key, Record, Stores);
}

// Writes the keys of one writer in both tables and commits.
void SaveKeysOf(TSettingWriter Writer, const TProgramSettings* Settings, const TSharedImageSettings* Shared)
{
    TSettingStores stores(WritersSettingsMgr());
    if (Settings != nullptr) WriteKeys(ProgramSettingKeys(), Writer, *Settings, stores);
    if (Shared != nullptr) WriteKeys(SharedImageSettingKeys(), Writer, *Shared, stores);
    stores.Commit();
}

// The server's Config folder, created when missing; empty (after the error box) when it cannot be.
std::string EnsureConfigFolder(const std::string& ServerFolder)
{
    const std::string folder = IncludeTrailingPathDelimiter(ServerFolder) + "Config";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && DirectoryExists(folder)) return folder;
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    ShowErrorMsg("Cannot create config folder: \r\n\r\n" + folder + "\r\n\r\n" + error.message());
    return "";
}

void WriteStorageEngineFile(const TStorageEngineConfig& Config)
{
    if (Config.ServerFolder.empty() || !DirectoryExists(Config.ServerFolder)) return;
    const std::string folder = EnsureConfigFolder(Config.ServerFolder);
    if (folder.empty()) return;
    // It holds the enciphered database password: never open to others, whatever the umask.
    const std::string fileName = folder + "/StorageEngine.ini";
    if (const int error = PrepareSecretFile(fileName); error != 0)
        throw EFCreateError::ForFile(fileName, SysErrorMessage(error));
    TMemIniFile ini(fileName);
    if (Config.Backend != nullptr) MakeIntf<TCustomIniFileStorage>(&ini, false)->CopyFrom(*Config.Backend);
    ini.WriteString("Dbase", "DentistDbType", Config.BackendKey);
    ini.WriteString("Dbase", "DentistFDbAlias", Config.FilesFolder);
    ini.WriteString("ImplantSettings", "LastFilePath", Config.ImplantsFolder);
    ini.WriteString("Dbase", "LockDbPath", Config.LocksFolder);
    if (Config.ImagesFolder) ini.WriteString("Dbase", "DentistImgPth", *Config.ImagesFolder);
    ini.UpdateFile();
}

}  // namespace

void SaveImageEnhanceSettings(const TSharedImageSettings& Shared)
{
    SaveKeysOf(TSettingWriter::ImageEnhance, nullptr, &Shared);
}

void SaveProgramSettings(const TProgramSettings& Settings, const TSharedImageSettings& Shared)
{
    SaveImageEnhanceSettings(Shared);
    SaveKeysOf(TSettingWriter::Program, &Settings, nullptr);
}

void SaveStorageEngineIni(const TProgramSettings& Settings, const TSharedImageSettings& Shared,
                          const TStorageEngineConfig& Config, bool DbSettingsOnly)
{
    IObSettingsMgr& mgr = WritersSettingsMgr();
    WriteStorageEngineFile(Config);
    TIniFile(mgr.GetMainIniFileName()).WriteString("Dbase", "DbServerFolder", Config.ServerFolder);
    if (!DbSettingsOnly) SaveKeysOf(TSettingWriter::StorageEngine, &Settings, &Shared);
}

void SaveOptionsSettings(const TProgramSettings& Settings, const TGdCommonSettings& Common)
{
    Common.SaveGenderCodes();
    SaveKeysOf(TSettingWriter::Options, &Settings, nullptr);
}

void SaveMailSettings(const TProgramSettings& Settings) { SaveKeysOf(TSettingWriter::Mail, &Settings, nullptr); }

void SaveFootPedalSettings(const TProgramSettings& Settings)
{
    SaveKeysOf(TSettingWriter::FootPedal, &Settings, nullptr);
}

}  // namespace orbenta
