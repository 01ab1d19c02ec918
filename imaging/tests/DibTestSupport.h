// Helpers of the DIB tests: packed DIBs in global memory built from a pixel function, their pixels
// read back in stored coordinates, and DIBs written as BMP files for the independent tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/CodecTestSupport.h"

namespace orbenta::testing {

struct TBlockFree {
    void operator()(GlobalBlock* block) const { GlobalFree(block); }
};
// A global memory block the test owns.
using TBlockPtr = std::unique_ptr<GlobalBlock, TBlockFree>;

// Pixel (x, stored row) of a DIB: the index for 1-8 bits, 0xRRGGBB for 24 and 32 bits (blue in
// the low byte), the 16-bit word for 16 bits.
inline uint32_t DibPixelAt(const void* dib, int x, int row)
{
    const auto* line = static_cast<const uint8_t*>(DibGetBits(dib)) + static_cast<int64_t>(row) * DibRowBytes(dib);
    const int bits = DibBitCount(dib);
    switch (bits) {
    case 24: return line[3 * x] | line[3 * x + 1] << 8 | static_cast<uint32_t>(line[3 * x + 2]) << 16;
    case 32: return line[4 * x] | line[4 * x + 1] << 8 | static_cast<uint32_t>(line[4 * x + 2]) << 16;
    case 16: return line[2 * x] | line[2 * x + 1] << 8;
    default: {
        const int perByte = 8 / bits;
        const int shift = 8 - bits * (x % perByte + 1);
        return (line[x / perByte] >> shift) & ((1u << bits) - 1);
    }
    }
}

inline void SetDibPixel(void* dib, int x, int row, uint32_t value)
{
    auto* line = static_cast<uint8_t*>(DibGetBits(dib)) + static_cast<int64_t>(row) * DibRowBytes(dib);
    const int bits = DibBitCount(dib);
    if (bits >= 16) {
        for (int b = 0; b < bits / 8; ++b) line[bits / 8 * x + b] = static_cast<uint8_t>(value >> (8 * b));
        return;
    }
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    const int mask = ((1 << bits) - 1) << shift;
    line[x / perByte] = static_cast<uint8_t>((line[x / perByte] & ~mask) | (value << shift & mask));
}

// A DIB whose pixel (x, stored row) is pixel(x, row); 1-8-bit DIBs get the gray ramp unless a
// colour table is given.
inline TBlockPtr MakeDib(int width, int height, int bits, const std::function<uint32_t(int x, int row)>& pixel,
                         const std::vector<TRGBQuad>& table = {})
{
    size_t size = 0;
    HGLOBAL block = bits <= 8 ? DibCreateGrayHandle(width, height, bits, size)
                              : DibCreateHandle(width, height, bits, 0, size);
    if (block == nullptr) return nullptr;
    void* dib = GlobalLock(block);
    if (!table.empty()) {
        std::memcpy(DibGetPalette(dib), table.data(), table.size() * sizeof(TRGBQuad));
    }
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) SetDibPixel(dib, x, row, pixel(x, row));
    GlobalUnlock(block);
    return TBlockPtr(block);
}

// Pixels in stored order, row after row.
inline std::vector<uint32_t> DibPixels(HGLOBAL block)
{
    const void* dib = GlobalLock(block);
    std::vector<uint32_t> pixels;
    const TDibSize size = DibGetSize(dib);
    for (int row = 0; row < size.Height; ++row)
        for (int x = 0; x < size.Width; ++x) pixels.push_back(DibPixelAt(dib, x, row));
    GlobalUnlock(block);
    return pixels;
}

inline TBitmapInfoHeader DibHeaderOf(HGLOBAL block)
{
    TBitmapInfoHeader header;
    std::memcpy(&header, GlobalLock(block), sizeof(header));
    GlobalUnlock(block);
    return header;
}

inline void SetResolution(HGLOBAL block, int32_t x, int32_t y)
{
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(block));
    header->biXPelsPerMeter = x;
    header->biYPelsPerMeter = y;
    GlobalUnlock(block);
}

// The colour of a pixel as 0xRRGGBB: through the colour table for 1-8 bits, from the 5-5-5
// fields for 16 bits.
inline uint32_t DibColourAt(const void* dib, int x, int row)
{
    const uint32_t value = DibPixelAt(dib, x, row);
    if (DibBitCount(dib) == 16) {
        auto field = [value](int shift) { return (value >> shift & 31) * 255 / 31; };
        return field(10) << 16 | field(5) << 8 | field(0);
    }
    if (DibBitCount(dib) > 8) return value;
    const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(dib));
    return table[value].rgbBlue | table[value].rgbGreen << 8 | static_cast<uint32_t>(table[value].rgbRed) << 16;
}

// The DIB as a BMP file (file header, then the packed DIB as it is).
inline void WriteBmpFile(const std::string& file, HGLOBAL block)
{
    const void* dib = GlobalLock(block);
    const auto total = static_cast<uint32_t>(DibTotalSize(dib));
    TBitmapFileHeader header{0x4D42, static_cast<uint32_t>(sizeof(TBitmapFileHeader) + total), 0, 0,
                             static_cast<uint32_t>(sizeof(TBitmapFileHeader) + DibHeaderAndPaletteSize(dib))};
    std::vector<uint8_t> bytes(sizeof(header) + total);
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(header), dib, total);
    GlobalUnlock(block);
    WriteBytes(file, bytes.data(), bytes.size());
}

// Runs a program found on PATH with the arguments and returns what it wrote to standard output
// (standard error is dropped); Status receives the exit code, or -1 when it could not run.
inline std::string ToolOutput(const std::vector<std::string>& args, int* Status = nullptr)
{
    TScratchDir dir;
    const std::string file = dir.File("stdout.txt");
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), 01 | 0100 | 01000 /*O_WRONLY|O_CREAT|O_TRUNC*/, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (rc == 0) {
        int raw = 0;
        if (waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) status = WEXITSTATUS(raw);
    }
    if (Status != nullptr) *Status = status;
    const std::vector<uint8_t> bytes = ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace orbenta::testing
