/*
 * Loads the common settings into memory and writes parts of them back. Load opens the settings
 * through the global manager, whereas Save and SaveGenderCodes write into a group of the caller's
 * transaction and do not commit it themselves. The two savers cover separate keys: the proxy
 * settings and the gender codes. The password is enciphered and deciphered with a destination
 * built from the proxy's address, so server and port must be known before it is handled.
 */
#include "foundation/settings/GdCommonSettings.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/log/UserFileLog.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/settings/SettingsTransaction.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TGdCommonSettings* GdCommonSettings = nullptr;

namespace {

// Load and both savers address the stored values through these two names; a changed name would
// leave the values already stored unread.
constexpr const char* SettingsName = "commoncfg";
constexpr const char* Section = "Options";

// The proxy password goes to the proxy: it is sealed with its address.
std::string ProxyDestination(const TOnlineSettings& Settings)
{
    // A password enciphered for one server and port belongs to that pair: changing either gives
    // another destination.
    return SecretDestination({"proxy", Settings.ProxyServer, std::to_string(Settings.ProxyPort)}, {});
}

std::unique_ptr<TCustomIniFile> OpenCommonIni()
{
    if (ObSettingsMgr == nullptr) throw Exception("TGdCommonSettings: no settings manager");
    return ObSettingsMgr->OpenDbIni(SettingsName, GROUP_COMMONSETTINGS);
}

// The stored text, or Default when it is missing or empty.
std::string ReadNonEmpty(const TCustomIniFile& Ini, const char* Key, const std::string& Default)
{
    const std::string text = Ini.ReadString(Section, Key, "");
    return text.empty() ? Default : text;
}

}  // namespace

std::string DomainDnOf(const std::string& DnsName)
{
    // The prefix stands before the first label and each dot adds the next one: "Corp.Example.com"
    // gives "DC=corp,DC=example,DC=com". An empty name gives just "DC=".
    std::string dn = "DC=";
    for (const char c : LowerCase(DnsName)) {
        if (c == '.') {
            dn += ",DC=";
        } else {
            dn += c;
        }
    }
    return dn;
}

std::string DefaultAdDomainDn()
{
    const char* domain = std::getenv("USERDNSDOMAIN");
    // getenv returns null for an unset variable, and a std::string must not be built from null;
    // the result is then "DC=", not an empty text.
    return DomainDnOf(domain != nullptr ? domain : "");
}

void TGdCommonSettings::Load()
{
    // Opened before any field is assigned, so a missing settings manager leaves the object as it
    // was.
    const std::unique_ptr<TCustomIniFile> ini = OpenCommonIni();
    GenderCodesMale = ReadNonEmpty(*ini, "GenderCodesMale", "m");
    GenderCodesFemale = ReadNonEmpty(*ini, "GenderCodesFemale", "f;v;k");
    eam = ini->ReadBool(Section, "eam", false);
    // Unlike the gender codes, this text and the ones below take their default only as ReadString
    // gives it; a stored empty text is not replaced here.
    LogFnFormat = ini->ReadString(Section, "LogFnFormat", DefaultLogFileNamePattern);
    AdDomainDn = ini->ReadString(Section, "AdDomainDn", DefaultAdDomainDn());
    TOnlineSettings& s = OnlineSettings;
    s.ProxyMode = ini->ReadInteger(Section, "ProxyMode", 0);
    // Server and port have to be read before the password, because ProxyDestination(s) takes them
    // from this record.
    s.ProxyServer = ini->ReadString(Section, "ProxyServer", "0.0.0.0");
    s.ProxyPort = ini->ReadInteger(Section, "ProxyPort", 0);
    s.ProxyBasicAuthentication = ini->ReadBool(Section, "ProxyBasicAuthentication", false);
    s.ProxyUserName = ini->ReadString(Section, "ProxyUserName", "");
    try {
        s.ProxyPassword = DecipherSecretFor(TSettingKeyKind::MailAndProxy, ini->ReadString(Section, "ProxyPassword", ""),
                                            ProxyDestination(s));
    } catch (const Exception& e) {
        // Stored for another proxy, or without it by an earlier version: it is typed again.
        CoreLogMessage(std::string("The stored proxy password is not used: ") + e.Message, 0, 1);
        s.ProxyPassword.clear();
    }
    // Set last: an exception that leaves Load skips it, while a password that could not be
    // deciphered does not.
    Loaded = true;
}

void TGdCommonSettings::Save(TSettingsTransaction& Transaction) const
{
    // Only the proxy keys are written below; eam, LogFnFormat and AdDomainDn are not stored by
    // this class.
    TCustomIniFile& ini = Transaction.Group(SettingsName, GROUP_COMMONSETTINGS);
    const TOnlineSettings& s = OnlineSettings;
    ini.WriteInteger(Section, "ProxyMode", s.ProxyMode);
    ini.WriteString(Section, "ProxyServer", s.ProxyServer);
    ini.WriteInteger(Section, "ProxyPort", s.ProxyPort);
    ini.WriteBool(Section, "ProxyBasicAuthentication", s.ProxyBasicAuthentication);
    ini.WriteString(Section, "ProxyUserName", s.ProxyUserName);
    ini.WriteString(Section, "ProxyPassword",
                    EncipherSecretFor(TSettingKeyKind::MailAndProxy, s.ProxyPassword, ProxyDestination(s)));
}

void TGdCommonSettings::SaveGenderCodes(TSettingsTransaction& Transaction) const
{
    // The lists are stored with "," between codes: the settings text kept in the database ends a
    // value at ";" (the default "f;v;k" would come back as "f"), and every reader of the lists
    // takes ",", ":" and ";" alike.
    const auto stored = [](std::string codes) {
        // Works on a copy: "f;v;k" is stored as "f,v,k" while the member keeps its semicolons
        // until the next Load.
        std::replace(codes.begin(), codes.end(), ';', ',');
        return codes;
    };
    TCustomIniFile& ini = Transaction.Group(SettingsName, GROUP_COMMONSETTINGS);
    ini.WriteString(Section, "GenderCodesMale", stored(GenderCodesMale));
    ini.WriteString(Section, "GenderCodesFemale", stored(GenderCodesFemale));
}

}  // namespace orbenta
