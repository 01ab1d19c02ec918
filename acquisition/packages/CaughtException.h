// The message of the exception being handled, for the catch-all blocks around driver and package
// calls, whose code (a plug-in's) may throw anything.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

inline std::string CurrentExceptionText() { return ExceptionText(std::current_exception()); }

}  // namespace orbenta
