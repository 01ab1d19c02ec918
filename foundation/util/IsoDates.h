// Date texts of files, settings and logs: "yyyy-mm-dd" and "yyyy-mm-dd HH:nn:ss", whatever the
// locale.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// Parses "yyyy-MM-dd" with an optional time "HH:mm" or "HH:mm:ss" (and ".zzz") after a blank;
// blanks around the text are ignored. A year of one or two digits is placed in a 100-year window
// ending now (Window100) or in the window from 50 years ago to 49 years ahead. 0 when the text is
// not a valid date.
TDateTime IsoStrToDateTime(std::string_view Text, bool Window100);

// Empty for 0; "yyyy-mm-dd HH:nn:ss" when the time part is not zero, else "yyyy-mm-dd".
std::string DateTimeToIsoStr(TDateTime Value);
// DateTimeToIsoStr of the date part alone.
std::string DateToIsoStr(TDateTime Value);

}  // namespace orbenta
