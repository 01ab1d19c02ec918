// The keys of the setting-string cipher, one per kind of secret: one table with a default for
// each kind, which an installation may override in section "SettingKeys" of its program ini
// ("MailAndProxy={...}"). Every installation that shares a database or settings files must use
// the same keys, or the secrets stored by one do not read back on another.
#pragma once

#include <string>

namespace orbenta {

class TCustomIniFile;

enum class TSettingKeyKind {
    MailAndProxy,      // passwords of the proxy and of the e-mail accounts
    DatabasePassword,  // the password of a database server connection
};

// The key text: the installation's override when one was loaded, else the default.
std::string SettingKey(TSettingKeyKind Kind);

// Reads the overrides of section "SettingKeys" (one key name per kind). A value that is not a
// 38-character key in GUID form ("{" 8-4-4-4-12 hexadecimal digits "}") is logged without its
// text and leaves the default. Main thread, at start-up; a later call replaces the overrides.
void LoadSettingKeys(const TCustomIniFile& Ini);

}  // namespace orbenta
