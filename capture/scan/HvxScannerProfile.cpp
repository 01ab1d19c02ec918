/*
 * Turns a profile's 0 to 100 brightness and contrast into the numbers its driver model expects.
 * ExposureSettingsOf picks the form: shadow and highlight for two models, otherwise a linear
 * mapping onto the range from ExposureRangeOf. A zero in the profile means that the value is not
 * to be sent, which the Set flags carry to the caller.
 */
#include "capture/scan/HvxScannerProfile.h"

#include <algorithm>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

TExposureRange ExposureRangeOf(int32_t Scale)
{
    switch (Scale) {
    case 1: return {0, 100};
    case 2: return {500, 500};
    case 3: return {128, 126};
    default: return {0, 1000};
    }
}

TExposureSettings ExposureSettingsOf(const THvxScannerProfile& Profile)
{
    TExposureSettings settings;
    const auto model = static_cast<TTwainDriverModel>(Profile.DriverModel);
    if (model == TTwainDriverModel::HpPrecisionScan || model == TTwainDriverModel::AgfaFotolook) {
        settings.UsesShadowHighlight = true;
        settings.SetShadowHighlight = Profile.Contrast != 0 && Profile.Brightness != 0;
        const double c = (100 - Profile.Brightness) / 100.0;
        const double d = (100 - Profile.Contrast) / 100.0;
        const double low = c - d;
        const double high = c + d;
        if (model == TTwainDriverModel::AgfaFotolook) {
            // With brightness and contrast both 50, low is 0 and high is 1: shadow becomes 255 -
            // 254 = 1 and highlight 255 - 1 = 254.
            settings.Shadow = 255 - std::clamp<int64_t>(Round(high * 254), 1, 254);
            settings.Highlight = 255 - std::clamp<int64_t>(Round(low * 254), 1, 254);
        } else {
            settings.Shadow = static_cast<double>(std::clamp<int64_t>(Round(high * 256), 0, 255));
            settings.Highlight = static_cast<double>(std::clamp<int64_t>(Round(low * 256), 0, 255));
        }
        return settings;
    }
    int32_t scale = Profile.ExposureScale;
    switch (model) {
    case TTwainDriverModel::ScanWizard:
    case TTwainDriverModel::AgfaScanWise:
    case TTwainDriverModel::EpsonPro: scale = 0; break;
    case TTwainDriverModel::Genius: scale = 2; break;
    case TTwainDriverModel::ScanRom: scale = 1; break;
    default: break;
    }
    const TExposureRange range = ExposureRangeOf(scale);
    // 50 lands on Base. At scale 0 a profile value of 75 gives 1500 + 0 - 1000 = 500, at scale 2
    // it gives 750.
    settings.Contrast = Profile.Contrast * range.Span / 50 + range.Base - range.Span;
    settings.Brightness = Profile.Brightness * range.Span / 50 + range.Base - range.Span;
    settings.SetContrast = Profile.Contrast != 0;
    settings.SetBrightness = Profile.Brightness != 0;
    return settings;
}

}  // namespace orbenta
