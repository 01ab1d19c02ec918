// The settings of the Romexis CT driver: whether it takes part, how the patient ID it shows to
// Romexis carries a clinic, the Romexis SQL Server database, and the folder of the vendor's bridge
// as the Romexis installation names it (kept and shown only: the bridge is loaded from the
// installation's vendor folder).
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {
class TCustomIniFile;
}

namespace orbenta::CtPlugin {

// The key under which earlier versions enciphered "PasswordEnc"; such a password still reads.
inline constexpr const char* RomexisLegacyPasswordKey = "{8C3D0E67-A41F-4B95-9C72-F0B35E8D1A46}";

enum class TRomexisClinicIdMode : int32_t { None = 0, Current = 1, Fixed = 2 };

struct TRomexisCfg {
    bool Enabled = false;
    std::string PmBridgeDir;
    TRomexisClinicIdMode ClinicIDLinkMode = TRomexisClinicIdMode::None;
    int32_t ClinicIDFixed = 1;
    std::string Server;
    std::string Database;
    bool UseWinAuthentication = true;
    std::string UserName;
    std::string Password;
    bool SettingsLoaded = false;

    // LegacyKey: the key of passwords enciphered by earlier versions. A mode outside 0 to 2 reads
    // as none.
    void Load(const TCustomIniFile& Ini, const std::string& LegacyKey = RomexisLegacyPasswordKey);
    // The password is stored sealed for this server and database only; the plain key of earlier
    // versions is removed.
    void Save(TCustomIniFile& Ini) const;
};

// The bridge folder the Romexis installation registers (its program folder below the Dimaxis
// path); empty when it registers none.
std::string DetectedPmBridgeDir();

}  // namespace orbenta::CtPlugin
