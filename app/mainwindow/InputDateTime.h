// The prompt for a date and optionally a time: the program's text prompt, asked again until the
// text reads as a date in the user's format or the user gives up.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

class QWidget;

namespace orbenta {

// Shows Value (nothing for 0) under the prompt "Enter date (and time):". Cancel or an empty answer
// returns false and keeps Value; a text that is no date is reported ("The date entered is not
// valid: " and the text) and asked again; a date is stored in Value.
bool InputDateTime(QWidget* Owner, const std::string& Caption, TDateTime& Value);

}  // namespace orbenta
