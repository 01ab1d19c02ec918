// The string-resource reader over a Windows program file's bytes: the headers, the section table,
// the resource tree and the string block are all the file's word.
#include <cstddef>
#include <cstdint>

#include "platform/win/PeResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const orbenta::TReadAt read = orbenta::ReadAtBytes(data, size);
    // The first string of a block, one further in, and one of the first block.
    for (const uint32_t id : {50000u, 50013u, 1u}) orbenta::FindPeString(size, read, id);
    return 0;
}
