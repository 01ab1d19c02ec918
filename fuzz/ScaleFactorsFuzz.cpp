// Feeds arbitrary text as the scale factor file to its reader. It may not crash, leak or hang;
// every factor it gives, written back in the file's form, reads as the same number (to the 15
// digits the file keeps), so that the editor's save never turns a shown factor into text the
// next read refuses.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "viewer/tools/ScaleFactors.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        // Values that are no number are reported; the reports are not the subject here.
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)quiet;
    const TMemIniFile ini(fuzzing::WriteNamedInputFile("ScaleFactors.ini", data, size));
    for (const TScaleFactorEntry& entry : ReadScaleFactors(ini)) {
        if (!std::isfinite(entry.Factor)) continue;
        double again = 0;
        if (!TryStrToFloat(FloatToStrDot(entry.Factor), again)) __builtin_trap();
        if (std::fabs(again - entry.Factor) > 1e-14 * std::fabs(entry.Factor)) __builtin_trap();
    }
    return 0;
}
