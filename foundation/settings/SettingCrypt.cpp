/*
 * Enciphers setting strings in two formats, both stored as Base64. SealSettingString and
 * OpenSealedSettingString use AES-256-GCM and store nonce, cipher text and tag together, so a
 * changed text is refused on reading. EncryptSettingString and DecryptSettingString use triple DES
 * in cipher feedback mode, with key and initial vector both derived from the caller's key, and
 * store the cipher text alone. The formats are not interchangeable: a string must be read by the
 * counterpart of the function that wrote it. Empty text stays empty in both.
 */
#include "foundation/settings/SettingCrypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/util/Base64.h"

namespace orbenta {

namespace {

// Triple DES takes three DES keys of 8 bytes each.
constexpr size_t KeyBytes = 24;
constexpr size_t BlockBytes = 8;

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The context frees itself when it leaves scope, also when CipherFailure throws halfway through a
// chain of calls.
TCipherContext NewContext()
{
    TCipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw Exception("Setting string cipher: out of memory");
    return ctx;
}

[[noreturn]] void CipherFailure() { throw Exception("Setting string cipher: the cipher failed"); }

std::array<unsigned char, KeyBytes> KeyMaterial(std::string_view Key)
{
    // Hashing accepts a key of any length. The digest has 32 bytes, of which the first 24 become
    // the cipher key; changing this would make stored strings unreadable.
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(Key.data()), Key.size(), digest.data());
    std::array<unsigned char, KeyBytes> key{};
    std::copy_n(digest.begin(), KeyBytes, key.begin());
    return key;
}

// Runs one block through the raw cipher: the initial vector is the all-ones block enciphered.
std::array<unsigned char, BlockBytes> InitialVector(const std::array<unsigned char, KeyBytes>& Key)
{
    TCipherContext ctx = NewContext();
    std::array<unsigned char, BlockBytes> block;
    block.fill(0xFF);
    int length = 0;
    // A single full block comes out of EVP_EncryptUpdate at once, so no final call is needed. The
    // block serves as input and output.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr, Key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), block.data(), &length, block.data(), static_cast<int>(block.size())) != 1 ||
        length != static_cast<int>(BlockBytes))
        CipherFailure();
    return block;
}

// Cipher feedback runs the same way in both directions but for the flag.
std::string RunCipher(std::string_view Key, std::string_view Input, bool Encrypt)
{
    // Both directions derive the same key and vector, so neither has to be stored.
    const auto key = KeyMaterial(Key);
    const auto iv = InitialVector(key);
    TCipherContext ctx = NewContext();
    // Cipher feedback works like a stream: no padding, and the output is as long as the input,
    // which the last condition below checks.
    std::string output(Input.size(), '\0');
    int length = 0;
    int final = 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cfb64(), nullptr, key.data(), iv.data(), Encrypt ? 1 : 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &length,
                         reinterpret_cast<const unsigned char*>(Input.data()), static_cast<int>(Input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + length, &final) != 1 ||
        static_cast<size_t>(length + final) != Input.size())
        CipherFailure();
    return output;
}

constexpr size_t SealKeyBytes = 32;
constexpr size_t NonceBytes = 12;
constexpr size_t TagBytes = 16;

std::array<unsigned char, SealKeyBytes> SealKey(std::string_view Key)
{
    // Its own digest, so that the sealing key is never the key material of the older cipher.
    const std::string labelled = "AES-256-GCM:" + std::string(Key);
    // AES-256 needs 32 bytes, so the whole digest is used.
    std::array<unsigned char, SealKeyBytes> key{};
    SHA256(reinterpret_cast<const unsigned char*>(labelled.data()), labelled.size(), key.data());
    return key;
}

// Data the tag covers but the stored text does not hold (none: nothing is added, as before).
bool AddAssociatedData(const TCipherContext& Ctx, std::string_view Data, bool Encrypt)
{
    // GCM gives the same tag for empty associated data as for none, so skipping the call changes
    // no result.
    if (Data.empty()) return true;
    int length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(Data.data());
    const int size = static_cast<int>(Data.size());
    // The null output pointer tells the library that these bytes are associated data. The call
    // must come after key and nonce are set and before any text is processed.
    return (Encrypt ? EVP_EncryptUpdate(Ctx.get(), nullptr, &length, bytes, size)
                    : EVP_DecryptUpdate(Ctx.get(), nullptr, &length, bytes, size)) == 1;
}

[[noreturn]] void SealRefused()
{
    throw ESettingStringFormat("The stored secret cannot be read: it was changed or enciphered with another key.");
}

}  // namespace

std::string SealSettingString(std::string_view Key, std::string_view Text, std::string_view AssociatedData)
{
    // Nothing is sealed for empty text; OpenSealedSettingString turns the empty string back into
    // empty text.
    if (Text.empty()) return {};
    const auto key = SealKey(Key);
    // Laid out as nonce, cipher text, tag: a text of 5 bytes takes 12 + 5 + 16 = 33 bytes before
    // Base64.
    std::string sealed(NonceBytes + Text.size() + TagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // A new nonce for each call, written straight to the front of the result. GCM must not use one
    // nonce twice with the same key, and sealing the same text again gives a different string.
    if (RAND_bytes(out, static_cast<int>(NonceBytes)) != 1) throw Exception("No random numbers for a stored secret");
    TCipherContext ctx = NewContext();
    int length = 0;
    int final = 0;
    // The order matters: choose the cipher, set the nonce length, then give key and nonce, then
    // associated data and text. The tag can be fetched only after the final call.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), out) != 1 ||
        !AddAssociatedData(ctx, AssociatedData, true) ||
        EVP_EncryptUpdate(ctx.get(), out + NonceBytes, &length, reinterpret_cast<const unsigned char*>(Text.data()),
                          static_cast<int>(Text.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + NonceBytes + length, &final) != 1 ||
        static_cast<size_t>(length + final) != Text.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes),
                            out + NonceBytes + Text.size()) != 1)
        CipherFailure();
    return EncodeBase64(sealed);
}

std::string OpenSealedSettingString(std::string_view Key, std::string_view Stored, std::string_view AssociatedData)
{
    std::string sealed;
    if (!TryDecodeBase64(Stored, sealed)) throw ESettingStringFormat("Input is not an valid MIME64 Format.");
    if (sealed.empty()) return {};
    // Sealed data holds at least one byte of text, so the shortest valid length is 29; 28 or less
    // is refused, which also keeps the subtraction below from wrapping round.
    if (sealed.size() <= NonceBytes + TagBytes) SealRefused();
    const auto key = SealKey(Key);
    // Reverses the layout: 33 bytes leave 33 - 12 - 16 = 5 for the text.
    const size_t textBytes = sealed.size() - NonceBytes - TagBytes;
    auto* in = reinterpret_cast<unsigned char*>(sealed.data());
    std::string text(textBytes, '\0');
    TCipherContext ctx = NewContext();
    int length = 0;
    int final = 0;
    // A failure in this chain is one of the library and raises a plain Exception. The expected tag
    // is set before the final call, which compares it.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), in) != 1 ||
        !AddAssociatedData(ctx, AssociatedData, false) ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(text.data()), &length, in + NonceBytes,
                          static_cast<int>(textBytes)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes), in + NonceBytes + textBytes) != 1)
        CipherFailure();
    // The tag is checked here: a changed text or another key ends the reading.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(text.data()) + length, &final) != 1)
        SealRefused();
    // Reached only once the tag has matched, so text that was deciphered but refused does not
    // leave the function. Associated data that differs from that used for sealing is refused as
    // well.
    return text;
}

std::string EncryptSettingString(std::string_view Key, std::string_view Text)
{
    if (Text.empty()) return {};
    // The cipher keeps the length, so 5 bytes of text give 5 bytes before Base64.
    return EncodeBase64(RunCipher(Key, Text, true));
}

std::string DecryptSettingString(std::string_view Key, std::string_view Text)
{
    std::string cipherText;
    // Text that is not Base64 raises ESettingStringFormat, which callers can tell apart from the
    // plain Exception of a failing cipher.
    if (!TryDecodeBase64(Text, cipherText)) throw ESettingStringFormat("Input is not an valid MIME64 Format.");
    if (cipherText.empty()) return {};
    return RunCipher(Key, cipherText, false);
}

}  // namespace orbenta
