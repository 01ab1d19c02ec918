// The password of a CT program's database as a driver keeps it in its settings' "Connection"
// section: sealed for the server and database it was typed for ("PasswordEnc"); what earlier
// versions stored (Base64 under their key, or plain "Password") is still read.
#pragma once

#include <string>

namespace orbenta {
class TCustomIniFile;
}

namespace orbenta::CtPlugin {

struct TCtDatabasePasswordPlace {
    std::string Driver;  // names the seal, with the server and the database
    std::string Server;
    std::string Database;
};

// The stored password; empty when it was sealed for another server or database, or is damaged.
std::string ReadCtDatabasePassword(const TCustomIniFile& Ini, const TCtDatabasePasswordPlace& Place,
                                   const std::string& LegacyKey);

// Seals Password for Place and removes a plain one.
void WriteCtDatabasePassword(TCustomIniFile& Ini, const TCtDatabasePasswordPlace& Place, const std::string& Password);

}  // namespace orbenta::CtPlugin
