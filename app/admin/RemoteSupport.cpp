/*
 * Picks the remote-support ini file and reads its providers, with their tools, into a list. The
 * sections are tied together by number: "Settings" holds the provider count, "RemoteSupport 2"
 * describes the second provider and "RemoteTool 2-1" its first tool. Numbering starts at 1, and
 * both counts are capped before they drive a loop.
 */
#include "app/admin/RemoteSupport.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

std::string RemoteSupportFile()
{
    const std::filesystem::path admin =
        std::filesystem::path(SystemFolderPath(TSystemFolder::AdminConfig)) / RemoteSupportFileName;
    std::error_code ec;
    // With the error code a failed check counts as no file instead of throwing. The fallback path
    // is returned unchecked; LoadRemoteSupportList tests it.
    if (std::filesystem::is_regular_file(admin, ec)) return admin.string();
    return (std::filesystem::path(ProgramDataFolder()) / RemoteSupportFileName).string();
}

void LoadRemoteSupportList(const std::string& FileName, TRemoteSupportList& List)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FileName, ec)) return;
    // A file that cannot be read (no right to it, a link) adds no provider; the program goes on.
    std::unique_ptr<TMemIniFile> file;
    try {
        file = std::make_unique<TMemIniFile>(FileName);
    } catch (const std::exception& e) {
        LogGeneral("The remote-support file " + FileName + " cannot be read: " + e.what(), llInfo);
        return;
    }
    const TMemIniFile& ini = *file;
    // Counts are the file's word: never more entries than the file has sections.
    TStringList sections;
    ini.ReadSections(sections);
    const int32_t limit = sections.Count();
    // A count of 1000 in a file with 3 sections gives 3 rounds, and a negative count gives none. A
    // numbered section that is absent still adds a provider, with empty texts.
    const int32_t providers = std::min(ini.ReadInteger("Settings", "RemoteSupportNum", 0), limit);
    for (int32_t p = 1; p <= providers; ++p) {
        const std::string section = "RemoteSupport " + std::to_string(p);
        TRemoteSupportProvider provider;
        provider.ProviderName = ini.ReadString(section, "ProviderName", "");
        provider.EmailLink = ini.ReadString(section, "EmailLink", "");
        provider.ProviderExe = ini.ReadString(section, "ProviderExe", "");
        const int32_t tools = std::min(ini.ReadInteger(section, "RemoteToolNum", 0), limit);
        for (int32_t t = 1; t <= tools; ++t) {
            const std::string toolSection = "RemoteTool " + std::to_string(p) + "-" + std::to_string(t);
            provider.Tools.push_back({ini.ReadString(toolSection, "ToolName", ""), ini.ReadString(toolSection, "ToolExe", "")});
        }
        List.push_back(std::move(provider));
    }
}

}  // namespace orbenta
