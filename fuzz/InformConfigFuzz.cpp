// Feeds arbitrary text as the section of an input-form configuration. Reading and normalizing
// never crash, leak or hang, and what is written reads back to the same assignments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "acquisition/config/InformConfig.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TMemIniFile ini(fuzzing::WriteNamedInputFile("inform.ini", data, size));
    TInformConfig config;
    config.LoadFromIni(ini, "inform;0", true);
    TMemIniFile written("");
    try {
        config.SaveToIni(written, "inform;0");
    } catch (const EIniFileException&) {
        return 0;
    }
    TInformConfig back;
    back.LoadFromIni(written, "inform;0", false);
    if (back.ModuleName != config.ModuleName || back.IntraOralIDs != config.IntraOralIDs ||
        back.CurrentIntraOralIndex != config.CurrentIntraOralIndex || back.CurrentCategory != config.CurrentCategory)
        std::abort();
    for (size_t j = 0; j < config.Entries.size(); ++j)
        if (back.Entries[j].InstanceID != config.Entries[j].InstanceID) std::abort();
    return 0;
}
