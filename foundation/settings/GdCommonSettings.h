// The program-wide common settings: how outgoing HTTP connections reach the internet. Stored in
// settings group 7 under "commoncfg", section "Options"; the proxy password only enciphered.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

struct TOnlineSettings {
    // 0 no proxy, 1 the proxy of the environment, 2 the proxy configured here.
    int32_t ProxyMode = 0;
    std::string ProxyServer = "0.0.0.0";
    int32_t ProxyPort = 0;
    bool ProxyBasicAuthentication = false;
    std::string ProxyUserName;
    std::string ProxyPassword;  // plain in memory, enciphered in the settings
};

// Main thread only.
class TGdCommonSettings {
public:
    TOnlineSettings OnlineSettings;

    // Reads the record through the global settings manager, with the defaults above for missing
    // keys. A stored password that cannot be deciphered is logged (never shown) and read as empty.
    void Load();
    // Writes the record through the global settings manager and commits it. Both raise
    // "TGdCommonSettings: no settings manager" without one.
    void Save() const;
};

// The one object of the program: created at start-up by the application core, none before.
extern TGdCommonSettings* GdCommonSettings;

}  // namespace orbenta
