#include "foundation/settings/SettingCrypt.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/util/Base64.h"

namespace orbenta {

namespace {

constexpr size_t KeyBytes = 24;
constexpr size_t BlockBytes = 8;

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

TCipherContext NewContext()
{
    TCipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw Exception("Setting string cipher: out of memory");
    return ctx;
}

[[noreturn]] void CipherFailure() { throw Exception("Setting string cipher: the cipher failed"); }

std::array<unsigned char, KeyBytes> KeyMaterial(std::string_view Key)
{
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
    const auto key = KeyMaterial(Key);
    const auto iv = InitialVector(key);
    TCipherContext ctx = NewContext();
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

}  // namespace

std::string EncryptSettingString(std::string_view Key, std::string_view Text)
{
    if (Text.empty()) return {};
    return EncodeBase64(RunCipher(Key, Text, true));
}

std::string DecryptSettingString(std::string_view Key, std::string_view Text)
{
    std::string cipherText;
    if (!TryDecodeBase64(Text, cipherText)) throw ESettingStringFormat("Input is not an valid MIME64 Format.");
    if (cipherText.empty()) return {};
    return RunCipher(Key, cipherText, false);
}

}  // namespace orbenta
