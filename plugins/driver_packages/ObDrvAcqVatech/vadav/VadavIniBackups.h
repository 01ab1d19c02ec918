// The backups that protect a sensor's ini files from what the libraries write into them: made
// after the sensor is initialised, copied back (and removed) before the next initialisation.
// Only regular files take part; a symbolic link is neither read nor replaced.
#pragma once

#include <string>

namespace orbenta::VatechVadav {

// The file's name without its extension + "_backup.ini".
std::string VadavIniBackupName(const std::string& IniFile);
// Copies an existing ini file to its backup; false when a copy failed.
bool MakeVadavIniBackup(const std::string& IniFile);
// Copies an existing backup over an existing ini file and deletes the backup; false when a copy
// or the deletion failed.
bool RestoreVadavIniBackup(const std::string& IniFile);

}  // namespace orbenta::VatechVadav
