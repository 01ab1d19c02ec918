/*
 * Copies settings from the records into a settings transaction that the caller owns and commits.
 * Each Save function selects its keys by the Writer column of the key tables, and SaveKeysOf does
 * the walking for all of them. SaveStorageEngineIni additionally fills StorageEngine.ini in the
 * server folder, a file whose folder and access rights are prepared by a callback handed to the
 * transaction. No function here commits, so several of them can share one transaction.
 */
#include "foundation/settings/ProgramSettingsWriters.h"

#include <filesystem>
#include <system_error>

#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingStores.h"
#include "foundation/settings/SettingsTransaction.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Keys whose Writer is None match no call in these functions and stay as stored.
template <class R>
void WriteKeys(std::span<const TSettingKey<R>> Keys, TSettingWriter Writer, const R& Record, TSettingStores& Stores)
{
    for (const TSettingKey<R>& key : Keys)
        if (key.Writer == Writer) WriteSettingKey(key, Record, Stores);
}

// Writes the keys of one writer in both tables into the transaction.
void SaveKeysOf(TSettingWriter Writer, const TProgramSettings* Settings, const TSharedImageSettings* Shared,
                TSettingsTransaction& Transaction)
{
    // Built on the transaction instead of the settings manager, so the writes wait for its commit.
    // A null record skips that table.
    TSettingStores stores(Transaction);
    if (Settings != nullptr) WriteKeys(ProgramSettingKeys(), Writer, *Settings, stores);
    if (Shared != nullptr) WriteKeys(SharedImageSettingKeys(), Writer, *Shared, stores);
}

// The server's Config folder, created when missing.
void EnsureConfigFolder(const std::string& Folder)
{
    std::error_code error;
    std::filesystem::create_directories(Folder, error);
    // The result of create_directories is not used, since it is also false when the folder already
    // exists; the error code and a look at the path decide.
    if (!error && DirectoryExists(Folder)) return;
    // Gives the message a reason when the call reported no error and the path is still not a
    // folder.
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    throw Exception("Cannot create config folder: \r\n\r\n" + Folder + "\r\n\r\n" + error.message());
}

void WriteStorageEngineFile(const TStorageEngineConfig& Config, TSettingsTransaction& Transaction)
{
    // Without a reachable server folder this file is skipped silently; the caller has by then put
    // DbServerFolder into the program ini.
    if (Config.ServerFolder.empty() || !DirectoryExists(Config.ServerFolder)) return;
    const std::string folder = IncludeTrailingPathDelimiter(Config.ServerFolder) + "Config";
    const std::string fileName = folder + "/StorageEngine.ini";
    // The lambda captures copies because the transaction may run it at commit, when the local
    // strings are gone.
    TCustomIniFile& ini = Transaction.File(fileName, [folder, fileName] {
        EnsureConfigFolder(folder);
        // It holds the enciphered database password: never open to others, whatever the umask.
        if (const int error = PrepareSecretFile(fileName); error != 0)
            throw EFCreateError::ForFile(fileName, SysErrorMessage(error));
    });
    // Copied before the keys below, so these win where the backend's sections hold a key of the
    // same name.
    if (Config.Backend != nullptr) MakeIntf<TCustomIniFileStorage>(&ini, false)->CopyFrom(*Config.Backend);
    ini.WriteString("Dbase", "DentistDbType", Config.BackendKey);
    ini.WriteString("Dbase", "DentistFDbAlias", Config.FilesFolder);
    ini.WriteString("ImplantSettings", "LastFilePath", Config.ImplantsFolder);
    ini.WriteString("Dbase", "LockDbPath", Config.LocksFolder);
    // Tests for presence, not content: an empty string that was given is still written and clears
    // the stored path.
    if (Config.ImagesFolder) ini.WriteString("Dbase", "DentistImgPth", *Config.ImagesFolder);
}

}  // namespace

void SaveImageEnhanceSettings(const TSharedImageSettings& Shared, TSettingsTransaction& Transaction)
{
    // The null record limits this to the shared table; a program key is not stored here whatever
    // its Writer says.
    SaveKeysOf(TSettingWriter::ImageEnhance, nullptr, &Shared, Transaction);
}

void SaveProgramSettings(const TProgramSettings& Settings, const TSharedImageSettings& Shared,
                         TSettingsTransaction& Transaction)
{
    SaveImageEnhanceSettings(Shared, Transaction);
    SaveKeysOf(TSettingWriter::Program, &Settings, nullptr, Transaction);
}

void SaveStorageEngineIni(const TProgramSettings& Settings, const TSharedImageSettings& Shared,
                          const TStorageEngineConfig& Config, bool DbSettingsOnly, TSettingsTransaction& Transaction)
{
    // The keys first: a value they refuse leaves the practice-wide file untouched as well.
    if (!DbSettingsOnly) SaveKeysOf(TSettingWriter::StorageEngine, &Settings, &Shared, Transaction);
    // Stores the folder as given, without the trailing delimiter that WriteStorageEngineFile adds
    // for its own path.
    Transaction.File(Transaction.Mgr().GetMainIniFileName()).WriteString("Dbase", "DbServerFolder", Config.ServerFolder);
    WriteStorageEngineFile(Config, Transaction);
}

void SaveOptionsSettings(const TProgramSettings& Settings, const TGdCommonSettings& Common,
                         TSettingsTransaction& Transaction)
{
    // The gender codes have their own writer in Common and do not pass through SaveKeysOf.
    Common.SaveGenderCodes(Transaction);
    SaveKeysOf(TSettingWriter::Options, &Settings, nullptr, Transaction);
}

void SaveMailSettings(const TProgramSettings& Settings, TSettingsTransaction& Transaction)
{
    SaveKeysOf(TSettingWriter::Mail, &Settings, nullptr, Transaction);
}

void SaveFootPedalSettings(const TProgramSettings& Settings, TSettingsTransaction& Transaction)
{
    SaveKeysOf(TSettingWriter::FootPedal, &Settings, nullptr, Transaction);
}

}  // namespace orbenta
