// Feeds arbitrary bytes, as the "Output.xml" kept from the last acquisition, to the driver's
// reload: the file is read back as the reload reads it and its status and results processed,
// without a library and with no task queue. Every input must end without a crash, and no path
// it names is handed on, as none lies inside an image folder of this run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/testing/CoreTestDouble.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"

using namespace orbenta;
using namespace orbenta::ObDrvAcqKodak;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The private temporary folder of this run only.
    static char folder[] = "/tmp/ob-fuzz-trophy-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    ::setenv("XDG_CACHE_HOME", folder, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TCoreTestDouble core(TCoreTestDouble::TOptions{true, false, false});
    core.ClearRecords();
    const std::string path = TrophyTempPath(TrophyOutputFileName);
    std::string error;
    if (!WritePrivateFile(path, std::string(reinterpret_cast<const char*>(Data), Size), error)) std::abort();
    const std::optional<std::string> text = ReadPrivateFile(path);
    if (!text) std::abort();
    TTrophyAcqDriver driver;
    driver.OnImage = [](TTrophyAcqDriver*, const std::string&, const std::string&, const TImageInfo&) { std::abort(); };
    driver.OnVideo = [](TTrophyAcqDriver*, const std::string&, const TImageInfo&) { std::abort(); };
    driver.ProcessSavedOutput(*text, false);
    return 0;
}
