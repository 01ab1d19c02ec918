// Feeds arbitrary bytes to the readers of what the CCD sensor SDK hands over: the version text of
// its library (read from the file's note) and the 12-bit image given to the host (hostile width
// and height over a buffer of any length). Every input must end without a crash or a read outside
// the bytes, and an image is made only when the buffer holds every pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqE2V/E2VCcdImage.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatCodes.h"

using namespace orbenta;
using namespace orbenta::ObDrvAcqE2V;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    (void)MatVersionAccepted(std::string(reinterpret_cast<const char*>(Data), Size));
    // The hand-over: a 4-byte size (two 16-bit values, kept small enough for the run), then samples.
    if (Size < 4) return 0;
    const int32_t width = static_cast<int16_t>(Data[0] | Data[1] << 8) % 512;
    const int32_t height = static_cast<int16_t>(Data[2] | Data[3] << 8) % 512;
    const size_t samples = (Size - 4) / 2;
    std::vector<uint16_t> pixels(samples);
    if (samples > 0) std::memcpy(pixels.data(), Data + 4, samples * 2);
    const IntfPtr<IPersistentValues> image =
        CcdImageValues(pixels.empty() ? nullptr : pixels.data(), samples, width, height, 22.0);
    const bool fits = width > 0 && height > 0 && static_cast<size_t>(width) * static_cast<size_t>(height) <= samples;
    if (static_cast<bool>(image) != (fits && !pixels.empty())) std::abort();
    return 0;
}
