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

#include "foundation/util/NumberTexts.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "viewer/tools/ScaleFactors.h"

using namespace orbenta;

namespace {

// The input's file, in a folder of its own that goes when the run ends.
class TInputFile {
public:
    TInputFile()
    {
        char folder[] = "/tmp/ob-fuzz-scale-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        folder_ = folder;
    }
    ~TInputFile() { std::filesystem::remove_all(folder_); }
    std::string Name() const { return (folder_ / "ScaleFactors.ini").string(); }

private:
    std::filesystem::path folder_;
};

const std::string& InputFileName()
{
    static const TInputFile file;
    static const std::string name = file.Name();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        // Values that are no number are reported; the reports are not the subject here.
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)quiet;
    std::ofstream(InputFileName(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const TMemIniFile ini(InputFileName());
    for (const TScaleFactorEntry& entry : ReadScaleFactors(ini)) {
        if (!std::isfinite(entry.Factor)) continue;
        double again = 0;
        if (!TryStrToFloat(FloatToStrDot(entry.Factor), again)) __builtin_trap();
        if (std::fabs(again - entry.Factor) > 1e-14 * std::fabs(entry.Factor)) __builtin_trap();
    }
    return 0;
}
