// What the X-ray server's installer asks of this system: its settings written into its database,
// a running server stopped, its autostart entry made or removed (AutoStartLink.h). Failures raise
// an Exception with the text the installer shows.
#pragma once

#include <string>

namespace orbenta {

// The server path as the installer passes it, with every backslash doubled: each "\\" after the
// first character becomes "\" (a leading "\\" stays), and then each "\" a "/".
std::string XrayServerPathFromInstaller(const std::string& Path);

// Nothing when Port, ThirdValue and Flag are all empty. Otherwise writes into the database of the
// server folder (the folder of ServerPath, as the installer passes it) the port (setting 5; its text
// must be an integer, else "'<text>' is not a valid integer value" and nothing is written) when it
// is given, and the install flag (setting 4: true for "TRUE" in any letter case, else false) when
// Flag is given; the other rows keep their stored values. ThirdValue has no further effect.
void UpdateXrayServerSettings(const std::string& ServerPath, const std::string& Port, const std::string& ThirdValue,
                              const std::string& Flag);

// Stops the first running "ObXrayServer.exe" of this user (in this login session; this process
// aside): SIGTERM, and SIGKILL when it has not ended within two seconds. Nothing when none runs.
// Raises with the system's text when it cannot be stopped.
void StopRunningXrayServer();

}  // namespace orbenta
