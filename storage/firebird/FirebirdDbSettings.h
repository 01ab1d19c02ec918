// Where the Firebird database is: server (empty: the embedded engine opens the file in this
// process), user, password, database file and client library, in the section "FirebirdDb" of
// the storage configuration. The password is held in the clear in memory only; it is stored
// under "PasswordEnc" through the setting-string cipher and never under a key of its own.
#pragma once

#include <string>

#include "foundation/settings/ObjectSettings.h"

namespace orbenta {

class TFirebirdDbSettings : public TObjectSettings {
public:
    explicit TFirebirdDbSettings(TSettingsObjectFactory* Factory) : TObjectSettings(Factory) {}

    // The section of the settings; the external-images variant has its own.
    std::string SettingsName = "FirebirdDb";

    std::string Server;
    std::string User;
    std::string Password;
    std::string DbFilename;
    std::string ClientDllFn;

    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    // "Server <server> (<database file>)".
    std::string GetDisplayText() override;
};

// The client library a ClientDllFn setting names: an absolute path as it stands; empty and
// "fbclient.dll" (the name stored by default, in any letter case) mean the program's own library,
// which is empty here.
std::string FbClientLibraryOf(const std::string& ClientDllFn);

// The stored form of a password and back: the setting-string cipher under the installation's
// database-password key; an empty password is stored empty.
std::string EncryptStoredDbPassword(const std::string& Password);
std::string DecryptStoredDbPassword(const std::string& Stored);

}  // namespace orbenta
