#include "foundation/util/BufferCrc.h"

#include <algorithm>
#include <array>

namespace orbenta {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

// T[i]: what the byte i leaving the top of the register adds to the rest.
constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : r << 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

constexpr uint32_t Step(uint32_t Register, uint8_t Byte)
{
    return kTable[Register >> 24] ^ (Register << 8) ^ Byte;
}

}  // namespace

uint32_t BufferCrc32(const void* Buffer, size_t Length, uint32_t Extra)
{
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < Length; ++i) crc = Step(crc, bytes[i]);
    for (int shift = 24; shift >= 0; shift -= 8) crc = Step(crc, static_cast<uint8_t>(Extra >> shift));
    return crc;
}

uint32_t ReplicationImageChecksum(std::string_view Data)
{
    if (Data.empty()) return 0;
    std::array<uint8_t, ReplicationChecksumBytes> head{};
    std::copy_n(Data.begin(), std::min(Data.size(), head.size()), head.begin());
    return BufferCrc32(head.data(), head.size(), 0);
}

}  // namespace orbenta
