// Helpers of the image data tests: synthetic image buffers, their samples, and small file
// builders (BMP, PNG) written here from the formats' own layouts.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValuesClass.h"
#include "imaging/core/ImageDataCore.h"

namespace orbenta::testing {

// The program's data version 1.101 for the scope (values checked on attaching need one).
class TProgramVersionScope {
public:
    TProgramVersionScope() : saved_(ProgramDataVersion()) { SetProgramDataVersion(1, 101); }
    ~TProgramVersionScope() { SetProgramDataVersion(saved_.Major, saved_.Minor); }
    TProgramVersionScope(const TProgramVersionScope&) = delete;
    TProgramVersionScope& operator=(const TProgramVersionScope&) = delete;

private:
    TDataVersion saved_;
};

// Sample c of pixel (x, row) of a buffer; rows in buffer order (row 0 = bottom line).
inline int SampleAt(IHvxMemoryIpp* buffer, int x, int row, int c)
{
    const int32_t format = buffer->GetPixelFormat();
    const int channels = IppNumChannels(format);
    const auto* line = static_cast<const uint8_t*>(buffer->GetData()) + static_cast<size_t>(row) * buffer->GetStep();
    if (IppPrecision(format) > 8) return reinterpret_cast<const uint16_t*>(line)[x * channels + c];
    return line[x * channels + c];
}

inline std::vector<int> Samples(IHvxMemoryIpp* buffer)
{
    const TPoint size = buffer->GetDimensions();
    const int channels = IppNumChannels(buffer->GetPixelFormat());
    std::vector<int> out;
    out.reserve(static_cast<size_t>(size.X) * size.Y * channels);
    for (int row = 0; row < size.Y; ++row)
        for (int x = 0; x < size.X; ++x)
            for (int c = 0; c < channels; ++c) out.push_back(SampleAt(buffer, x, row, c));
    return out;
}

// A buffer whose samples come from value(x, row, channel).
inline IntfPtr<IHvxMemoryIpp> MakeBuffer(int32_t format, int width, int height,
                                         const std::function<int(int x, int row, int c)>& value)
{
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, width, height);
    const int channels = IppNumChannels(format);
    for (int row = 0; row < height; ++row) {
        auto* line = static_cast<uint8_t*>(buffer->GetData()) + static_cast<size_t>(row) * buffer->GetStep();
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int v = value(x, row, c);
                if (IppPrecision(format) > 8) {
                    reinterpret_cast<uint16_t*>(line)[x * channels + c] = static_cast<uint16_t>(v);
                } else {
                    line[x * channels + c] = static_cast<uint8_t>(v);
                }
            }
        }
    }
    return buffer;
}

// A radiograph-like image: smooth gradients (different per channel, rising along the rows so that
// an upside-down result shows) with mild noise, samples of `bits` significant bits, left-aligned
// in 16-bit buffers. The largest sample is near the top of the range.
inline IntfPtr<IHvxMemoryIpp> TestImage(int32_t format, int width, int height, int bits = 0, unsigned seed = 3)
{
    const int container = IppPrecision(format);
    if (bits == 0) bits = container;
    const int maxValue = (1 << bits) - 1;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-2, 2);
    return MakeBuffer(format, width, height, [&](int x, int row, int c) {
        const double base =
            (0.55 * row / std::max(1, height - 1) + 0.45 * x / std::max(1, width - 1)) * (1.0 - 0.1 * c);
        int v = static_cast<int>(std::lround(base * maxValue)) + noise(rng) * std::max(1, maxValue >> 8);
        v = std::clamp(v, 0, maxValue);
        return v << (container - bits);
    });
}

inline std::unique_ptr<TImageDataCore> CoreWith(IHvxMemoryIpp* buffer, TDPoint res = {})
{
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    core->SetBuffer(buffer);
    core->SetImageRes(res);
    return core;
}

// Mean absolute difference of two sample lists of equal length.
inline double MeanAbsDiff(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// --- small file builders --------------------------------------------------------------------------

inline void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); }
inline void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

// A packed DIB (40-byte header, table, bottom-up rows) with pixel bytes from row(x, storedRow).
inline std::vector<uint8_t> MakeDib(int width, int height, int bitCount, const std::vector<uint32_t>& table,
                                    const std::function<void(uint8_t* row, int storedRow)>& fillRow, int32_t pelsX = 0,
                                    int32_t pelsY = 0)
{
    const size_t rowBytes = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    const size_t header = 40 + table.size() * 4;
    std::vector<uint8_t> dib(header + rowBytes * std::abs(height), 0);
    PutU32(dib, 0, 40);
    PutU32(dib, 4, static_cast<uint32_t>(width));
    PutU32(dib, 8, static_cast<uint32_t>(height));
    PutU16(dib, 12, 1);
    PutU16(dib, 14, static_cast<uint16_t>(bitCount));
    PutU32(dib, 20, static_cast<uint32_t>(rowBytes * std::abs(height)));
    PutU32(dib, 24, static_cast<uint32_t>(pelsX));
    PutU32(dib, 28, static_cast<uint32_t>(pelsY));
    PutU32(dib, 32, static_cast<uint32_t>(table.size()));
    for (size_t i = 0; i < table.size(); ++i) PutU32(dib, 40 + 4 * i, table[i]);
    for (int r = 0; r < std::abs(height); ++r) fillRow(dib.data() + header + r * rowBytes, r);
    return dib;
}

// A BMP file: the 14-byte file header, then the DIB.
inline std::vector<uint8_t> MakeBmp(const std::vector<uint8_t>& dib, size_t tableBytes)
{
    std::vector<uint8_t> bmp(14, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutU32(bmp, 2, static_cast<uint32_t>(dib.size() + 14));
    PutU32(bmp, 10, static_cast<uint32_t>(14 + 40 + tableBytes));
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    return bmp;
}

// A PNG file: IHDR, optional PLTE, optional tRNS (alpha per palette entry), optional pHYs, one
// IDAT of the unfiltered rows (top row first).
inline std::vector<uint8_t> MakePng(int width, int height, int bitDepth, int colourType,
                                    const std::vector<std::vector<uint8_t>>& rows,
                                    const std::vector<uint8_t>& palette = {}, uint32_t ppm = 0,
                                    const std::vector<uint8_t>& transparency = {})
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<uint8_t> ihdr;
    be32(ihdr, static_cast<uint32_t>(width));
    be32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(bitDepth), static_cast<uint8_t>(colourType), 0, 0, 0});
    chunk("IHDR", ihdr);
    if (!palette.empty()) chunk("PLTE", palette);
    if (!transparency.empty()) chunk("tRNS", transparency);
    if (ppm != 0) {
        std::vector<uint8_t> phys;
        be32(phys, ppm);
        be32(phys, ppm);
        phys.push_back(1);
        chunk("pHYs", phys);
    }
    std::vector<uint8_t> raw;
    for (const auto& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

}  // namespace orbenta::testing
