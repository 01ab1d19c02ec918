// A set's values in its settings section.
#include "acquisition/prefilters/PreFiltersCfg.h"

#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

// The keys of a set's values; the equalisation strength is stored in percent.
struct TValueKeys {
    const char* key;
    // Exactly one of the three member pointers is set in a row. Load and save test number first,
    // then flag, and take integer without a test, so a row that sets none of them would go through
    // a null member pointer.
    double TPreFilterValues::*number = nullptr;
    bool TPreFilterValues::*flag = nullptr;
    int32_t TPreFilterValues::*integer = nullptr;
    // Stored text = value x scale, used for number rows only: a strength of 0.4 is written as 40
    // and divided by 100 again on loading.
    double scale = 1.0;
};

// Rows are filled by position, so a flag needs one nullptr before it and an integer two. The key
// strings are the stored format: a respelled key no longer finds its saved value and loads the
// default.
const TValueKeys kKeys[] = {
    {"Gamma", &TPreFilterValues::Gamma},
    {"BlackClip", &TPreFilterValues::BlackClip},
    {"WhiteClip", &TPreFilterValues::WhiteClip},
    {"PreEqualizeEnabled", nullptr, &TPreFilterValues::EqualizeEnabled},
    {"PreEqualizeStrength", &TPreFilterValues::EqualizeStrength, nullptr, nullptr, 100.0},
    {"NoiseFilterEnabled", nullptr, &TPreFilterValues::NoiseFilterEnabled},
    {"NoiseFilterStrength", &TPreFilterValues::NoiseRadius},
    {"SuperFilterEnabled", nullptr, &TPreFilterValues::SuperFilterEnabled},
    {"SuperFilterSfSd", &TPreFilterValues::SuperFilterSd},
    {"SuperFilterSfAm", &TPreFilterValues::SuperFilterAm},
    {"SuperFilterThreshold", nullptr, nullptr, &TPreFilterValues::SuperFilterThreshold},
    {"Negative", nullptr, &TPreFilterValues::Negative},
    {"UnsharpFilterEnabled", nullptr, &TPreFilterValues::UnsharpEnabled},
    {"UnsharpFilterRadius", &TPreFilterValues::UnsharpRadius},
    {"UnsharpFilterAmount", &TPreFilterValues::UnsharpAmount},
    {"UnsharpFilter", nullptr, nullptr, &TPreFilterValues::UnsharpThreshold},
    {"SupressCorners", nullptr, &TPreFilterValues::MaskEnabled},
    {"CornersPlateInset", nullptr, nullptr, &TPreFilterValues::MaskInset},
    {"CornersPlateRadius", nullptr, nullptr, &TPreFilterValues::MaskRadius},
    {"MedianFilter", nullptr, &TPreFilterValues::MedianEnabled},
};

// Sets saved by earlier builds of the sensor modules hold the median flag under this key.
constexpr const char* kEarlierMedianKey = "MedianFilterEnabled";

}  // namespace

std::string PreFiltersSectionName(const std::string& Prefix, const std::string& Name)
{
    // Keeps the end of a long prefix: 12 characters give substr(2), so "123456789012" becomes
    // "3456789012". The underscore is added only to a prefix that is not empty.
    const std::string prefix = Prefix.size() > 10 ? Prefix.substr(Prefix.size() - 10) : Prefix;
    return Format("%sPrefilters_%s", prefix.empty() ? std::string() : prefix + "_", Name);
}

void TPreFiltersCfg::LoadFromSettings(const TCustomIniFile& Ini, const std::string& Prefix)
{
    const std::string section = PreFiltersSectionName(Prefix, Name);
    TPreFilterValues& values = *this;
    for (const TValueKeys& k : kKeys) {
        if (k.number != nullptr) {
            // The fallback is scaled like the stored text, since the division below applies to it
            // too: a default of 0.9 goes out as 90 and comes back as 0.9, whether the key is
            // missing or holds no number.
            const double fallback = Defaults.*k.number * k.scale;
            const std::string text = Ini.ReadString(section, k.key, FloatToStrDot(fallback));
            values.*k.number = StrToFloatDotDef(text, fallback) / k.scale;
        } else if (k.flag != nullptr) {
            values.*k.flag = Ini.ReadBool(section, k.key, Defaults.*k.flag);
        } else {
            values.*k.integer = Ini.ReadInteger(section, k.key, Defaults.*k.integer);
        }
    }
    // Runs after the loop, which has already put the default into MedianEnabled when the current
    // key is missing. The earlier key counts only then, so it can't override a newer value.
    if (!Ini.ValueExists(section, "MedianFilter"))
        MedianEnabled = Ini.ReadBool(section, kEarlierMedianKey, Defaults.MedianEnabled);
}

void TPreFiltersCfg::SaveToSettings(TCustomIniFile& Ini, const std::string& Prefix) const
{
    const std::string section = PreFiltersSectionName(Prefix, Name);
    const TPreFilterValues& values = *this;
    // Only the current keys are written. An earlier median key in the section stays there, but
    // MedianFilter now exists and loading no longer looks at it.
    for (const TValueKeys& k : kKeys) {
        if (k.number != nullptr)
            Ini.WriteString(section, k.key, FloatToStrDot(values.*k.number * k.scale));
        else if (k.flag != nullptr)
            Ini.WriteBool(section, k.key, values.*k.flag);
        else
            Ini.WriteInteger(section, k.key, values.*k.integer);
    }
}

}  // namespace orbenta
