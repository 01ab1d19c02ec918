// Feeds arbitrary bytes to the readers of what the IO USB sensor SDK hands over: the device,
// sensor, parameter and plug records, the names of a search answer (with a hostile count), and
// the raw image given to the host (hostile width and height over a buffer of any length). Every
// input must end without a crash or a read outside the bytes; a parameter record encodes back to
// the bytes it was read from, and an image is made only when the buffer holds every pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugins/driver_packages/common/e2vio/E2vIoImage.h"
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

using namespace orbenta;
using namespace orbenta::E2vIo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Copies of exactly Size bytes, so that a read past them is seen.
    const std::vector<uint8_t> bytes(Data, Data + Size);
    const uint8_t* block = bytes.empty() ? nullptr : bytes.data();
    if (block == nullptr) return 0;
    (void)DecodeDeviceInfo(block, Size);
    const TE2vSensorInfo sensor = DecodeSensorInfo(block, Size);
    (void)sensor.SerialHex();
    (void)CalibrationFileNames(SerialNumberOf(sensor));
    const TE2vSensorParameters parameters = DecodeSensorParameters(block, Size);
    if (Size >= SensorParametersSize &&
        std::memcmp(EncodeSensorParameters(parameters).data(), block, SensorParametersSize) != 0)
        std::abort();
    TE2vSensorParameters overrides = parameters;
    (void)ApplyOverrides(TE2vSensorParameters{}, overrides);
    (void)DecodePlugEvent(block, Size);
    int32_t count = 0;
    std::memcpy(&count, block, std::min<size_t>(Size, 4));
    (void)DecodeDeviceNames(block, Size, count);

    // The hand-over: a 4-byte size (two 16-bit values, kept small enough for the run), then samples.
    if (Size < 4) return 0;
    const int32_t width = static_cast<int16_t>(block[0] | block[1] << 8) % 512;
    const int32_t height = static_cast<int16_t>(block[2] | block[3] << 8) % 512;
    const size_t samples = (Size - 4) / 2;
    std::vector<uint16_t> pixels(samples);
    if (samples > 0) std::memcpy(pixels.data(), block + 4, samples * 2);
    const IntfPtr<IPersistentValues> image =
        InvertedImageValues(pixels.empty() ? nullptr : pixels.data(), samples, width, height, 19.0);
    const bool fits = width > 0 && height > 0 && static_cast<size_t>(width) * static_cast<size_t>(height) <= samples;
    if (static_cast<bool>(image) != (fits && !pixels.empty())) std::abort();
    return 0;
}
