// Feeds arbitrary bytes as the information text the Morita daemon sends with an image. Every
// input must end without a crash; a pixel size read is a finite number, and a text refused is
// refused with an error, never a wrong size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaImageInfo.h"

using namespace orbenta::ObDrvAcqMoritaCtp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    size_t length = 0;
    for (const std::string& line : MoritaInfoLines(text)) length += line.size();
    if (length > text.size()) std::abort();
    try {
        if (!std::isfinite(MoritaPixelSize(text))) std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
