// Feeds arbitrary bytes to the readers of the records the VSP scanner library hands over: the
// image record's sizes and the buffered images' list, read as a list or as the Cruxell scanner's
// ring. Every input must end without a crash or a
// read outside the bytes; the list never holds more entries than it has room for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdkFunctions.h"

using namespace orbenta::VatechVsp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size >= VspImageRecordSize) {
        const size_t pixels = VspImagePixelCount(DecodeVspImageRecordHeader(Data));
        if (pixels >= (size_t(1) << 28)) std::abort();
    }
    // The list record of any length: shorter ones give nothing.
    std::vector<uint8_t> record(Data, Data + Size);
    if (Size < VspImageListRecordSize && Size >= 4) record.resize(VspImageListRecordSize, 0);
    const std::vector<TVspImageListEntry> entries = DecodeVspImageList(record.data(), record.size());
    if (entries.size() > size_t(VspImageListCapacity)) std::abort();
    for (const TVspImageListEntry& entry : entries)
        if (entry.Name.size() > VspImageNameSize) std::abort();
    // The ring holds every slot once, each Index in 1 to the capacity.
    const std::vector<TVspImageListEntry> ring = DecodeVspImageRing(record.data(), record.size());
    if (!ring.empty() && ring.size() != size_t(VspImageListCapacity)) std::abort();
    std::vector<bool> seen(VspImageListCapacity + 1, false);
    for (const TVspImageListEntry& entry : ring) {
        if (entry.Index < 1 || entry.Index > VspImageListCapacity || seen[size_t(entry.Index)]) std::abort();
        seen[size_t(entry.Index)] = true;
        if (entry.Name.size() > VspImageNameSize) std::abort();
    }
    return 0;
}
