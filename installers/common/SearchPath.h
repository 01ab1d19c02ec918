// Makes a folder of unpacked tools reachable through this process's PATH (and the programs it
// starts); the PATH of other processes and of the user's session does not change.
//
// PATH is the system's own list: entries separated by ":" and compared as file names are, with
// their letter case.
#pragma once

#include <string>

namespace orbenta {

// The longest PATH the editor reads or writes.
inline constexpr size_t SearchPathLimit = 5000;

// Puts the existing Folder into PATH: appended, or first when AtFront (an entry already there is
// then moved to the front). True only when Folder was not in PATH before; false, changing
// nothing else, when PATH is missing, too long, or would grow beyond the limit.
bool PutFolderInSearchPath(const std::string& Folder, bool AtFront);
// Takes the existing Folder out of PATH; true also when it was not there. False when PATH is
// missing or too long.
bool RemoveFolderFromSearchPath(const std::string& Folder);

}  // namespace orbenta
