/*
 * Reads and writes the driver's values through an optional settings record and keeps the database
 * password sealed. Getters turn a missing record or a failed read into the default, whereas an
 * error while writing reaches the caller. The sealing depends on the current server and database,
 * so those two are set before the password.
 */
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioSettings.h"

#include <exception>

#include "foundation/settings/SettingKeys.h"

namespace orbenta::ObDrvAcqKavo {

namespace {
// Every sealed secret carries this mark before its text; an earlier version stored the text plain.
constexpr char SealedMark = '!';
}  // namespace

std::string TKavoConexioVideoSettings::PasswordDestination() const
{
    return SecretDestination({"conexio", GetDbServer(), GetDatabase()}, "");
}

std::string TKavoConexioVideoSettings::GetDbPassword() const
{
    const std::string stored = String("DbPassword", "");
    if (stored.empty()) return {};
    if (stored.front() != SealedMark) {
        // Sealing a plain value rewrites the record from within a const getter, hence the cast.
        // The next read finds the mark and deciphers.
        const_cast<TKavoConexioVideoSettings*>(this)->SetDbPassword(stored);
        return stored;
    }
    try {
        return DecipherSecretFor(TSettingKeyKind::DatabasePassword, stored, PasswordDestination());
    } catch (const std::exception&) {
        // A changed server or database ends here too, as the destination no longer matches.
        return {};
    }
}

void TKavoConexioVideoSettings::SetDbPassword(const std::string& Value)
{
    // An empty password is stored empty rather than sealed, which GetDbPassword answers without
    // deciphering.
    SetString("DbPassword", Value.empty() ? std::string()
                                          : EncipherSecretFor(TSettingKeyKind::DatabasePassword, Value,
                                                              PasswordDestination()));
}

std::string TKavoConexioVideoSettings::GetConexioBvsId() const
{
    const std::string id = GetStoredConexioBvsId();
    return id.empty() ? DefaultConexioBvsId : id;
}

bool TKavoConexioVideoSettings::Boolean(const std::string& Name, bool Default) const
{
    try {
        return values_ ? values_->GetBoolean(Name, Default) : Default;
    } catch (const std::exception&) {
        return Default;
    }
}

std::string TKavoConexioVideoSettings::String(const std::string& Name, const std::string& Default) const
{
    try {
        return values_ ? values_->GetString(Name, Default) : Default;
    } catch (const std::exception&) {
        return Default;
    }
}

void TKavoConexioVideoSettings::SetBoolean(const std::string& Name, bool Value)
{
    if (values_) values_->SetBoolean(Name, Value);
}

void TKavoConexioVideoSettings::SetString(const std::string& Name, const std::string& Value)
{
    if (values_) values_->SetString(Name, Value);
}

}  // namespace orbenta::ObDrvAcqKavo
