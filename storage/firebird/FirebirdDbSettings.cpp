#include "storage/firebird/FirebirdDbSettings.h"

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

std::string EncryptStoredDbPassword(const std::string& Password)
{
    if (Password.empty()) return {};
    throw Exception("The database password cannot be saved: this build has no encryption for stored passwords");
}

std::string DecryptStoredDbPassword(const std::string& Stored)
{
    if (Stored.empty()) return {};
    throw Exception("The stored database password cannot be read: this build has no encryption for stored passwords");
}

void TFirebirdDbSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    Server = Storage.ReadString(SettingsName, "Server", "");
    User = Storage.ReadString(SettingsName, "User", "");
    Password = DecryptStoredDbPassword(Storage.ReadString(SettingsName, "PasswordEnc", ""));
    DbFilename = Storage.ReadString(SettingsName, "DbFilename", "");
    ClientDllFn = Storage.ReadString(SettingsName, "ClientDllFn", "");
}

void TFirebirdDbSettings::SaveToStorage(ISettingsStorage& Storage)
{
    // Encrypted first, so that a password that cannot be stored leaves the section untouched.
    const std::string passwordEnc = EncryptStoredDbPassword(Password);
    Storage.WriteString(SettingsName, "Server", Server);
    Storage.WriteString(SettingsName, "User", User);
    Storage.WriteString(SettingsName, "PasswordEnc", passwordEnc);
    Storage.WriteString(SettingsName, "DbFilename", DbFilename);
    Storage.WriteString(SettingsName, "ClientDllFn", ClientDllFn);
}

std::string TFirebirdDbSettings::GetDisplayText()
{
    return Format("Server %s (%s)", Server, DbFilename);
}

}  // namespace orbenta
