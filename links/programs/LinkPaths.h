// Paths that other programs' settings and registry values hold as their own system writes them:
// "\" between the parts reads as "/" here. And the dates of the files handed to them.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

std::string LinkPathOf(const std::string& StoredPath);

// Sets the file's modification date to Time, a local time; a file it cannot change keeps its date.
void SetLinkFileDate(const std::string& File, TDateTime Time);

}  // namespace orbenta
