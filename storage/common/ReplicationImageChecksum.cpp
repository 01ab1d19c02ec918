/*
 * Copies the leading bytes into a zeroed fixed-size buffer and checksums the whole buffer, so
 * trailing zero bytes within that length do not change the result.
 */
#include "storage/common/ReplicationImageChecksum.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/util/BufferCrc.h"

namespace orbenta {

uint32_t ReplicationImageChecksum(std::string_view Leading)
{
    if (Leading.empty()) return 0;
    std::array<char, ReplicationChecksumBytes> head{};
    std::memcpy(head.data(), Leading.data(), std::min(Leading.size(), head.size()));
    return BufferCrc32(head.data(), head.size(), 0);
}

}  // namespace orbenta
