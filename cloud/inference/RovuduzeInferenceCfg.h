// The settings of the AI inference link, one field per key of section "RovuduzeInference" in the
// settings shared by all workstations ("commoncfg", group 7). Colours are Windows colour values
// (red in the lowest byte). The API key is plain in memory and stored only sealed, in
// "ApiKeyEnc" under the inference key of the installation (a key stored by earlier versions still
// reads).
#pragma once

#include <cstdint>
#include <string>

#include "cloud/inference/RovuduzeInferenceApi.h"

namespace orbenta {

class TCustomIniFile;

struct TRovuduzeInferenceCfg {
    std::string BaseUrl = RovuduzeInferenceDefaultUrl;
    std::string ApiKey;
    int32_t SecLesColor = 255;
    int32_t EnamelColor = 16711680;
    int32_t DentineColor = 32768;
    // Sent with the image's display filters applied (else as stored).
    bool UploadFiltered = true;
    bool autoanalyze = true;
    bool autoanalyze_io = true;
    bool autoanalyze_pan = true;
    // Most uploads at the same time; 0 or less starts none.
    int32_t MaxThreads = 1;
    // 1: the inference overlay is switched on when the link settings are applied; 2: whenever a
    // patient has been opened; 0: never.
    int32_t EnforceShowAnnotations = 2;
    // "cafile": the PEM file of the CA certificates the service's address is checked against (a
    // practice's TLS inspection); empty: the system's trusted roots.
    std::string cafile;

    // Missing keys give the defaults above. A stored key that cannot be opened (changed, or sealed
    // with another installation's key) is logged without its text and reads as empty.
    void Load(const TCustomIniFile& Ini);
    void Save(TCustomIniFile& Ini) const;
};

inline constexpr const char* RovuduzeInferenceSection = "RovuduzeInference";

// Through the global settings manager; both raise "No settings manager" without one. Saving
// writes the file at once.
void LoadRovuduzeInferenceCfg(TRovuduzeInferenceCfg& Cfg);
void SaveRovuduzeInferenceCfg(const TRovuduzeInferenceCfg& Cfg);

}  // namespace orbenta
