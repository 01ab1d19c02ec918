// The entries of the X-ray server's install helper library, for the server's installer: plain C,
// texts zero-terminated in the ANSI code page. Each returns -1 on success and 0 on failure, and
// writes into ErrorText, within ErrorTextSize bytes (its terminating zero included), as much of
// the failure text as fits, or an empty text on success; with a size of 0 (or no buffer) nothing
// is written. No error leaves an entry.
#pragma once

#include <cstdint>

#define OB_XRAY_TOOL_EXPORT extern "C" __attribute__((visibility("default")))

// Writes settings 5 (Port) and 4 (Flag) of the X-ray server's database; nothing when Port,
// ThirdValue and Flag are all empty or missing (null).
OB_XRAY_TOOL_EXPORT int32_t UpdateSettings(const char* ServerPath, const char* Port, const char* ThirdValue,
                                           const char* Flag, char* ErrorText, int32_t ErrorTextSize);
// Stops the user's running X-ray server.
OB_XRAY_TOOL_EXPORT int32_t StopXrayServer(char* ErrorText, int32_t ErrorTextSize);
// Removes the X-ray server's autostart entries.
OB_XRAY_TOOL_EXPORT int32_t RemoveAutoStartLink(char* ErrorText, int32_t ErrorTextSize);
// Makes the all-users autostart entry of the X-ray server in ServerFolder.
OB_XRAY_TOOL_EXPORT int32_t InstallAutoStartLink(const char* ServerFolder, char* ErrorText, int32_t ErrorTextSize);
