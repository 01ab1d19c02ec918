// Writing the program settings back, one writer per settings dialog, each called inside the
// settings transaction of its dialog's OK. A writer writes the keys its column of the key tables
// names (each into the key's own store of the transaction) and the few values outside the
// tables; the transaction stores them all when it commits; nothing is cached. Numbers are written
// in the fixed form ("." decimals) whatever the locale. A value a store refuses raises before
// anything is stored. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

class TGdCommonSettings;
class TSettingsTransaction;
struct ISettingsStorage;

// The database configuration that "StorageEngine.ini" in the server folder's Config folder keeps.
struct TStorageEngineConfig {
    std::string ServerFolder;    // [Dbase] DbServerFolder of the program ini
    std::string BackendKey;      // [Dbase] DentistDbType
    std::string FilesFolder;     // [Dbase] DentistFDbAlias
    std::string ImplantsFolder;  // [ImplantSettings] LastFilePath
    std::string LocksFolder;     // [Dbase] LockDbPath
    // [Dbase] DentistImgPth; left as stored when none.
    std::optional<std::string> ImagesFolder;
    // When given, its sections (the backend's own settings) go into the file first, in the same
    // write, so the file never holds one half of a change.
    ISettingsStorage* Backend = nullptr;
};

// The shared image enhancement keys, the super-filter sets and the stamp text (group 11).
void SaveImageEnhanceSettings(const TSharedImageSettings& Shared, TSettingsTransaction& Transaction);
// SaveImageEnhanceSettings, then the language, start-up and display keys of the settings dialog.
void SaveProgramSettings(const TProgramSettings& Settings, const TSharedImageSettings& Shared,
                         TSettingsTransaction& Transaction);
// When the server folder exists: "StorageEngine.ini" in its Config folder (created when missing;
// failing that, the commit raises "Cannot create config folder: ..." and nothing is stored).
// Always the program ini's DbServerFolder. Unless DbSettingsOnly: the database-related keys of
// this computer and this workplace and the twelve compression keys.
void SaveStorageEngineIni(const TProgramSettings& Settings, const TSharedImageSettings& Shared,
                          const TStorageEngineConfig& Config, bool DbSettingsOnly, TSettingsTransaction& Transaction);
// The gender codes into the common settings, the link and paint-program options of this computer.
void SaveOptionsSettings(const TProgramSettings& Settings, const TGdCommonSettings& Common,
                         TSettingsTransaction& Transaction);
void SaveMailSettings(const TProgramSettings& Settings, TSettingsTransaction& Transaction);
// Foot pedal, devices, printing, waiting room and import keys.
void SaveFootPedalSettings(const TProgramSettings& Settings, TSettingsTransaction& Transaction);

}  // namespace orbenta
