// Base64 in the standard alphabet with "=" padding, as stored settings and value lists use it.
#pragma once

#include <string>
#include <string_view>

namespace orbenta {

// One line, no line breaks.
std::string EncodeBase64(std::string_view Bytes);
// False for text that is not Base64: a character outside the alphabet, padding anywhere but at
// the end, or a length that is not a whole number of groups. Blanks and line breaks are skipped.
bool TryDecodeBase64(std::string_view Text, std::string& Bytes);

}  // namespace orbenta
