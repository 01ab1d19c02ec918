#include "acquisition/prefilters/UnsharpMask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ParallelRows.h"

namespace orbenta {

namespace {

constexpr int32_t kSubSamples = 50;
constexpr double kSubStep = 0.02;

// A blurred value as a level: adding and taking away 1.5 x 2^23 rounds a float below 2^22 to an
// integer by the current mode (halves to even), as a conversion with rounding does, and keeps the
// loops free of calls so that they run on vectors.
inline uint8_t RoundLevel(float value)
{
    constexpr float shifter = 12582912.0f;
    const float rounded = (std::clamp(value, 0.0f, 255.0f) + shifter) - shifter;
    return static_cast<uint8_t>(static_cast<int32_t>(rounded));
}

// The blur's taps as floats, the precision of both passes.
struct TTaps {
    std::vector<float> values;
    int32_t size = 0;
    int32_t centre = 0;

    explicit TTaps(const std::vector<double>& kernel)
        : values(kernel.begin(), kernel.end()), size(static_cast<int32_t>(kernel.size())), centre(size / 2)
    {
    }
};

// One row of Length levels convolved along itself into Out; Line and Sums are work lines of at
// least Length floats.
void BlurRow(const uint8_t* in, int32_t length, const TTaps& taps, float* line, float* sums, uint8_t* out)
{
    const int32_t m = taps.centre;
    const float* k = taps.values.data();
    for (int32_t x = 0; x < length; ++x) line[x] = in[x];
    // Positions whose taps reach past an end use those inside and divide by their sum.
    auto clipped = [&](int32_t p) {
        float sum = 0, weight = 0;
        for (int32_t j = std::max(0, m - p); j < std::min(taps.size, length - p + m); ++j) {
            sum += k[j] * line[p - m + j];
            weight += k[j];
        }
        return sum / weight;
    };
    if (length < taps.size) {
        for (int32_t p = 0; p < length; ++p) out[p] = RoundLevel(clipped(p));
        return;
    }
    for (int32_t p = 0; p < m; ++p) {
        out[p] = RoundLevel(clipped(p));
        out[length - 1 - p] = RoundLevel(clipped(length - 1 - p));
    }
    // Sums[i] belongs to position m + i, whose first tap meets Line[i].
    const int32_t inner = length - 2 * m;
    std::fill(sums, sums + inner, 0.0f);
    for (int32_t j = 0; j < taps.size; ++j) {
        const float tap = k[j];
        const float* from = line + j;
        for (int32_t i = 0; i < inner; ++i) sums[i] += tap * from[i];
    }
    for (int32_t i = 0; i < inner; ++i) out[m + i] = RoundLevel(sums[i]);
}

// Row y of the column pass over the work image (Height rows of Width levels, Step bytes apart)
// into Out; Sums is a work line of Width floats. The taps run down each column in the order of
// the row pass, so that a column is convolved as a row is.
void BlurColumnsAt(const uint8_t* work, int64_t step, int32_t width, int32_t height, int32_t y, const TTaps& taps,
                   float* sums, uint8_t* out)
{
    const int32_t m = taps.centre;
    const int32_t first = std::max(0, m - y);
    const int32_t end = std::min(taps.size, height - y + m);
    std::fill(sums, sums + width, 0.0f);
    float weight = 0;
    for (int32_t j = first; j < end; ++j) {
        const float tap = taps.values[j];
        const uint8_t* row = work + static_cast<int64_t>(y - m + j) * step;
        for (int32_t x = 0; x < width; ++x) sums[x] += tap * static_cast<float>(row[x]);
        weight += tap;
    }
    if (first > 0 || end < taps.size) {
        for (int32_t x = 0; x < width; ++x) out[x] = RoundLevel(sums[x] / weight);
    } else {
        for (int32_t x = 0; x < width; ++x) out[x] = RoundLevel(sums[x]);
    }
}

// The result of every pair of source and blurred levels.
using TCombineTable = std::array<uint8_t, 256 * 256>;

void FillCombineTable(TCombineTable& table, double amount, int32_t threshold)
{
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t b = 0; b < 256; ++b) table[static_cast<size_t>(s * 256 + b)] = UnsharpPixel(s, b, amount, threshold);
}

}  // namespace

std::vector<double> UnsharpKernel(double Radius)
{
    if (!(std::fabs(Radius) < 1e6)) throw Exception(Format("UnsharpMask: radius %g is out of range", Radius));
    const double sigma = std::fabs(Radius) + 1;
    const double reach = 2 * sigma;
    const int32_t n = static_cast<int32_t>(std::ceil(reach - 0.5));
    const int32_t size = std::max(2 * n + 1, 1);
    const int32_t m = size / 2;
    auto gauss = [sigma](double d) { return std::exp(-d * d / (2 * sigma * sigma)); };
    std::vector<double> kernel(static_cast<size_t>(size));
    for (int32_t i = m + 1; i < size; ++i) {
        double sum = 0;
        for (int32_t k = 1; k <= kSubSamples; ++k) {
            const double d = (i - m - 0.5) + kSubStep * k;
            if (d <= reach) sum += gauss(d);
        }
        kernel[static_cast<size_t>(i)] = sum / kSubSamples;
        kernel[static_cast<size_t>(2 * m - i)] = kernel[static_cast<size_t>(i)];
    }
    double centre = 0;
    for (int32_t k = 0; k <= kSubSamples; ++k) centre += gauss(kSubStep * k - 0.5);
    kernel[static_cast<size_t>(m)] = centre / (kSubSamples + 1);
    double total = 0;
    for (const double value : kernel) total += value;
    for (double& value : kernel) value /= total;
    return kernel;
}

uint8_t UnsharpPixel(int32_t Source, int32_t Blurred, double Amount, int32_t Threshold)
{
    int32_t delta = Source - Blurred;
    if (std::abs(2 * delta) < Threshold) delta = 0;
    const double result = Source + Amount * delta;
    // Truncation toward zero: anything below 1 (a number or not) gives 0.
    if (!(result >= 1)) return 0;
    if (result >= 255) return 255;
    return static_cast<uint8_t>(result);
}

void UnsharpMask(const uint8_t* Source, int64_t SourceStep, int32_t Width, int32_t Height, double Radius,
                 double Amount, int32_t Threshold, uint8_t* Dest, int64_t DestStep)
{
    if (Width < 1 || Height < 1) return;
    const TTaps taps(UnsharpKernel(Radius));
    TCombineTable table;
    FillCombineTable(table, Amount, Threshold);
    // The work image of the row pass, rows packed.
    std::vector<uint8_t> work(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    const int64_t tapBytes = int64_t{4} * taps.size * Width;
    ForEachRowBandShared(Height, tapBytes, [&](int32_t first, int32_t end) {
        std::vector<float> line(static_cast<size_t>(Width)), sums(static_cast<size_t>(Width));
        for (int32_t y = first; y < end; ++y) {
            BlurRow(Source + y * SourceStep, Width, taps, line.data(), sums.data(), work.data() + static_cast<int64_t>(y) * Width);
        }
    });
    ForEachRowBandShared(Height, tapBytes, [&](int32_t first, int32_t end) {
        std::vector<float> sums(static_cast<size_t>(Width));
        std::vector<uint8_t> blurred(static_cast<size_t>(Width));
        for (int32_t y = first; y < end; ++y) {
            BlurColumnsAt(work.data(), Width, Width, Height, y, taps, sums.data(), blurred.data());
            const uint8_t* source = Source + y * SourceStep;
            uint8_t* dest = Dest + y * DestStep;
            for (int32_t x = 0; x < Width; ++x) dest[x] = table[static_cast<size_t>(source[x] * 256 + blurred[x])];
        }
    });
}

void DibUnsharpMask(const void* Source, void* Dest, double Radius, double Amount, int32_t Threshold)
{
    if (Source == nullptr || Dest == nullptr || DibIsCoreHeader(Source) || DibIsCoreHeader(Dest)) return;
    if (DibBitCount(Source) != 8 || DibBitCount(Dest) != 8 || !(DibGetSize(Source) == DibGetSize(Dest))) return;
    const TDibSize size = DibGetSize(Source);
    UnsharpMask(static_cast<const uint8_t*>(DibGetBits(Source)), DibRowBytes(Source), size.Width, size.Height, Radius,
                Amount, Threshold, static_cast<uint8_t*>(DibGetBits(Dest)), DibRowBytes(Dest));
}

}  // namespace orbenta
