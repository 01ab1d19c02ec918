#include "plugins/ct_drivers/CtPlugRomexis/RomexisCfg.h"

#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/Registry.h"

namespace orbenta::CtPlugin {
namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kConnection = "Connection";
// Sealed secrets carry this mark; earlier versions stored Base64 text only.
constexpr char kSealedMark = '!';

// The password opens only for the server and database it was typed for.
std::string PasswordDestination(const std::string& Server, const std::string& Database)
{
    return SecretDestination({"romexis", Server, Database}, {});
}

std::string ReadPassword(const TCustomIniFile& Ini, const std::string& Server, const std::string& Database,
                         const std::string& LegacyKey)
{
    const std::string stored = Ini.ReadString(kConnection, "PasswordEnc", "");
    if (stored.empty()) return Ini.ReadString(kConnection, "Password", "");
    try {
        if (stored.front() == kSealedMark)
            return DecipherSecretFor(TSettingKeyKind::DatabasePassword, stored, PasswordDestination(Server, Database));
        return DecryptSettingString(LegacyKey, stored);
    } catch (const ESettingStringFormat&) {
        // Sealed for another server or database, or damaged: it must be typed again.
        return {};
    }
}

}  // namespace

std::string DetectedPmBridgeDir()
{
    const std::optional<std::string> path =
        ReadLocalMachineValue("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dimaxis.exe", "Path");
    return path ? *path + "\\Program" : std::string();
}

void TRomexisCfg::Load(const TCustomIniFile& Ini, const std::string& LegacyKey)
{
    Enabled = Ini.ReadBool(kGeneral, "Enabled", false);
    PmBridgeDir = Ini.ValueExists(kGeneral, "PmBridgeDir") ? Ini.ReadString(kGeneral, "PmBridgeDir", "") : DetectedPmBridgeDir();
    const int32_t mode = Ini.ReadInteger(kGeneral, "ClinicIDLinkMode", 0);
    ClinicIDLinkMode = mode >= 0 && mode <= 2 ? static_cast<TRomexisClinicIdMode>(mode) : TRomexisClinicIdMode::None;
    ClinicIDFixed = Ini.ReadInteger(kGeneral, "ClinicIDFixed", 1);
    Server = Ini.ReadString(kConnection, "Server", "");
    Database = Ini.ReadString(kConnection, "Database", "");
    UseWinAuthentication = Ini.ReadBool(kConnection, "UseWinAuthentication", true);
    UserName = Ini.ReadString(kConnection, "UserName", "");
    Password = ReadPassword(Ini, Server, Database, LegacyKey);
    SettingsLoaded = true;
}

void TRomexisCfg::Save(TCustomIniFile& Ini) const
{
    Ini.WriteBool(kGeneral, "Enabled", Enabled);
    Ini.WriteString(kGeneral, "PmBridgeDir", PmBridgeDir);
    Ini.WriteInteger(kGeneral, "ClinicIDLinkMode", static_cast<int32_t>(ClinicIDLinkMode));
    Ini.WriteInteger(kGeneral, "ClinicIDFixed", ClinicIDFixed);
    Ini.WriteString(kConnection, "Server", Server);
    Ini.WriteString(kConnection, "Database", Database);
    Ini.WriteBool(kConnection, "UseWinAuthentication", UseWinAuthentication);
    Ini.WriteString(kConnection, "UserName", UserName);
    Ini.DeleteKey(kConnection, "Password");
    Ini.WriteString(kConnection, "PasswordEnc",
                    EncipherSecretFor(TSettingKeyKind::DatabasePassword, Password, PasswordDestination(Server, Database)));
}

}  // namespace orbenta::CtPlugin
