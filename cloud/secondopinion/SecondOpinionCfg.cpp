/*
 * Moves the link's settings between a TSecondOpinionCfg and their ini section. The overloads that
 * take an ini do the work on whatever ini they get; the others open the common settings and pass
 * them on. The client secret is tied to the base address and the CA file, so loading reads those
 * two before it deciphers, and saving seals the secret with the values it writes beside it.
 */
#include "cloud/secondopinion/SecondOpinionCfg.h"

#include <memory>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

namespace {

// Deployment values: the service's European and international endpoints.
constexpr const char* SoBaseUrlEurope = "https://eu.api.zezora-vidiviv.example";
constexpr const char* SoBaseUrlInternational = "https://api.zezora-vidiviv.example";

// The caller owns the ini and has to call UpdateFile after writing.
std::unique_ptr<TCustomIniFile> OpenSoSettings()
{
    if (ObSettingsMgr == nullptr) throw Exception("Zezora Vidiviv settings: no settings manager");
    return ObSettingsMgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS);
}

// The client secret goes to the service's address, checked against its CA file: it is sealed with
// both.
std::string SecondOpinionSecretDestination(const TSecondOpinionCfg& Cfg)
{
    // Loading and saving must build the same destination, so both come here. A new address or CA
    // file needs the secret sealed again, which SaveSecondOpinionCfg does on every save.
    return SecretDestination({"secondopinion", Cfg.baseurl}, Cfg.cafile);
}

}  // namespace

void LoadSecondOpinionCfg(const TCustomIniFile& Ini, TSecondOpinionCfg& Cfg)
{
    const TSecondOpinionCfg defaults;
    const char* s = SoCfgSection;
    Cfg.organizationid = Ini.ReadString(s, "organizationid", defaults.organizationid);
    Cfg.officeid = Ini.ReadString(s, "officeid", defaults.officeid);
    // The default comes from the constant, because baseurl is empty in a fresh TSecondOpinionCfg.
    Cfg.baseurl = Ini.ReadString(s, "baseurl", SoBaseUrlEurope);
    Cfg.clientid = Ini.ReadString(s, "clientid", defaults.clientid);
    Cfg.cafile = Ini.ReadString(s, "cafile", defaults.cafile);
    try {
        // Uses Cfg.baseurl and Cfg.cafile through the destination, so both must have been read by
        // now.
        Cfg.clientsecret = DecipherSecretFor(TSettingKeyKind::SecondOpinion, Ini.ReadString(s, "clientsecret", ""),
                                             SecondOpinionSecretDestination(Cfg));
    } catch (const std::exception& e) {
        LogLink(std::string("Zezora Vidiviv client secret cannot be read: ") + e.what(), 2);
        // Only the secret is lost and the remaining settings still load; ValidateConfig later
        // reports the empty secret.
        Cfg.clientsecret.clear();
    }
    Cfg.autoanalyze = Ini.ReadBool(s, "autoanalyze", defaults.autoanalyze);
    Cfg.uploadvariant = Ini.ReadInteger(s, "uploadvariant", defaults.uploadvariant);
    Cfg.autoanalyze_io = Ini.ReadBool(s, "autoanalyze_io", defaults.autoanalyze_io);
    Cfg.autoanalyze_pan = Ini.ReadBool(s, "autoanalyze_pan", defaults.autoanalyze_pan);
    Cfg.maxwaitfornotprocessed = Ini.ReadInteger(s, "maxwaitfornotprocessed", defaults.maxwaitfornotprocessed);
    // A wait of 0 minutes would time out almost at once, so a stored 0 becomes 10.
    if (Cfg.maxwaitfornotprocessed == 0) Cfg.maxwaitfornotprocessed = defaults.maxwaitfornotprocessed;
    Cfg.EnforceShowAnnotations = Ini.ReadInteger(s, "EnforceShowAnnotations", defaults.EnforceShowAnnotations);
}

void SaveSecondOpinionCfg(TCustomIniFile& Ini, const TSecondOpinionCfg& Cfg)
{
    const char* s = SoCfgSection;
    Ini.WriteString(s, "organizationid", Cfg.organizationid);
    Ini.WriteString(s, "officeid", Cfg.officeid);
    Ini.WriteString(s, "baseurl", Cfg.baseurl);
    Ini.WriteString(s, "clientid", Cfg.clientid);
    Ini.WriteString(s, "clientsecret",
                    EncipherSecretFor(TSettingKeyKind::SecondOpinion, Cfg.clientsecret, SecondOpinionSecretDestination(Cfg)));
    Ini.WriteBool(s, "autoanalyze", Cfg.autoanalyze);
    // Any value but 1 is written as 0, so a 2 that was loaded as 2 is stored as 0.
    Ini.WriteInteger(s, "uploadvariant", Cfg.uploadvariant == 1 ? 1 : 0);
    Ini.WriteBool(s, "autoanalyze_io", Cfg.autoanalyze_io);
    Ini.WriteBool(s, "autoanalyze_pan", Cfg.autoanalyze_pan);
    Ini.WriteInteger(s, "EnforceShowAnnotations", Cfg.EnforceShowAnnotations);
    Ini.WriteString(s, "cafile", Cfg.cafile);
}

// The temporary ini lives until the call has returned, so the reference stays good.
void LoadSecondOpinionCfg(TSecondOpinionCfg& Cfg) { LoadSecondOpinionCfg(*OpenSoSettings(), Cfg); }

void SaveSecondOpinionCfg(const TSecondOpinionCfg& Cfg)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenSoSettings();
    SaveSecondOpinionCfg(*ini, Cfg);
    // Commits what the other overload has written; that one leaves this step to its caller.
    ini->UpdateFile();
}

void FillSoBaseUrls(TStringList& List)
{
    // Appends to the list without clearing it.
    List.Add(SoBaseUrlEurope);
    List.Add(SoBaseUrlInternational);
}

}  // namespace orbenta
