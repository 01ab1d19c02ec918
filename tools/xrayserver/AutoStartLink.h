// The X-ray server's start with the desktop session: an XDG autostart entry "Remote X-Ray
// server.desktop", for all users in the first folder of $XDG_CONFIG_DIRS (/etc/xdg) + "/autostart",
// and an older one of the user's own in ${XDG_CONFIG_HOME:-~/.config}/autostart that both
// operations remove.
#pragma once

#include <string>

#include "foundation/util/AutoStartEntries.h"

namespace orbenta {

inline constexpr const char* XrayServerAutoStartName = "Remote X-Ray server";
inline constexpr const char* XrayServerProgramName = "ObXrayServer.exe";

// The entry's file in Folder.
std::string XrayServerAutoStartFile(const std::string& Folder);

// The text of the entry that starts the program in ServerFolder. Raises "Cannot create shortcut:
// Invalid argument" for a folder name that an entry cannot hold (a control character).
std::string XrayServerAutoStartEntry(const std::string& ServerFolder);

// Removes the user's entry; then, when the all-users folder exists, writes the all-users entry
// (replacing one that is there). Raises "Cannot create shortcut: " with the system's text when it
// cannot be written, and "Error deleting ..." when an entry cannot be removed.
void InstallXrayServerAutoStart(const std::string& ServerFolder);
// Removes the user's and the all-users entry.
void RemoveXrayServerAutoStart();

}  // namespace orbenta
