/*
 * Moves sets of pre-filter values between memory and an ini file and copies or searches lists of
 * such sets. One table ties each ini key to a member of TPreFilterValues, and loading and saving
 * both walk it, so a key has the same type and unit in both directions. Each set has a section of
 * its own, named from the caller's prefix and the set's name. Loading only fills sets that are
 * already in the list, so the named sets have to be added first.
 */
#include "plugins/xray_modules/MxSensCygnus4/PreFiltersCfgList.h"

#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::MxSensCygnus4 {
namespace {

// The keys of a set's values; the equalisation strength is stored in percent.
struct TValueKeys {
    // Each row sets exactly one of the three member pointers. The loops test number, then flag,
    // and take integer untested, so a row with none set would dereference a null member pointer.
    const char* key;
    double TPreFilterValues::*number = nullptr;
    bool TPreFilterValues::*flag = nullptr;
    int32_t TPreFilterValues::*integer = nullptr;
    // Stored value = member value * scale, for number rows only. With 100, a strength of 0.25 is
    // written as 25 and divided back to 0.25 on loading.
    double scale = 1.0;
};

// The key texts are the storage format: after a rename, values saved under the old key are no
// longer found and the defaults apply.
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
    {"MedianFilterEnabled", nullptr, &TPreFilterValues::MedianEnabled},
};

void LoadCfg(TPreFiltersCfg& Cfg, const TCustomIniFile& Ini, const std::string& Section)
{
    TPreFilterValues& values = Cfg;
    for (const TValueKeys& k : kKeys) {
        if (k.number != nullptr) {
            // The default is brought to the file's unit first, because the division below applies
            // to stored and default values alike: a default of 0.5 with scale 100 becomes 50 and
            // ends as 0.5 again.
            const double fallback = Cfg.Defaults.*k.number * k.scale;
            const std::string text = Ini.ReadString(Section, k.key, FloatToStrDot(fallback));
            values.*k.number = StrToFloatDotDef(text, fallback) / k.scale;
        } else if (k.flag != nullptr) {
            values.*k.flag = Ini.ReadBool(Section, k.key, Cfg.Defaults.*k.flag);
        } else {
            values.*k.integer = Ini.ReadInteger(Section, k.key, Cfg.Defaults.*k.integer);
        }
    }
}

void SaveCfg(const TPreFiltersCfg& Cfg, TCustomIniFile& Ini, const std::string& Section)
{
    const TPreFilterValues& values = Cfg;
    for (const TValueKeys& k : kKeys) {
        if (k.number != nullptr)
            Ini.WriteString(Section, k.key, FloatToStrDot(values.*k.number * k.scale));
        else if (k.flag != nullptr)
            Ini.WriteBool(Section, k.key, values.*k.flag);
        else
            Ini.WriteInteger(Section, k.key, values.*k.integer);
    }
}

}  // namespace

std::string PreFiltersSectionName(const std::string& Prefix, const std::string& Name)
{
    // Only the last 10 bytes of a longer prefix are kept: "ABCDEFGHIJKL" with the set "Intra"
    // gives "CDEFGHIJKL_Prefilters_Intra". An empty prefix adds no underscore.
    const std::string prefix = Prefix.size() > 10 ? Prefix.substr(Prefix.size() - 10) : Prefix;
    return Format("%sPrefilters_%s", prefix.empty() ? std::string() : prefix + "_", Name);
}

void TPreFiltersCfgList::Assign(const TPreFiltersCfgList& Source)
{
    // Without this test, assigning a list to itself would clear the very items it is about to
    // copy.
    if (&Source == this) return;
    Clear();
    for (const auto& item : Source.items_) {
        auto copy = std::make_unique<TPreFiltersCfg>();
        // Each set is copied into a new object, so later edits in one list do not reach the other.
        copy->Assign(*item);
        Add(std::move(copy));
    }
}

// The first match in list order wins. The list keeps ownership: the pointer dangles once Clear or
// Assign has dropped the set.
TPreFiltersCfg* TPreFiltersCfgList::FindByName(const std::string& Name) const
{
    for (const auto& item : items_)
        if (SameText(item->Name, Name)) return item.get();
    return nullptr;
}

void TPreFiltersCfgList::LoadFromSettings(const TCustomIniFile& Ini, const std::string& Prefix)
{
    for (const auto& item : items_) LoadCfg(*item, Ini, PreFiltersSectionName(Prefix, item->Name));
}

void TPreFiltersCfgList::SaveToSettings(TCustomIniFile& Ini, const std::string& Prefix) const
{
    for (const auto& item : items_) SaveCfg(*item, Ini, PreFiltersSectionName(Prefix, item->Name));
}

}  // namespace orbenta::MxSensCygnus4
