/*
 * Moves one enhancement set between its struct, the program settings record and ini sections.
 * Loading falls back value by value on the program-wide set and writes a section that lacks its
 * brightness key; saving goes either to the named section or to the program settings plus their
 * own section. Both write through the same helper, so the key names agree between sections.
 */
#include "viewer/tools/DefaultEnhancement.h"

#include "foundation/settings/ProgramSettings.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* ProgramSection = "Images";

// The keys must match those LoadDefaultEnhancement reads; a key renamed on one side would silently
// load as the default.
void WriteSet(TCustomIniFile& Ini, const std::string& Section, const TDefaultEnhancement& V) {
    Ini.WriteInteger(Section, "DefImgBrightness", V.Brightness);
    Ini.WriteInteger(Section, "DefImgContrast", V.Contrast);
    Ini.WriteBool(Section, "SharpenEnabled", V.Sharpen);
    Ini.WriteBool(Section, "SmootheEnabled", V.Smoothe);
    Ini.WriteBool(Section, "HistStretchEnabled", V.OptimalContrast);
    Ini.WriteBool(Section, "DefImgMedianFilter", V.MedianFilter);
    Ini.WriteBool(Section, "DefImgEnhanceFilter", V.EnhanceFilter);
    Ini.WriteBool(Section, "DefImgEmbossFilter", V.EmbossFilter);
    Ini.WriteInteger(Section, "DefImgSFilter", V.SuperFilter);
    Ini.UpdateFile();
}

}  // namespace

TDefaultEnhancement ProgramDefaultEnhancement(const TProgramSettings& S) {
    // The values are matched to the fields by position, so they must follow the declaration order
    // of TDefaultEnhancement; two swapped flags would still compile.
    return {S.DefImgBrightness, S.DefImgContrast,      S.SharpenEnabled,     S.SmootheEnabled, S.HistStretchEnabled,
            S.DefImgMedianFilter, S.DefImgEnhanceFilter, S.DefImgEmbossFilter, S.DefImgSFilter};
}

TDefaultEnhancement LoadDefaultEnhancement(TCustomIniFile& Ini, const std::string& Section,
                                           const TProgramSettings& Settings) {
    const TDefaultEnhancement D = ProgramDefaultEnhancement(Settings);
    if (Section.empty()) return D;
    TDefaultEnhancement V;
    V.Brightness = Ini.ReadInteger(Section, "DefImgBrightness", D.Brightness);
    V.Contrast = Ini.ReadInteger(Section, "DefImgContrast", D.Contrast);
    V.Sharpen = Ini.ReadBool(Section, "SharpenEnabled", D.Sharpen);
    V.Smoothe = Ini.ReadBool(Section, "SmootheEnabled", D.Smoothe);
    V.OptimalContrast = Ini.ReadBool(Section, "HistStretchEnabled", D.OptimalContrast);
    V.MedianFilter = Ini.ReadBool(Section, "DefImgMedianFilter", D.MedianFilter);
    V.EnhanceFilter = Ini.ReadBool(Section, "DefImgEnhanceFilter", D.EnhanceFilter);
    V.EmbossFilter = Ini.ReadBool(Section, "DefImgEmbossFilter", D.EmbossFilter);
    V.SuperFilter = Ini.ReadInteger(Section, "DefImgSFilter", D.SuperFilter);
    // The brightness key marks a section as filled. A section holding just a contrast of 70 keeps
    // that 70 and gets the other values from the defaults, and later changes of the program-wide
    // defaults no longer reach it.
    if (!Ini.ValueExists(Section, "DefImgBrightness")) WriteSet(Ini, Section, V);
    return V;
}

void SaveDefaultEnhancement(TCustomIniFile& Ini, const std::string& Section, const TDefaultEnhancement& V,
                            TProgramSettings& S) {
    if (!Section.empty()) {
        WriteSet(Ini, Section, V);
        return;
    }
    // The record is changed as well as the file, so the next load that falls back on it sees the
    // new defaults at once.
    S.DefImgBrightness = V.Brightness;
    S.DefImgContrast = V.Contrast;
    S.SharpenEnabled = V.Sharpen;
    S.SmootheEnabled = V.Smoothe;
    S.HistStretchEnabled = V.OptimalContrast;
    S.DefImgMedianFilter = V.MedianFilter;
    S.DefImgEnhanceFilter = V.EnhanceFilter;
    S.DefImgEmbossFilter = V.EmbossFilter;
    S.DefImgSFilter = V.SuperFilter;
    WriteSet(Ini, ProgramSection, V);
}

}  // namespace orbenta
