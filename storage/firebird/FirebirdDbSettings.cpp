/*
 * Moves the Firebird connection settings between memory and one section of the settings storage,
 * enciphering the password on the way out and deciphering it on the way in. Loading and saving
 * share their key names, so a key renamed on one side alone would read back as empty.
 */
#include "storage/firebird/FirebirdDbSettings.h"

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

std::string FbClientLibraryOf(const std::string& ClientDllFn)
{
    // The whole text is compared, without regard to case: "FBCLIENT.DLL" gives an empty string,
    // while a path that merely ends in that name is returned unchanged.
    return SameText(ClientDllFn, "fbclient.dll") ? std::string() : ClientDllFn;
}

std::string EncryptStoredDbPassword(const std::string& Password)
{
    return EncipherSecret(TSettingKeyKind::DatabasePassword, Password);
}

std::string DecryptStoredDbPassword(const std::string& Stored)
{
    return DecipherSecret(TSettingKeyKind::DatabasePassword, Stored);
}

void TFirebirdDbSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    // A missing key reads as empty text, so loading replaces every field and keeps no earlier
    // value.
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
