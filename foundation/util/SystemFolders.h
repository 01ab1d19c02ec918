// Where the folders that Windows names (temp, profile, roaming and local application data,
// common application data) lie here: the one mapping every part of the system uses.
#pragma once

#include <sys/types.h>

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
    // The user's cache, what can be made again from other files: ${XDG_CACHE_HOME:-~/.cache}.
    UserCache,
    // Application data of all users (PROGRAMDATA, ALLUSERSPROFILE): the machine-wide folder the
    // users of a practice share, $ORBENTA_COMMON_DATA, else /var/lib/orbenta (made by the
    // administrator with a group of its own, mode 3770; see the README).
    CommonData,
    // The administrator's read-only configuration: $ORBENTA_ADMIN_CONFIG, else /etc/orbenta.
    AdminConfig,
};

// The folder's path without a trailing delimiter. Relative XDG variables are ignored, as the
// XDG rules ask.
std::string SystemFolderPath(TSystemFolder Folder);

// The group of the practice's users: the group of the machine-wide folder (CommonData) when the
// administrator made it group-shared (setgid and group-writable); none otherwise.
std::optional<gid_t> PracticeGroup();

// The user's private run-time folder of the program (locks, sockets, the database engine's lock
// files): "Orbenta" in $XDG_RUNTIME_DIR, created with mode 0700 when missing. Without that
// variable, "Orbenta-<uid>" in the shared temporary folder; as anyone may create names there, a
// folder of that name that is not ours, is a link or is open to others is passed over and the
// next of "Orbenta-<uid>-1" ... "-9" is used, so every process of the user finds the same one.
// Raises Exception when no private folder can be had (or the one in $XDG_RUNTIME_DIR is not).
std::string PrivateRuntimeFolder();

// Where a folder that an older version kept at Old now lies: New. When New does not exist yet and
// Old is a folder of this user (not a link), Old is renamed to New once, and its parents below
// Base that it leaves empty are removed. When the move fails, Old, so that nothing kept there is
// lost; New in every other case.
std::string FolderMovedFrom(const std::string& Old, const std::string& New, const std::string& Base);

// The folder a Windows environment variable names ("TEMP", "TMP", "USERPROFILE", "APPDATA",
// "LOCALAPPDATA", "PROGRAMDATA", "ALLUSERSPROFILE"; any letter case); no value for other names.
std::optional<TSystemFolder> SystemFolderFromWindowsName(std::string_view Name);

}  // namespace orbenta
