// The checksum the replication compares image data by. Every backend and every replication
// partner must compute the same value bit for bit, so its form is fixed: polynomial 0x04C11DB7
// shifted most significant bit first, register starting at 0xFFFFFFFF, each byte shifted into the
// register's low end (the "augmented" form, not the usual direct one: it is not CRC-32/MPEG-2),
// then the four bytes of Extra, most significant first, and no final inversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbenta {

// "123456789" with Extra 0 gives 0x373C5870; no bytes with Extra 0 give 0xC704DD7B.
uint32_t BufferCrc32(const void* Buffer, size_t Length, uint32_t Extra);

// The replication partners compare an image by this many leading bytes of its data.
inline constexpr size_t ReplicationChecksumBytes = 2001;
// BufferCrc32 of the first ReplicationChecksumBytes of Data, zero-padded when shorter (Extra 0);
// 0 for no data.
uint32_t ReplicationImageChecksum(std::string_view Data);

}  // namespace orbenta
