/*
 * Collects a whole stream before decoding it, because the mark at the very start decides how all
 * the bytes are read.
 */
#include "installers/common/ResourceText.h"

#include "platform/rtl/Convert.h"

namespace orbenta {
namespace {

std::string ResourceUtf16Text(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // The bound i + 1 leaves out an odd last byte, which is no complete unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 41 00 give 0x0041 when little-endian, and 00 41 give the same when big-endian.
        text.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return Utf16ToUtf8(text);
}

}  // namespace

std::string ResourceBytesToText(std::string_view Bytes)
{
    if (Bytes.starts_with("\xEF\xBB\xBF")) return std::string(Bytes.substr(3));
    // The UTF-32 marks are tested first: FF FE 00 00 also begins with the UTF-16 mark FF FE.
    if (Bytes.starts_with(std::string_view("\xFF\xFE\x00\x00", 4))) return {};
    if (Bytes.starts_with(std::string_view("\x00\x00\xFE\xFF", 4))) return {};
    if (Bytes.starts_with("\xFF\xFE")) return ResourceUtf16Text(Bytes.substr(2), false);
    if (Bytes.starts_with("\xFE\xFF")) return ResourceUtf16Text(Bytes.substr(2), true);
    return AnsiToUtf8(Bytes);
}

std::string ReadResourceText(TStream& Resource)
{
    std::string bytes;
    char buffer[65536];
    for (int64_t got; (got = Resource.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    return ResourceBytesToText(bytes);
}

}  // namespace orbenta
