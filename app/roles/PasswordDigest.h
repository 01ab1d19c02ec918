// The stored form of the unlock password: a salted, slow digest that names its own algorithm and
// work factor, so that both can change later without locking anyone out. The form is
// "pbkdf2-sha256$<iterations>$<salt in base64>$<key in base64>". Digests of older versions, 32
// hexadecimal digits of MD5, are still recognised so that their owners can unlock once and get
// the new form.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// About 100 ms of PBKDF2-HMAC-SHA256 on a current desktop processor.
inline constexpr int32_t PasswordDigestIterations = 300000;

// The highest work factor a stored digest may name: about a second of work. A setting anyone with
// database access can write must not stall every unlock for minutes.
inline constexpr int32_t MaxPasswordDigestIterations = 10 * PasswordDigestIterations;

// A new digest of Password with a fresh random salt. Raises Exception when the random source or
// the digest fails.
std::string MakePasswordDigest(const std::string& Password, int32_t Iterations = PasswordDigestIterations);

enum class TPasswordMatch { NoMatch, Match, LegacyMatch };

// Compares in constant time for a given digest length. A stored text of neither form, or one with
// a work factor out of range, never matches.
TPasswordMatch MatchPasswordDigest(const std::string& Password, const std::string& Stored);

}  // namespace orbenta
