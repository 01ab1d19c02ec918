// The program-wide common settings, shared by every workstation: the gender codes of patient data
// from other programs, the full-access rule, the user log's file names, the directory domain and
// how outgoing HTTP connections reach the internet. Stored in settings group 7 under "commoncfg",
// section "Options"; the proxy password only enciphered.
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
class TSettingsTransaction;

class TGdCommonSettings {
public:
    // Codes (";"-separated) that mean male and female; a stored empty text also gives the default.
    std::string GenderCodesMale = "m";
    std::string GenderCodesFemale = "f;v;k";
    // Patients open only while a practice program has enabled full access.
    bool eam = false;
    // Name pattern of the monthly user log files.
    std::string LogFnFormat;
    // Distinguished name of the directory domain; default from USERDNSDOMAIN (DefaultAdDomainDn).
    std::string AdDomainDn;
    TOnlineSettings OnlineSettings;
    // Set by Load.
    bool Loaded = false;

    // Reads the record through the global settings manager, with the defaults above for missing
    // keys. A stored password that cannot be deciphered is logged (never shown) and read as empty.
    void Load();
    // Writes the online settings into the transaction's common settings (Load raises
    // "TGdCommonSettings: no settings manager" without a global settings manager).
    void Save(TSettingsTransaction& Transaction) const;
    // Writes the two gender code keys into it (the options dialog edits only these).
    void SaveGenderCodes(TSettingsTransaction& Transaction) const;
};

// "DC=" and the lower-cased DNS name with each "." replaced by ",DC=".
std::string DomainDnOf(const std::string& DnsName);
// The same of the environment variable USERDNSDOMAIN.
std::string DefaultAdDomainDn();

// The one object of the program: created at start-up by the application core, none before.
extern TGdCommonSettings* GdCommonSettings;

}  // namespace orbenta
