// The default enhancement of new images: brightness, contrast and a set of filters, kept per
// device or image type in a named section of a settings file, or program-wide in the program
// settings.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class TCustomIniFile;
struct TProgramSettings;

struct TDefaultEnhancement {
    int32_t Brightness = 50;  // 0..100
    int32_t Contrast = 50;    // 0..100
    bool Sharpen = false;
    bool Smoothe = false;
    bool OptimalContrast = true;
    bool MedianFilter = false;
    bool EnhanceFilter = false;
    bool EmbossFilter = false;
    int32_t SuperFilter = -1;  // strength 0..3 (A..D); -1 none
    friend bool operator==(const TDefaultEnhancement&, const TDefaultEnhancement&) = default;
};

// The program-wide defaults of the program settings.
TDefaultEnhancement ProgramDefaultEnhancement(const TProgramSettings& Settings);

// With a section: the set of that section of Ini, each value defaulting to the program-wide one;
// a section without "DefImgBrightness" is then written with the values read (created from the
// defaults) and Ini updated. Without a section: the program-wide defaults.
TDefaultEnhancement LoadDefaultEnhancement(TCustomIniFile& Ini, const std::string& Section,
                                           const TProgramSettings& Settings);
// With a section: the values written into it. Without one: they become the program-wide defaults
// in Settings and are written into section "Images" of Ini. Ini is updated.
void SaveDefaultEnhancement(TCustomIniFile& Ini, const std::string& Section, const TDefaultEnhancement& Values,
                            TProgramSettings& Settings);

}  // namespace orbenta
