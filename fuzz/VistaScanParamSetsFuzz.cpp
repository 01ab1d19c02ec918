// Feeds arbitrary text as the scanner installation's ini file, with stored parameter-set choices
// from its first bytes, to the checks that drop, add and choose the sets: every input ends with
// each choice none or a section that exists and names a set (an intra-oral choice an intra-oral
// set), never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta;
    if (size < VistaScanParamKindCount) return 0;
    TVistaScanState& state = VistaScanState();
    state = {};
    for (size_t i = 0; i < VistaScanParamKindCount; ++i) state.ParamSets[i].Index = static_cast<int8_t>(data[i]);
    const std::string_view text(reinterpret_cast<const char*>(data) + VistaScanParamKindCount, size - VistaScanParamKindCount);
    TMemIniFile ini("/nonexistent/VistaScan.ini", text);
    bool changed = false;
    try {
        ReadScannerType(ini);
        ValidateParamSets(ini, changed);
        AddMissingIntraParamSets(ini, changed);
        FindParamSets(ini);
    } catch (const std::exception&) {
        // A value the ini writer refuses to copy: the program reports it and opens no scanner.
        return 0;
    }
    static constexpr char letters[VistaScanParamKindCount] = {'i', 'i', 'i', 'p', 'c'};
    for (size_t i = 0; i < VistaScanParamKindCount; ++i) {
        const int32_t index = state.ParamSets[i].Index;
        // Any negative choice is none (a stored one other than -1 stays as it was).
        if (index < 0) continue;
        const std::string name = LowerCase(ini.ReadString(VistaScanParamSection(index + 1), "ParamName", ""));
        // A choice that was kept or made names a set; intra-oral ones an intra-oral set.
        if (name.empty()) std::abort();
        if (i <= vpOcclusal && name[0] != letters[i]) std::abort();
    }
    return 0;
}
