// What a Progeny SDK library writes into the driver's records, all of it the library's word: the
// device list's count, capacities, name addresses (anywhere, inside the name buffer or not) and
// texts, and an image's dimensions and byte count, which the image road then prepares.
//
// Input: count (1 byte), pointer capacity (1), name capacity (2), then one 2-byte signed offset
// per pointer entry (in characters from the name buffer's start), then width (1), height (1),
// declared byte count (2), and the rest as the name buffer's text and as the image's pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenyImageRoad.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkRecords.h"

using namespace orbenta;
using namespace orbenta::MxSensCygnus4;

namespace {

struct TReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Take(size_t Bytes)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < Bytes && at < size; ++i) value |= uint32_t(data[at++]) << (8 * i);
        return value;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TReader in{data, size};
    auto devices = std::make_unique<PDK_WIN32_Devices>();
    devices->DeviceCount = int8_t(in.Take(1));
    devices->NamePointerCapacity = std::min<int32_t>(int32_t(in.Take(1)) % 64, PDK_WIN32_Devices::NameRoomEntries);
    devices->NameBufferCapacity = int16_t(in.Take(2));
    devices->NamePointers = devices->NameRoom;
    devices->Names = devices->NameTextRoom;
    // Addresses as a library may hand them, made without stepping a pointer out of its array.
    const auto base = reinterpret_cast<uintptr_t>(devices->Names);
    for (int32_t i = 0; i < PDK_WIN32_Devices::NameRoomEntries; ++i)
        devices->NameRoom[i] = reinterpret_cast<char16_t*>(base + uintptr_t(intptr_t(int16_t(in.Take(2)))));
    const int32_t width = int32_t(in.Take(1));
    const int32_t height = int32_t(in.Take(1));
    const int32_t declared = int32_t(in.Take(2));
    const size_t rest = size - in.at;
    // The name buffer's room holds the text; a capacity above the room is cut to it, as the driver's
    // own rooms never claim more than they have.
    devices->NameBufferCapacity = std::min<int32_t>(devices->NameBufferCapacity, PDK_WIN32_Devices::NameRoomChars);
    std::memcpy(devices->NameTextRoom, data + in.at, std::min(rest, sizeof(devices->NameTextRoom)));
    (void)ReadProgenyDeviceNames(*devices);

    std::vector<uint16_t> pixels(rest / sizeof(uint16_t));
    if (!pixels.empty()) std::memcpy(pixels.data(), data + in.at, pixels.size() * sizeof(uint16_t));
    const TProgenyImageInfo image{0, width, height, 2 * width, 16, pixels.data(),
                                  std::min<int32_t>(declared, int32_t(pixels.size() * sizeof(uint16_t)))};
    if (HGLOBAL dib = ProgenyImageToDib(image, nullptr)) GlobalFree(dib);
    return 0;
}
