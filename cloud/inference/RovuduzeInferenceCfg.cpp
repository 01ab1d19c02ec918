/*
 * Carries the inference settings between a TRovuduzeInferenceCfg and its section of the common
 * settings. The two free functions open the ini through the settings manager and pass it to Load
 * or Save. Both methods must use the same entry name for a field, or a saved value would read back
 * as its default. The API key is the one entry stored enciphered.
 */
#include "cloud/inference/RovuduzeInferenceCfg.h"

#include <memory>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* Section = RovuduzeInferenceSection;

// Each call opens the ini anew and the caller owns it. Without a settings manager it raises, so
// loading and saving both fail before touching any field.
std::unique_ptr<TCustomIniFile> OpenInferenceIni()
{
    if (ObSettingsMgr == nullptr) throw Exception("No settings manager");
    return ObSettingsMgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS);
}

}  // namespace

void TRovuduzeInferenceCfg::Load(const TCustomIniFile& Ini)
{
    // Missing entries take the values of a freshly made object, not those this object held before.
    const TRovuduzeInferenceCfg defaults;
    BaseUrl = Ini.ReadString(Section, "BaseUrl", defaults.BaseUrl);
    // A key that cannot be deciphered must not stop the remaining settings from loading, so the
    // error ends here as a warning.
    try {
        ApiKey = DecipherSecret(TSettingKeyKind::InferenceApiKey, Ini.ReadString(Section, "ApiKeyEnc", ""));
    } catch (const std::exception& error) {
        LogLink(std::string("Ravar UZ: the stored API key cannot be read: ") + error.what(), llWarning);
        // Drops any key held from an earlier load.
        ApiKey.clear();
    }
    SecLesColor = Ini.ReadInteger(Section, "SecLesColor", defaults.SecLesColor);
    EnamelColor = Ini.ReadInteger(Section, "EnamelColor", defaults.EnamelColor);
    DentineColor = Ini.ReadInteger(Section, "DentineColor", defaults.DentineColor);
    UploadFiltered = Ini.ReadBool(Section, "UploadFiltered", defaults.UploadFiltered);
    autoanalyze = Ini.ReadBool(Section, "autoanalyze", defaults.autoanalyze);
    autoanalyze_io = Ini.ReadBool(Section, "autoanalyze_io", defaults.autoanalyze_io);
    autoanalyze_pan = Ini.ReadBool(Section, "autoanalyze_pan", defaults.autoanalyze_pan);
    MaxThreads = Ini.ReadInteger(Section, "MaxThreads", defaults.MaxThreads);
    EnforceShowAnnotations = Ini.ReadInteger(Section, "EnforceShowAnnotations", defaults.EnforceShowAnnotations);
    cafile = Ini.ReadString(Section, "cafile", defaults.cafile);
}

void TRovuduzeInferenceCfg::Save(TCustomIniFile& Ini) const
{
    Ini.WriteString(Section, "BaseUrl", BaseUrl);
    // The key kind must be the one Load deciphers with.
    Ini.WriteString(Section, "ApiKeyEnc", EncipherSecret(TSettingKeyKind::InferenceApiKey, ApiKey));
    Ini.WriteInteger(Section, "SecLesColor", SecLesColor);
    Ini.WriteInteger(Section, "EnamelColor", EnamelColor);
    Ini.WriteInteger(Section, "DentineColor", DentineColor);
    Ini.WriteBool(Section, "UploadFiltered", UploadFiltered);
    Ini.WriteBool(Section, "autoanalyze", autoanalyze);
    Ini.WriteBool(Section, "autoanalyze_io", autoanalyze_io);
    Ini.WriteBool(Section, "autoanalyze_pan", autoanalyze_pan);
    Ini.WriteInteger(Section, "MaxThreads", MaxThreads);
    Ini.WriteInteger(Section, "EnforceShowAnnotations", EnforceShowAnnotations);
    Ini.WriteString(Section, "cafile", cafile);
}

// The temporary ini lives until the end of the full expression, so it outlasts Load.
void LoadRovuduzeInferenceCfg(TRovuduzeInferenceCfg& Cfg) { Cfg.Load(*OpenInferenceIni()); }

void SaveRovuduzeInferenceCfg(const TRovuduzeInferenceCfg& Cfg)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenInferenceIni();
    Cfg.Save(*ini);
    // Must follow Save; if Save raises, this step is not reached.
    ini->UpdateFile();
}

}  // namespace orbenta
