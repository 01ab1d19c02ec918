// The settings of the cloud image-analysis link: section "secondopinion" of the settings group
// "commoncfg" (7), common to every workstation of the practice. The client secret is kept sealed
// with the installation's key of its own (SettingKeys.h, "SecondOpinion").
//
// Main thread only (the settings manager is).
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class TCustomIniFile;
class TStringList;

inline constexpr const char* SoCfgSection = "secondopinion";

struct TSecondOpinionCfg {
    std::string organizationid;
    std::string officeid;  // empty: the patient's clinic number is sent
    std::string baseurl;   // default: the first address of FillSoBaseUrls
    std::string clientid;
    std::string clientsecret;  // plain in memory only
    bool autoanalyze = true;
    int32_t uploadvariant = 0;  // 1: images not stored as a plain DIB go up as JPEG of quality 90
    bool autoanalyze_io = true;
    bool autoanalyze_pan = false;
    int32_t maxwaitfornotprocessed = 10;  // minutes; a stored 0 reads as 10; never written
    int32_t EnforceShowAnnotations = 2;   // 0 never, 1 at start and on applying, 2 on opening a patient
    // The CA certificates (PEM file) the service's certificate is checked against, for a practice
    // that reaches the service through its own TLS inspection; empty: the system's roots.
    std::string cafile;
};

// Every key but "timeoftoken", with the defaults above for missing ones. A stored secret that
// cannot be read is logged (never shown) and read as empty.
void LoadSecondOpinionCfg(const TCustomIniFile& Ini, TSecondOpinionCfg& Cfg);
// Every key but "maxwaitfornotprocessed" and "timeoftoken"; "uploadvariant" as 1 or 0.
void SaveSecondOpinionCfg(TCustomIniFile& Ini, const TSecondOpinionCfg& Cfg);
// The same through the program's settings manager; Save commits. Both raise without one.
void LoadSecondOpinionCfg(TSecondOpinionCfg& Cfg);
void SaveSecondOpinionCfg(const TSecondOpinionCfg& Cfg);

// The service's two default base addresses, the European one first, for the settings form.
void FillSoBaseUrls(TStringList& List);

}  // namespace orbenta
