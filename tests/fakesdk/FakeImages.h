// The asymmetric test picture every acquisition road is checked with: Width x Height 16-bit
// samples, strictly increasing in reading order (left to right, top to bottom), so that any turn
// or mirror, and any monotone reduction to fewer bits, shows in the stored image. The same picture
// as raw samples, as a packed 16-bit DIB (bottom-up, with its pixel size), as an 8-bit BMP file and
// as an uncompressed 16-bit TIFF file (top row first, with its pixel size).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orbenta::fakesdk {

inline uint16_t FakeSample(int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    const int32_t count = Width * Height;
    const int32_t step = count > 1 ? 65000 / (count - 1) : 0;
    return static_cast<uint16_t>((Y * Width + X) * step);
}

// Top row first.
inline std::vector<uint16_t> FakeRaw16(int32_t Width, int32_t Height)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) pixels[static_cast<size_t>(y * Width + x)] = FakeSample(x, y, Width, Height);
    return pixels;
}

inline void PutLe32(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value) { std::memcpy(&Bytes[At], &Value, 4); }
inline void PutLe16(std::vector<uint8_t>& Bytes, size_t At, uint16_t Value) { std::memcpy(&Bytes[At], &Value, 2); }

// A packed DIB (header, no colour table) of 16-bit samples, rows bottom-up, with the pixel size as
// pixels per metre.
inline std::vector<uint8_t> FakeDib16(const std::vector<uint16_t>& TopDown, int32_t Width, int32_t Height,
                                      double PixelSizeUm)
{
    const size_t stride = (static_cast<size_t>(Width) * 2 + 3) / 4 * 4;
    std::vector<uint8_t> dib(40 + stride * static_cast<size_t>(Height), 0);
    PutLe32(dib, 0, 40);
    PutLe32(dib, 4, static_cast<uint32_t>(Width));
    PutLe32(dib, 8, static_cast<uint32_t>(Height));
    PutLe16(dib, 12, 1);
    PutLe16(dib, 14, 16);
    PutLe32(dib, 20, static_cast<uint32_t>(stride * static_cast<size_t>(Height)));
    const auto ppm = static_cast<uint32_t>(PixelSizeUm > 0 ? std::lround(1e6 / PixelSizeUm) : 0);
    PutLe32(dib, 24, ppm);
    PutLe32(dib, 28, ppm);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = &dib[40 + stride * static_cast<size_t>(Height - 1 - y)];
        for (int32_t x = 0; x < Width; ++x) {
            const uint16_t v = TopDown[static_cast<size_t>(y * Width + x)];
            std::memcpy(row + 2 * x, &v, 2);
        }
    }
    return dib;
}

// An 8-bit gray BMP file (the samples' high bytes), rows bottom-up.
inline std::vector<uint8_t> FakeBmp8(const std::vector<uint16_t>& TopDown, int32_t Width, int32_t Height)
{
    const size_t stride = (static_cast<size_t>(Width) + 3) / 4 * 4;
    const size_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> bmp(offset + stride * static_cast<size_t>(Height), 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLe32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    PutLe32(bmp, 10, static_cast<uint32_t>(offset));
    PutLe32(bmp, 14, 40);
    PutLe32(bmp, 18, static_cast<uint32_t>(Width));
    PutLe32(bmp, 22, static_cast<uint32_t>(Height));
    PutLe16(bmp, 26, 1);
    PutLe16(bmp, 28, 8);
    PutLe32(bmp, 46, 256);
    for (uint32_t i = 0; i < 256; ++i) PutLe32(bmp, 54 + 4 * i, i * 0x010101u);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            bmp[offset + stride * static_cast<size_t>(Height - 1 - y) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(TopDown[static_cast<size_t>(y * Width + x)] >> 8);
    return bmp;
}

// A baseline little-endian TIFF file: one strip of 16-bit gray samples (black is zero), top row
// first, the pixel size as pixels per centimetre.
inline std::vector<uint8_t> FakeTiff16(const std::vector<uint16_t>& TopDown, int32_t Width, int32_t Height,
                                       double PixelSizeUm)
{
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const uint32_t pixelBytes = static_cast<uint32_t>(TopDown.size() * 2);
    const uint32_t entries = 12;
    const uint32_t ifd = 8;
    const uint32_t rationals = ifd + 2 + entries * 12 + 4;
    const uint32_t pixels = rationals + 16;
    const TEntry table[entries] = {
        {256, 4, 1, static_cast<uint32_t>(Width)}, {257, 4, 1, static_cast<uint32_t>(Height)},
        {258, 3, 1, 16},                           {259, 3, 1, 1},
        {262, 3, 1, 1},                            {273, 4, 1, pixels},
        {277, 3, 1, 1},                            {278, 4, 1, static_cast<uint32_t>(Height)},
        {279, 4, 1, pixelBytes},                   {282, 5, 1, rationals},
        {283, 5, 1, rationals + 8},                {296, 3, 1, 3},
    };
    std::vector<uint8_t> tiff(pixels + pixelBytes, 0);
    tiff[0] = 'I';
    tiff[1] = 'I';
    PutLe16(tiff, 2, 42);
    PutLe32(tiff, 4, ifd);
    PutLe16(tiff, ifd, static_cast<uint16_t>(entries));
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + 12 * i;
        PutLe16(tiff, at, table[i].Tag);
        PutLe16(tiff, at + 2, table[i].Type);
        PutLe32(tiff, at + 4, table[i].Count);
        if (table[i].Type == 3)
            PutLe16(tiff, at + 8, static_cast<uint16_t>(table[i].Value));
        else
            PutLe32(tiff, at + 8, table[i].Value);
    }
    const auto denominator = static_cast<uint32_t>(std::lround(PixelSizeUm * 1000));
    for (const uint32_t at : {rationals, rationals + 8}) {
        PutLe32(tiff, at, 10000000);
        PutLe32(tiff, at + 4, denominator);
    }
    std::memcpy(&tiff[pixels], TopDown.data(), pixelBytes);
    return tiff;
}

}  // namespace orbenta::fakesdk
