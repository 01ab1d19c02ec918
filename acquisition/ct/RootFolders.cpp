/*
 * Reads the folder settings of the import and export dialogs and expands environment variables in
 * them. Each read opens the settings again, so a changed value counts from the next call.
 */
#include "acquisition/ct/RootFolders.h"

#include <cstdlib>
#include <memory>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/PathVariables.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* RootFoldersSection = "rootfolders";

std::unique_ptr<TCustomIniFile> OpenRootFolders() { return ObSettingsMgr->OpenDbIni("rootfolders", GROUP_ROOTFOLDERS); }

}  // namespace

void TExpandWindowsEnvars::GetValue(const std::string& Name, std::string& Value)
{
    // getenv returns null for an unset variable, which must not be assigned to a string.
    const char* value = std::getenv(Name.c_str());
    Value = value != nullptr ? value : "";
}

std::string ExpandEnvVarsInPath(const std::string& Text, IExpandEnvars* Source)
{
    return ExpandPathVariables(Text, [Source](const std::string& Name) {
        std::string value;
        if (Source != nullptr) Source->GetValue(Name, value);
        return value;
    });
}

// The fallback looks at the stored text, not the expanded one: a value whose variables are all
// unset does not fall back. The import names have no fallback, so the recursion ends after one
// step.
std::string ReadRootFolder(const std::string& Name)
{
    const std::string value = OpenRootFolders()->ReadString(RootFoldersSection, Name, "");
    if (!value.empty()) {
        TExpandWindowsEnvars environment;
        return ExpandEnvVarsInPath(value, &environment);
    }
    if (SameText(Name, "imageexport")) return ReadRootFolder("imageimport");
    if (SameText(Name, "exportobd")) return ReadRootFolder("importobd");
    if (SameText(Name, "exportct")) return ReadRootFolder("importct");
    return {};
}

bool ReadCtFolderEnabled() { return OpenRootFolders()->ReadBool(RootFoldersSection, "ctfolderenabled", false); }

bool ReadImplantFolderEnabled() { return OpenRootFolders()->ReadBool(RootFoldersSection, "implantfolderenabled", false); }

}  // namespace orbenta
