#include "foundation/util/BufferCrc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orbenta {
namespace {

// The same checksum by its definition, one bit at a time: the message bits (data, then Extra
// most significant byte first) shifted into a register that starts all ones, the polynomial
// subtracted whenever a one leaves the top.
uint32_t BitwiseReference(const std::vector<uint8_t>& Data, uint32_t Extra)
{
    std::vector<uint8_t> message = Data;
    for (int shift = 24; shift >= 0; shift -= 8) message.push_back(static_cast<uint8_t>(Extra >> shift));
    uint32_t reg = 0xFFFFFFFF;
    for (uint8_t byte : message)
        for (int bit = 7; bit >= 0; --bit) {
            const bool out = (reg & 0x80000000u) != 0;
            reg = (reg << 1) | ((byte >> bit) & 1u);
            if (out) reg ^= 0x04C11DB7u;
        }
    return reg;
}

TEST(BufferCrc32, GoldenVectorsThatPartnersCompute)
{
    const std::string digits = "123456789";
    EXPECT_EQ(BufferCrc32(digits.data(), digits.size(), 0), 0x373C5870u);
    EXPECT_EQ(BufferCrc32(nullptr, 0, 0), 0xC704DD7Bu);
    // An image's checksum: its first 2001 bytes, zero-padded.
    std::vector<uint8_t> block(2001, 0);
    const std::string ten = "0123456789";
    std::copy(ten.begin(), ten.end(), block.begin());
    EXPECT_EQ(BufferCrc32(block.data(), block.size(), 0), 0xC52A3677u);
}

// Extra values with distinct bytes show their order (most significant first).
TEST(BufferCrc32, MatchesTheBitwiseDefinitionWithAnyExtraValue)
{
    std::mt19937 random(31);
    for (size_t length : {0u, 1u, 3u, 4u, 5u, 64u, 2001u}) {
        std::vector<uint8_t> data(length);
        for (auto& b : data) b = static_cast<uint8_t>(random());
        for (uint32_t extra : {0u, 1u, 0x12345678u, 0xFFFFFFFFu, static_cast<uint32_t>(random())}) {
            SCOPED_TRACE(testing::Message() << "length " << length << " extra " << extra);
            EXPECT_EQ(BufferCrc32(data.data(), data.size(), extra), BitwiseReference(data, extra));
        }
    }
}

}  // namespace
}  // namespace orbenta
