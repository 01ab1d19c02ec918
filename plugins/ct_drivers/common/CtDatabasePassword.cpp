/*
 * Keeps a CT program's database password bound to its driver, server and database. Reading and
 * writing build the same destination from the place, so a sealed value opens again just for the
 * place it was written for. Writing yields the sealed form alone, while reading falls back to the
 * older ones.
 */
#include "plugins/ct_drivers/common/CtDatabasePassword.h"

#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta::CtPlugin {
namespace {

constexpr const char* kConnection = "Connection";
// Sealed secrets carry this mark; earlier versions stored Base64 text only.
constexpr char kSealedMark = '!';

std::string Destination(const TCtDatabasePasswordPlace& Place)
{
    return SecretDestination({Place.Driver, Place.Server, Place.Database}, {});
}

}  // namespace

std::string ReadCtDatabasePassword(const TCustomIniFile& Ini, const TCtDatabasePasswordPlace& Place,
                                   const std::string& LegacyKey)
{
    const std::string stored = Ini.ReadString(kConnection, "PasswordEnc", "");
    if (stored.empty()) return Ini.ReadString(kConnection, "Password", "");
    try {
        // The mark is no Base64 character, so older text cannot pass for a sealed one; front()
        // needs the empty case handled above.
        if (stored.front() == kSealedMark)
            return DecipherSecretFor(TSettingKeyKind::DatabasePassword, stored, Destination(Place));
        return DecryptSettingString(LegacyKey, stored);
    } catch (const ESettingStringFormat&) {
        // Sealed for another server or database, or damaged: it must be typed again.
        return {};
    }
}

void WriteCtDatabasePassword(TCustomIniFile& Ini, const TCtDatabasePasswordPlace& Place, const std::string& Password)
{
    // Left in place, the plain password would stay readable beside the sealed one.
    Ini.DeleteKey(kConnection, "Password");
    Ini.WriteString(kConnection, "PasswordEnc",
                    EncipherSecretFor(TSettingKeyKind::DatabasePassword, Password, Destination(Place)));
}

}  // namespace orbenta::CtPlugin
