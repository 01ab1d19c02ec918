// Feeds arbitrary text as the tooth-status sections of an input-form configuration or a module's
// ini file. Reading never crashes, leaks or hangs, and every text of the block keeps its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "acquisition/tooth/ToothStatus.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "fuzz/FuzzInputFile.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

namespace {

constexpr TCategoryScaleFactors kFactors = {1, 1, 1, 1, 1, 1, 1, 1};

void Prepare()
{
    static const bool ready = [] {
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
        CreateToothUtilsGlb(*GlobalLangManager);
        return true;
    }();
    static_cast<void>(ready);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    const TMemIniFile ini(fuzzing::WriteNamedInputFile("teeth.ini", data, size));
    TToothStatusBlock block;
    LoadToothStatus(&ini, "inform0", kFactors, tnsFdi, block, 2, TDefaultRotations{});
    for (const TToothStatusRec& record : block)
        if (record.Code.size() > ToothStatusTextLimit || record.Caption.size() > ToothStatusTextLimit ||
            record.ScannerProfile.size() > ToothStatusTextLimit)
            std::abort();
    return 0;
}
