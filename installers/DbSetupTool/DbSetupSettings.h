// Where the installer keeps the shared folder it last loaded, and the results of its upgrade runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orbenta {

class TMemIniFile;

// A shared folder's "Config/StorageEngine.ini" as it stands. Others may have put it there, so it
// must be a regular file (no link, FIFO or device) of at most a mebibyte. Raises with the reason.
std::unique_ptr<TMemIniFile> ReadSharedStorageIni(const std::string& FileName);

// The shared folder is [Dbase] DbServerFolder of the main program's own program ini
// ("Orbenta/Orbenta.ini" in the user's configuration folder) when the program has one, so that the
// program opens what the installer set up; without it, the same key of the installer's own file
// "Orbenta/DbSetupTool.ini" beside it.
class TDbSetupProgramIni {
public:
    // ConfigFolder: the user's configuration folder; empty: ${XDG_CONFIG_HOME:-~/.config}.
    explicit TDbSetupProgramIni(std::string ConfigFolder = {});

    std::string FileName() const;
    std::string ReadServerFolder() const;
    // Writes the folder when it differs from the stored one; the file and its folder are made when
    // missing. Raises with the reason when it cannot be written.
    void WriteServerFolder(const std::string& Folder) const;

private:
    std::string configFolder_;
};

// The values an upgrade run's protocol reports: the lines "KEY=value" (split at the first "=", keys
// without regard to letter case, a later line winning) OLDVER, NEWVER and ERRORSTR; other lines
// are the tools' own output.
struct TUpgradeProtocol {
    std::string OldVersion;
    std::string NewVersion;
    std::string Error;
};
TUpgradeProtocol ReadUpgradeProtocol(const std::vector<std::string>& Lines);

// The outcome of an upgrade run as its protocol lines tell it.
struct TUpgradeOutcome {
    enum class TKind { Failed, Upgraded, AlreadyCurrent };
    TKind Kind = TKind::Failed;
    // The message the installer shows (texts 1866, 1867, 1869).
    std::string Message;
};

// From the protocol (ReadUpgradeProtocol): an ERRORSTR value is a failure with it; a NEWVER that is
// not CurrentVersion one "see log"; else an upgrade when OLDVER differs from NEWVER, or none needed.
TUpgradeOutcome UpgradeOutcomeOf(const std::vector<std::string>& Lines, const std::string& CurrentVersion);

}  // namespace orbenta
