/*
 * Copies a sensor's ini file to a backup beside it, and later copies that back and deletes it.
 * BothRegular decides first whether there is anything to copy. A skipped file counts as success,
 * so false means a failed copy or deletion.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavIniBackups.h"

#include <sys/stat.h>

#include <filesystem>

#include "foundation/system/FileOperations.h"
#include "foundation/util/LogCategories.h"

namespace orbenta::VatechVadav {
namespace {

enum class TEntryKind { Missing, Regular, Other };

TEntryKind KindOf(const std::string& Path)
{
    struct stat status {};
    // lstat looks at a link itself, so a link to a regular file is Other.
    if (::lstat(Path.c_str(), &status) != 0) return TEntryKind::Missing;
    return S_ISREG(status.st_mode) ? TEntryKind::Regular : TEntryKind::Other;
}

bool BothRegular(const std::string& Source, const std::string& Target, bool TargetMayBeMissing)
{
    const TEntryKind source = KindOf(Source), target = KindOf(Target);
    // Absence is an ordinary case and stays out of the log.
    if (source == TEntryKind::Missing || (target == TEntryKind::Missing && !TargetMayBeMissing)) return false;
    if (source == TEntryKind::Other || target == TEntryKind::Other) {
        LogDevice("Sensor ini backup skipped, not a regular file: " +
                      (source == TEntryKind::Other ? Source : Target),
                  llWarning);
        return false;
    }
    return true;
}

}  // namespace

std::string VadavIniBackupName(const std::string& IniFile)
{
    std::filesystem::path path(IniFile);
    const std::string stem = path.stem().string();
    return (path.parent_path() / (stem + "_backup.ini")).string();
}

bool MakeVadavIniBackup(const std::string& IniFile)
{
    const std::string backup = VadavIniBackupName(IniFile);
    if (!BothRegular(IniFile, backup, true)) return true;
    return CopyFileRetry(IniFile, backup);
}

bool RestoreVadavIniBackup(const std::string& IniFile)
{
    const std::string backup = VadavIniBackupName(IniFile);
    if (!BothRegular(backup, IniFile, false)) return true;
    // The backup is deleted only after a successful copy; a failed copy keeps it for another try.
    return CopyFileRetry(backup, IniFile) && DeleteFileRetry(backup);
}

}  // namespace orbenta::VatechVadav
