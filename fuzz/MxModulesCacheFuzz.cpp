// Feeds arbitrary text as the cache file of an X-ray module library. Reading never crashes, leaks
// or hangs, and what was read is written and read back to the same description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "acquisition/loader/MxModuleInfo.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

namespace {

bool SameDescription(const TMxModuleInfo& A, const TMxModuleInfo& B)
{
    if (A.ModuleName != B.ModuleName || A.ModuleDescription != B.ModuleDescription ||
        A.InterfaceVersion != B.InterfaceVersion || A.GetDriverCount() != B.GetDriverCount())
        return false;
    for (int i = 0; i < A.GetDriverCount(); ++i)
        if (A.GetDriver(i).DriverID != B.GetDriver(i).DriverID || A.GetDriver(i).Description != B.GetDriver(i).Description ||
            A.GetDriver(i).SupportedCategories != B.GetDriver(i).SupportedCategories)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMxLibraryStart start(nullptr, nullptr);
    const TMemIniFile ini(fuzzing::WriteNamedInputFile("MxFuzz.ini", data, size));
    TMxModuleInfo read("MxFuzz.so", "/nonexistent", start);
    if (!read.ReadFromIni(ini, "MxFuzz.so")) return 0;
    TMemIniFile written("");
    try {
        read.WriteToIni(written);
    } catch (const EIniFileException&) {
        // A name read from the file that the file form cannot hold again (a lone "]"...).
        return 0;
    }
    TMxModuleInfo back("MxFuzz.so", "/nonexistent", start);
    if (!back.ReadFromIni(written, "MxFuzz.so") || !SameDescription(read, back)) std::abort();
    return 0;
}
