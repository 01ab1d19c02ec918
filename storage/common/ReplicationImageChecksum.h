// The checksum replication partners compare image data by: BufferCrc32 of the data's first
// ReplicationChecksumBytes bytes, zero-padded to that length, with Extra 0; 0 for no data. Every
// backend computes it so, whether the data lies in a blob or in a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbenta {

inline constexpr size_t ReplicationChecksumBytes = 2001;

// Leading: the data's first bytes (at most ReplicationChecksumBytes are used).
uint32_t ReplicationImageChecksum(std::string_view Leading);

}  // namespace orbenta
