// What the programs' start with the desktop session shares: the XDG autostart folders and the
// quoting of values in a desktop entry. Entries of the user live in
// ${XDG_CONFIG_HOME:-~/.config}/autostart, those of all users in the first absolute folder of
// $XDG_CONFIG_DIRS (/etc/xdg) + "/autostart", which only the administrator may change.
#pragma once

#include <string>

namespace orbenta {

std::string UserAutoStartFolder();
// Empty when $XDG_CONFIG_DIRS names no absolute folder.
std::string AllUsersAutoStartFolder();

// A value of the string kind: a backslash doubled. The caller refuses control characters.
std::string DesktopStringValue(const std::string& Text);
// Program as the one quoted argument of an Exec key: inside the quotes ", `, $ and \ get a
// backslash, "%" (a field code otherwise) is doubled, and then the whole is a string value.
std::string DesktopExecArgument(const std::string& Program);
// A line break in a value would end it and start a key of the text's choosing.
bool HoldsControlCharacter(const std::string& Text);

}  // namespace orbenta
