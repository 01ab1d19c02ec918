/*
 * Reads and writes the installer's small settings files and turns the lines of an upgrade run into
 * one outcome. The shared folder travels through TDbSetupProgramIni, which picks its file anew on
 * each call, while the folder's own storage file is read under a size limit. ReadUpgradeProtocol
 * collects the reported values, and UpgradeOutcomeOf judges them in a fixed order.
 */
#include "installers/DbSetupTool/DbSetupSettings.h"

#include <unistd.h>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t kUpgradeFinishedText = 1866;
constexpr int32_t kNoUpgradeNeededText = 1867;
constexpr int32_t kUpgradeFailedText = 1869;

// A shared folder's settings file is small; anything bigger is not one.
constexpr int64_t kStorageIniLimit = 1 << 20;

}  // namespace

std::unique_ptr<TMemIniFile> ReadSharedStorageIni(const std::string& FileName)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(FileName, kStorageIniLimit, error);
    if (fd < 0) throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    std::string content;
    // The error is kept until the descriptor is closed, so that a failed read does not leak it.
    // The ini object is then parsed from these bytes rather than by opening the path a second
    // time.
    error = ReadAllBytes(fd, kStorageIniLimit, content);
    ::close(fd);
    if (error != 0) throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    return std::make_unique<TMemIniFile>(FileName, content);
}

TDbSetupProgramIni::TDbSetupProgramIni(std::string ConfigFolder) : configFolder_(std::move(ConfigFolder))
{
    if (configFolder_.empty()) configFolder_ = SystemFolderPath(TSystemFolder::UserConfig);
}

std::string TDbSetupProgramIni::FileName() const
{
    const std::string folder = IncludeTrailingPathDelimiter(configFolder_) + "Orbenta/";
    return FileExists(folder + "Orbenta.ini") ? folder + "Orbenta.ini" : folder + "DbSetupTool.ini";
}

std::string TDbSetupProgramIni::ReadServerFolder() const
{
    const std::string file = FileName();
    if (!FileExists(file)) return {};
    return TMemIniFile(file).ReadString("Dbase", "DbServerFolder", "");
}

void TDbSetupProgramIni::WriteServerFolder(const std::string& Folder) const
{
    // Without a file the stored folder reads as empty, so writing an empty folder then creates
    // nothing.
    if (Folder == ReadServerFolder()) return;
    const std::string file = FileName();
    if (const int error = MakeFolders(ExtractFilePath(file)); error != 0)
        throw EFCreateError::ForFile(ExtractFilePath(file), SysErrorMessage(error));
    // The existing file is loaded first, because it may be the main program's own ini, whose other
    // keys must be written back with this one.
    TMemIniFile ini(file);
    ini.WriteString("Dbase", "DbServerFolder", Folder);
    ini.UpdateFile();
}

TUpgradeProtocol ReadUpgradeProtocol(const std::vector<std::string>& Lines)
{
    TUpgradeProtocol protocol;
    for (const std::string& line : Lines) {
        // The value keeps later equals signs: "ERRORSTR=a=b" gives "a=b". Nothing is trimmed, so a
        // key with a leading space is not recognised.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view key = std::string_view(line).substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (SameText(key, "OLDVER")) protocol.OldVersion = std::move(value);
        else if (SameText(key, "NEWVER")) protocol.NewVersion = std::move(value);
        else if (SameText(key, "ERRORSTR")) protocol.Error = std::move(value);
    }
    return protocol;
}

TUpgradeOutcome UpgradeOutcomeOf(const std::vector<std::string>& Lines, const std::string& CurrentVersion)
{
    const TUpgradeProtocol protocol = ReadUpgradeProtocol(Lines);
    const std::string& error = protocol.Error;
    const std::string& newVersion = protocol.NewVersion;
    const std::string& oldVersion = protocol.OldVersion;
    // The order matters, as an error wins even when the versions look right. With CurrentVersion
    // "7", OLDVER=6 and NEWVER=7 give Upgraded, and 7 and 7 give AlreadyCurrent. A run that
    // printed no NEWVER leaves it empty, which differs from "7" and counts as failed.
    if (!error.empty()) return {TUpgradeOutcome::TKind::Failed, Format("%s: %s", GetLangStr(kUpgradeFailedText), error)};
    if (newVersion != CurrentVersion)
        return {TUpgradeOutcome::TKind::Failed, Format("%s: see log for more information", GetLangStr(kUpgradeFailedText))};
    if (oldVersion != newVersion) return {TUpgradeOutcome::TKind::Upgraded, GetLangStr(kUpgradeFinishedText)};
    return {TUpgradeOutcome::TKind::AlreadyCurrent,
            GetLangStr(kUpgradeFinishedText) + "\r\n" + Format(GetLangStr(kNoUpgradeNeededText), newVersion)};
}

}  // namespace orbenta
