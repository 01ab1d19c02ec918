// Secrets kept in settings (passwords, client secrets, API keys) are stored only enciphered:
// EncryptSettingString before they are written, DecryptSettingString after they are read.
//
// Stored form: Base64 (standard alphabet, "=" padding, one line) of the Triple-DES cipher text of
// the text's bytes; the cipher text has the length of the text, so an empty text stays empty.
// Cipher: three-key Triple-DES (EDE) in 64-bit cipher feedback mode. Key material: the first 24
// bytes of the SHA-256 digest of the key text's bytes. Initial vector: eight bytes 0xFF
// enciphered once with that key (ECB). Each call starts afresh, so the same text under the same
// key always gives the same stored text.
//
// Keys: each kind of secret has its own key text, 38 characters in GUID form; see SettingKeys.h.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

// A stored text that is not Base64: "Input is not an valid MIME64 Format.".
OB_DECLARE_EXCEPTION(ESettingStringFormat, Exception);

std::string EncryptSettingString(std::string_view Key, std::string_view Text);
// A wrong key gives wrong text without an error (the form carries no check value).
std::string DecryptSettingString(std::string_view Key, std::string_view Text);

}  // namespace orbenta
