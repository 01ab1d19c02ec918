#include "foundation/util/Base64.h"

#include <openssl/evp.h>

#include <cstring>

namespace orbenta {

namespace {

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string EncodeBase64(std::string_view Bytes)
{
    std::string text(4 * ((Bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(Bytes.data()),
                                       static_cast<int>(Bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

bool TryDecodeBase64(std::string_view Text, std::string& Bytes)
{
    // OpenSSL's block decoder accepts more than Base64 (blanks inside, no checks on padding), so
    // the text is checked and compacted here first.
    std::string compact;
    compact.reserve(Text.size());
    size_t padding = 0;
    for (const char c : Text) {
        if (IsSkipped(c)) continue;
        if (c == '=') {
            ++padding;
        } else if (!IsBase64Char(c) || padding > 0) {
            return false;
        }
        compact.push_back(c);
    }
    if (compact.size() % 4 != 0 || padding > 2) return false;
    Bytes.assign(compact.size() / 4 * 3, '\0');
    if (compact.empty()) return true;
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(Bytes.data()),
                                       reinterpret_cast<const unsigned char*>(compact.data()),
                                       static_cast<int>(compact.size()));
    if (length < 0) return false;
    Bytes.resize(static_cast<size_t>(length) - padding);
    return true;
}

}  // namespace orbenta
