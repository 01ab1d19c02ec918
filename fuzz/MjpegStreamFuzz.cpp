// A network camera's motion-JPEG stream, fed in pieces whose sizes the input's first byte sets,
// under a small size cap so that skipped parts are reached too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capture/cameras/MjpegParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace orbenta;
    if (Size == 0) return 0;
    const size_t chunk = size_t(Data[0] % 64) + 1;
    const std::string_view stream(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    const size_t cap = 256;
    TMjpegPartReader reader(Data[0] & 0x80 ? "" : "myboundary", cap);
    reader.OnPart = [&](std::string_view Body) {
        if (Body.size() > cap) __builtin_trap();
    };
    for (size_t at = 0; at < stream.size(); at += chunk) reader.Feed(stream.substr(at, chunk));
    return 0;
}
