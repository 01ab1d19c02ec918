// The pre-filters of acquired 2D images: how a raw image (often 16-bit gray) becomes an 8-bit DIB
// (the illumination: a histogram stretch, optionally measured inside a rounded-rectangle mask,
// and an equalisation) and which filters then run over the DIB (negative, median, noise, super
// filter and unsharp mask, in that order). The host, the X-ray sensor modules and the CT drivers
// share this one class. Operations log to the device category. A set belongs to one thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TCustomIniFile;
class TIppImage;

// The values of one set. EqualizeStrength is in percent; MaskInset and MaskRadius in pixels.
struct TPreFilterValues {
    double Gamma = 0;
    double BlackClip = 0;
    double WhiteClip = 0;
    bool EqualizeEnabled = false;
    double EqualizeStrength = 0.9;
    bool MaskEnabled = false;
    int32_t MaskInset = 10;
    int32_t MaskRadius = 90;
    bool NoiseFilterEnabled = false;
    double NoiseRadius = 1.1;
    bool SuperFilterEnabled = false;
    double SuperFilterSd = 2.0;
    double SuperFilterAm = 2.0;
    // Kept with the set (drivers store and offer it); no filter uses it.
    int32_t SuperFilterThreshold = 0;
    bool Negative = false;
    bool UnsharpEnabled = false;
    double UnsharpRadius = 4.0;
    double UnsharpAmount = 2.0;
    int32_t UnsharpThreshold = 0;
    bool MedianEnabled = false;

    friend bool operator==(const TPreFilterValues&, const TPreFilterValues&) = default;
};

// The current values are the object's own fields; Defaults are the values ResetToDefaults
// restores (the built-in ones unless the owner changes them).
class TPreFiltersCfg : public TObject, public TPreFilterValues {
public:
    explicit TPreFiltersCfg(std::string Name = {});

    std::string Name;
    TPreFilterValues Defaults;

    // The current values := the defaults.
    void ResetToDefaults();
    // The name, the defaults and the current values of Source.
    void Assign(const TPreFiltersCfg& Source);

    // The current values from or into the section PreFiltersSectionName(Prefix, Name). A missing
    // key gives the matching default; a number that is not one reports "Invalid number:" and
    // gives the default too. The equalisation strength is stored times 100.
    void LoadFromSettings(const TCustomIniFile& Ini, const std::string& Prefix);
    void SaveToSettings(TCustomIniFile& Ini, const std::string& Prefix) const;

    // The values a CT driver's 2D image entry offers: the illumination values through
    // ICt2DImageIllumination, the filter values through ICt2DImageFilters; the values of an
    // interface the entry does not offer (or of no entry) take their defaults.
    void LoadFromSource(IInterface* Source);

    // Image (changed in place) as a new 8-bit DIB the caller owns: a 16-bit gray image is
    // stretched and optionally equalised first, any other only converted. None without an image.
    // Raises the image library's errors.
    HGLOBAL ApplyIllumination(TIppImage* Image) const;

    // The enabled filters over Dib in their fixed order; each filter but the negative replaces
    // Dib by a new block and frees the old one. Nothing for an empty handle. When a filter raises,
    // Dib holds the result of the filters before it.
    void ApplyFilters(HGLOBAL& Dib) const;
};

// "<prefix>_Prefilters_<name>" with the last 10 characters of a longer prefix; "Prefilters_<name>"
// without a prefix.
std::string PreFiltersSectionName(const std::string& Prefix, const std::string& Name);

}  // namespace orbenta
