/*
 * Keeps a flag and a folder in an ini opened through the settings manager. Loading and saving both
 * pass through LoadFromIni and SaveToIni, which fix the section and key names; the two subclasses
 * differ only in the settings group they hand to LoadFrom and SaveTo. Load adds the first-time
 * copy of the workstation's settings into the central storage.
 */
#include "exchange/mail/ExternalComProgramsCfg.h"

#include <cstdint>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* ExtSettingsName = "ext";
constexpr const char* SecExquise = "ExquiseLink";

std::unique_ptr<TCustomIniFile> OpenExtSettings(int32_t Group)
{
    if (ObSettingsMgr == nullptr) throw Exception("The Exquise link settings cannot be opened: no settings manager");
    return ObSettingsMgr->OpenDbIni(ExtSettingsName, Group);
}

}  // namespace

void TExternalComProgramsCfg::LoadFromIni(const TCustomIniFile& Ini, bool& SectionFound)
{
    SectionFound = Ini.SectionExists(SecExquise);
    ExtMailEnabled = Ini.ReadBool(SecExquise, "ExtMailEnabled", false);
    DataFolder = Ini.ReadString(SecExquise, "DataFolder", "");
}

void TExternalComProgramsCfg::SaveToIni(TCustomIniFile& Ini) const
{
    Ini.WriteBool(SecExquise, "ExtMailEnabled", ExtMailEnabled);
    Ini.WriteString(SecExquise, "DataFolder", DataFolder);
}

void TExternalComProgramsCfg::Load(bool Migrate)
{
    bool found = false;
    LoadFromStorage(found);
    // Central settings that already have the section end here, so a workstation's values cannot
    // overwrite them.
    if (!Migrate || !central_ || found) return;
    TLocalExternalComProgramsCfg local;
    bool localFound = false;
    local.LoadFromStorage(localFound);
    // The copy goes through an ini in memory, so it carries exactly the keys that SaveToIni and
    // LoadFromIni share.
    TMemIniFile transfer{std::string(), std::string_view()};
    local.SaveToIni(transfer);
    LoadFromIni(transfer, found);
    // SaveToIni writes both keys even at their defaults, so the section now exists centrally and a
    // later Load stops at the test above.
    SaveToStorage();
}

void TExternalComProgramsCfg::LoadFrom(int32_t Group, bool& SectionFound)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenExtSettings(Group);
    LoadFromIni(*ini, SectionFound);
}

void TExternalComProgramsCfg::SaveTo(int32_t Group) const
{
    const std::unique_ptr<TCustomIniFile> ini = OpenExtSettings(Group);
    SaveToIni(*ini);
    ini->UpdateFile();
}

void TLocalExternalComProgramsCfg::LoadFromStorage(bool& SectionFound)
{
    LoadFrom(GROUP_OBINI_DEFCOMPUTER, SectionFound);
}
void TLocalExternalComProgramsCfg::SaveToStorage() { SaveTo(GROUP_OBINI_DEFCOMPUTER); }
void TCentralExternalComProgramsCfg::LoadFromStorage(bool& SectionFound)
{
    LoadFrom(GROUP_OBINI_DEFGLOBAL, SectionFound);
}
void TCentralExternalComProgramsCfg::SaveToStorage() { SaveTo(GROUP_OBINI_DEFGLOBAL); }

std::unique_ptr<TExternalComProgramsCfg> CreateExternalComProgramsCfg(bool Central)
{
    if (Central) return std::make_unique<TCentralExternalComProgramsCfg>();
    return std::make_unique<TLocalExternalComProgramsCfg>();
}

}  // namespace orbenta
