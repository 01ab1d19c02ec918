// Where the folders that Windows names (temp, profile, roaming and local application data,
// common application data) lie here: the one mapping every part of the system uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orbenta {

enum class TSystemFolder {
    // The user's private temporary folder: ${XDG_CACHE_HOME:-~/.cache}/Orbenta/tmp, mode 0700,
    // created when missing. Never a shared folder, so names in it cannot be taken over by
    // another user. When it cannot be made, a private folder made once per process in /tmp.
    Temp,
    // The home folder ($HOME, else the password database).
    Home,
    // Roaming application data (APPDATA): ${XDG_CONFIG_HOME:-~/.config}.
    UserConfig,
    // Local application data (LOCALAPPDATA): ${XDG_DATA_HOME:-~/.local/share}.
    UserData,
    // Application data of all users (PROGRAMDATA, ALLUSERSPROFILE): $ORBENTA_COMMON_DATA, else
    // /var/lib.
    CommonData,
};

// The folder's path without a trailing delimiter. Relative XDG variables are ignored, as the
// XDG rules ask.
std::string SystemFolderPath(TSystemFolder Folder);

// The folder a Windows environment variable names ("TEMP", "TMP", "USERPROFILE", "APPDATA",
// "LOCALAPPDATA", "PROGRAMDATA", "ALLUSERSPROFILE"; any letter case); no value for other names.
std::optional<TSystemFolder> SystemFolderFromWindowsName(std::string_view Name);

}  // namespace orbenta
