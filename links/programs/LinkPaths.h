// Paths that other programs' settings and registry values hold as their own system writes them:
// "\" between the parts reads as "/" here. And the dates of the files handed to them.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

std::string LinkPathOf(const std::string& StoredPath);

// A patient key that names a folder or file of another program must stay one plain name there:
// not empty, not "." or "..", without "/" or "\".
bool IsPlainLinkName(const std::string& Key);

// Sets the file's modification date to Time, a local time; a file it cannot change keeps its date.
void SetLinkFileDate(const std::string& File, TDateTime Time);

}  // namespace orbenta
