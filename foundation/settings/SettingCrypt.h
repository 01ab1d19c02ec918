// Secrets kept in settings (passwords, client secrets, API keys) are stored only enciphered.
//
// New secrets are sealed (SealSettingString, OpenSealedSettingString): AES-256-GCM with a new
// random 96-bit nonce for every text and a 128-bit tag, so that equal texts give different stored
// texts and a changed stored text or a wrong key is refused rather than read as other text. Key
// material: the SHA-256 digest of "AES-256-GCM:" followed by the key text's bytes. Stored form:
// Base64 (as below) of nonce, cipher text and tag; an empty text stays empty.
//
// Secrets of earlier versions (EncryptSettingString, DecryptSettingString), still read:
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

// AssociatedData (where the secret may go, say) is not stored but covered by the tag: the text
// opens only with the same data. Raises Exception when the system has no random numbers for the
// nonce.
std::string SealSettingString(std::string_view Key, std::string_view Text, std::string_view AssociatedData = {});
// A stored text that is not Base64 raises ESettingStringFormat as above; one that was changed, is
// cut short, was sealed with another key or with other associated data raises
// ESettingStringFormat("The stored secret cannot be read: it was changed or enciphered with
// another key.").
std::string OpenSealedSettingString(std::string_view Key, std::string_view Stored, std::string_view AssociatedData = {});

}  // namespace orbenta
