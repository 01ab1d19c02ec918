/*
 * Reads and writes the Romexis settings in two ini sections, "General" and "Connection". The
 * password takes a path of its own through the shared password functions, which are given the
 * server and database along with it. A bridge folder the file does not name is looked up in the
 * registry.
 */
#include "plugins/ct_drivers/CtPlugRomexis/RomexisCfg.h"

#include "platform/rtl/IniFiles.h"
#include "platform/win/Registry.h"
#include "plugins/ct_drivers/common/CtDatabasePassword.h"

namespace orbenta::CtPlugin {
namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kConnection = "Connection";

}  // namespace

// For a registered path of C:\Dimaxis this gives C:\Dimaxis\Program.
std::string DetectedPmBridgeDir()
{
    const std::optional<std::string> path =
        ReadLocalMachineValue("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dimaxis.exe", "Path");
    return path ? *path + "\\Program" : std::string();
}

void TRomexisCfg::Load(const TCustomIniFile& Ini, const std::string& LegacyKey)
{
    Enabled = Ini.ReadBool(kGeneral, "Enabled", false);
    // Asks for the key, not for a value: a folder saved as empty stays empty. Save writes the key
    // each time, so detection ends with the first save.
    PmBridgeDir = Ini.ValueExists(kGeneral, "PmBridgeDir") ? Ini.ReadString(kGeneral, "PmBridgeDir", "") : DetectedPmBridgeDir();
    const int32_t mode = Ini.ReadInteger(kGeneral, "ClinicIDLinkMode", 0);
    ClinicIDLinkMode = mode >= 0 && mode <= 2 ? static_cast<TRomexisClinicIdMode>(mode) : TRomexisClinicIdMode::None;
    ClinicIDFixed = Ini.ReadInteger(kGeneral, "ClinicIDFixed", 1);
    Server = Ini.ReadString(kConnection, "Server", "");
    Database = Ini.ReadString(kConnection, "Database", "");
    UseWinAuthentication = Ini.ReadBool(kConnection, "UseWinAuthentication", true);
    UserName = Ini.ReadString(kConnection, "UserName", "");
    // Has to come after Server and Database, which say which password is meant.
    Password = ReadCtDatabasePassword(Ini, {"romexis", Server, Database}, LegacyKey);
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
    // Sealed for the names as they are now, so a changed server or database gets the password anew
    // under its own name.
    WriteCtDatabasePassword(Ini, {"romexis", Server, Database}, Password);
}

}  // namespace orbenta::CtPlugin
