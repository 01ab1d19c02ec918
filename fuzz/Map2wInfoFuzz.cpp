// Feeds arbitrary bytes to the reader of the information files MAP2W writes into the image
// folder. Every input must end without a crash; a pixel size is always a finite number and an
// image name accepted as bare never leads out of the folder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageInfo.h"

using namespace orbenta::ObDrvAcqActeon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TImageInfo info;
    std::vector<std::string> problems;
    ParseImageInfo(std::string_view(reinterpret_cast<const char*>(Data), Size), info, problems);
    if (!std::isfinite(info.PixelWidth) || !std::isfinite(info.PixelHeight)) std::abort();
    for (const std::string& name : {info.File8, info.File16})
        if (IsBareImageFileName(name) && (name.find('/') != std::string::npos || name == "..")) std::abort();
    return 0;
}
