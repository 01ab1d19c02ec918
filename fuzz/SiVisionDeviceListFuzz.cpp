// Feeds arbitrary bytes to the reader of the camera server's device list as its wrapper fills
// the buffer: the first four bytes are the count the wrapper claims, the rest the buffer. Every
// input must end in a list bounded by the buffer, never in a read past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/sivision/SiVisionDriver.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 4) return 0;
    int32_t count = 0;
    std::memcpy(&count, Data, 4);
    // A buffer of its own, so that a read past it is caught.
    const std::vector<uint8_t> buffer(Data + 4, Data + Size);
    TSiVisionDeviceInfoList list;
    ReadSiVisionDeviceList(buffer.data(), buffer.size(), count, list);
    if (static_cast<size_t>(list.GetCount()) * SiVisionDeviceEntryBytes > buffer.size()) __builtin_trap();
    return 0;
}
