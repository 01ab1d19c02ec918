/*
 * Overlays the values found in the program ini on whatever the record already holds: each read
 * passes the current field as its default, so loading twice keeps earlier values for missing keys.
 */
#include "imaging/dib/DisplayDefaults.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

std::unique_ptr<TDisplayDefaults> GdDisplayDefaults;

void TDisplayDefaults::LoadDisplayDefaults(const TCustomIniFile& Ini)
{
    DefSharpenFactor = Ini.ReadInteger("Images", "DefSharpenFactor", DefSharpenFactor);
    DefSmoothFactor = Ini.ReadInteger("Images", "DefSmoothFactor", DefSmoothFactor);
    for (int32_t i = 0; i < 4; ++i) {
        // Keys count from 1, the array from 0: SuperFilter[0] comes from "FilterSD1".
        TSuperFilterPreset& preset = SuperFilter[i];
        preset.Sigma = Ini.ReadFloat("SuperFilter", Format("FilterSD%d", i + 1), preset.Sigma);
        preset.Amount = Ini.ReadFloat("SuperFilter", Format("FilterAm%d", i + 1), preset.Amount);
        preset.Threshold = Ini.ReadInteger("SuperFilter", Format("FilterThr%d", i + 1), preset.Threshold);
    }
}

}  // namespace orbenta
