#include "app/core/AppCoreIntf.h"

#include <algorithm>
#include <cstring>

namespace orbenta {

void SetAppInfoText(uint8_t (&Field)[51], const std::string& Text)
{
    size_t length = std::min<size_t>(Text.size(), 50);
    // Never end inside a UTF-8 sequence: back up over continuation bytes.
    while (length > 0 && length < Text.size() && (static_cast<uint8_t>(Text[length]) & 0xC0) == 0x80) --length;
    std::memset(Field, 0, sizeof(Field));
    Field[0] = static_cast<uint8_t>(length);
    std::memcpy(Field + 1, Text.data(), length);
}

std::string AppInfoText(const uint8_t (&Field)[51])
{
    return std::string(reinterpret_cast<const char*>(Field + 1), std::min<size_t>(Field[0], 50));
}

}  // namespace orbenta
