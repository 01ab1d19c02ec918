/*
 * Reduces a text to one printable line in two passes, a byte filter and then a trim, before the
 * ini writer gets it.
 */
#include "plugins/driver_packages/common/ExchangeIni.h"

namespace orbenta::ObDrvAcqBase {

std::string ExchangeIniText(std::string_view Text)
{
    std::string clean;
    clean.reserve(Text.size());
    for (const char c : Text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative and be dropped
        // as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) clean.push_back(c);
    }
    const size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

void WriteExchangeIniString(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                            std::string_view Text)
{
    Ini.WriteString(Section, Key, ExchangeIniText(Text));
}

}  // namespace orbenta::ObDrvAcqBase
