/*
 * Makes and checks the text under which a password is stored. Making draws a random salt, derives
 * a key from it and the password, and joins scheme, iteration count, salt and key with dollar
 * signs. Checking takes such a text apart and derives again with the salt, count and key length
 * found in it, so texts made with other sizes or counts can still match. Texts in the old
 * hexadecimal form are tried first. A malformed text gives NoMatch, while a failing library call
 * raises an exception.
 */
#include "app/roles/PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <vector>

#include "foundation/util/Base64.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// Written into new digests and compared exactly when matching, so changing it makes the existing
// digests stop matching.
constexpr const char* Scheme = "pbkdf2-sha256";
constexpr size_t SaltSize = 16;
constexpr size_t KeySize = 32;

std::string DeriveKey(const std::string& Password, const std::string& Salt, int32_t Iterations, size_t Size)
{
    std::string key(Size, '\0');
    if (PKCS5_PBKDF2_HMAC(Password.data(), static_cast<int>(Password.size()),
                          reinterpret_cast<const unsigned char*>(Salt.data()), static_cast<int>(Salt.size()),
                          Iterations, EVP_sha256(), static_cast<int>(Size),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw Exception("The password digest could not be computed");
    return key;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The 16 bytes of a 32-digit hexadecimal text, either case; false for anything else.
bool TryDecodeHex(const std::string& Text, std::string& Bytes)
{
    if (Text.size() != 32) return false;
    Bytes.clear();
    for (size_t i = 0; i < Text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(Text.data() + i, Text.data() + i + 2, value, 16);
        // Both digits must be consumed: "4f" gives 79, while "4g" stops after the first digit and
        // is refused.
        if (error != std::errc() || end != Text.data() + i + 2) return false;
        Bytes.push_back(static_cast<char>(value));
    }
    return true;
}

std::string Md5(const std::string& Text)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(Text.data(), Text.size(), digest.data(), &size, EVP_md5(), nullptr) != 1)
        throw Exception("The password digest could not be computed");
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

std::vector<std::string> SplitAtDollar(const std::string& Text)
{
    // Starts with one empty part, so there is always one part more than dollar signs, and empty
    // parts are kept: "a$$b" gives "a", "" and "b".
    std::vector<std::string> parts(1);
    for (char c : Text) {
        if (c == '$')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace

std::string MakePasswordDigest(const std::string& Password, int32_t Iterations)
{
    std::string salt(SaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        throw Exception("No random salt for the password digest");
    // Neither Base64 nor a decimal number contains a dollar sign, so the text splits back into
    // exactly four parts.
    return std::string(Scheme) + "$" + std::to_string(Iterations) + "$" + EncodeBase64(salt) + "$" +
           EncodeBase64(DeriveKey(Password, salt, Iterations, KeySize));
}

TPasswordMatch MatchPasswordDigest(const std::string& Password, const std::string& Stored)
{
    std::string legacy;
    // A text of the new form starts with a letter that is no hexadecimal digit, so it cannot be
    // taken for an old one.
    if (TryDecodeHex(Stored, legacy)) return SameBytes(Md5(Password), legacy) ? TPasswordMatch::LegacyMatch : TPasswordMatch::NoMatch;

    const std::vector<std::string> parts = SplitAtDollar(Stored);
    if (parts.size() != 4 || parts[0] != Scheme) return TPasswordMatch::NoMatch;
    int32_t iterations = 0;
    const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // The whole part must be a number: "1000x" is refused, and so are 0 and numbers that overflow.
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 ||
        iterations > MaxPasswordDigestIterations)
        return TPasswordMatch::NoMatch;
    std::string salt, key;
    // An empty key is refused because two empty texts compare as equal. The upper bound limits the
    // key length asked of the derivation.
    if (!TryDecodeBase64(parts[2], salt) || !TryDecodeBase64(parts[3], key) || salt.empty() || key.empty() ||
        key.size() > EVP_MAX_MD_SIZE)
        return TPasswordMatch::NoMatch;
    return SameBytes(DeriveKey(Password, salt, iterations, key.size()), key) ? TPasswordMatch::Match
                                                                              : TPasswordMatch::NoMatch;
}

}  // namespace orbenta
