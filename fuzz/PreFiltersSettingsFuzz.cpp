// Feeds arbitrary text as the settings file in which the sensor modules and the CT drivers keep
// their pre-filter sets (one section per set). Reading never crashes, leaks or hangs, and the sets
// read are written and read back (the numbers pass through text, the strength scaled, so the
// values are not compared).
//
// Input: the first byte chooses the prefix of the sets' sections (none or a driver's); the rest is
// the ini text. The sets are those whose sections ("[Prefilters_<name>]",
// "[Driver_Prefilters_<name>]") the text holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

namespace {

void ReadSets(const TCustomIniFile& Ini, const std::string& Prefix, const TStringList& Names, TPreFiltersCfgList& List)
{
    List.Clear();
    for (int i = 0; i < Names.Count() && i < 16; ++i) List.Add(std::make_unique<TPreFiltersCfg>(Names[i]));
    List.LoadFromSettings(Ini, Prefix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const std::string prefix = (data[0] & 1) == 0 ? std::string() : std::string("Driver");
    const TMemIniFile ini("", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const std::string form = PreFiltersSectionName(prefix, "");
    TStringList sections, names;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
        if (sections[i].size() > form.size() && sections[i].compare(0, form.size(), form) == 0)
            names.Add(sections[i].substr(form.size()));
    TPreFiltersCfgList sets;
    ReadSets(ini, prefix, names, sets);

    TMemIniFile written("", std::string_view());
    try {
        sets.SaveToSettings(written, prefix);
    } catch (const EIniFileException&) {
        return 0;  // a name read that the ini form cannot hold again
    }
    TPreFiltersCfgList again;
    ReadSets(written, prefix, names, again);
    for (int i = 0; i < again.Count(); ++i) sets.FindByName(again.Item(i)->Name);
    return 0;
}
