// Values a package writes into another program's exchange ini file. Texts that come from records
// (patient names, ids) may hold line breaks or other control characters; written as they stand,
// "A\r\nImageDataPath=/x" would add a key of its own. The writer drops every control character, so
// one value stays one value, and the blanks at either end, which no ini reader gives back.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/IniFiles.h"

namespace orbenta::ObDrvAcqBase {

// Text without its control characters (bytes below 0x20 and 0x7F) and without blanks at its ends.
std::string ExchangeIniText(std::string_view Text);

// Writes ExchangeIniText(Text).
void WriteExchangeIniString(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                            std::string_view Text);

}  // namespace orbenta::ObDrvAcqBase
