// Feeds arbitrary bytes to the readers of what the Vatech acquisition program leaves behind: the
// tag file's "Calibration" entry and the DICOM pixel spacing of the image file. Every input must
// end without a crash or a read outside the bytes; a size found is finite and positive.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugins/driver_packages/ObDrvAcqVatech/VatechAcqSdk.h"

using namespace orbenta::ObDrvAcqVatech;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    double x = 0, y = 0;
    if (ReadPixelSizeFromTagBytes(bytes, x, y) && !(std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0)) std::abort();
    if (ReadDicomPixelSize(bytes, x, y) && (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0)) std::abort();
    return 0;
}
