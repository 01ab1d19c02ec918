#include "acquisition/prefilters/UnsharpMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatVectors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ParallelRows.h"

// AVX2 and plain clones of the hot loops, chosen when the program is loaded. Not under the thread
// sanitizer: the clones' resolver runs during relocation, before the sanitizer's runtime is up.
#if defined(__SANITIZE_THREAD__)
#define OB_AVX2_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OB_AVX2_CLONES
#endif
#endif
#ifndef OB_AVX2_CLONES
#define OB_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace orbenta {

namespace {

constexpr int32_t kSubSamples = 50;
constexpr double kSubStep = 0.02;

// Out[x] := Sums[x] / Weight as a level. Adding and taking away 1.5 x 2^23 rounds a float below
// 2^22 to an integer by the current mode (halves to even), as a conversion with rounding does. The
// loop has no calls and no branches (the limits are taken on integers), so that it runs on vectors.
OB_AVX2_CLONES void StoreLevels(const float* __restrict sums, int32_t count,
                                                                    float weight, uint8_t* __restrict out)
{
    constexpr float shifter = 12582912.0f;
    for (int32_t x = 0; x < count; ++x) {
        int32_t level = static_cast<int32_t>((sums[x] / weight + shifter) - shifter);
        level = level < 0 ? 0 : level;
        out[x] = static_cast<uint8_t>(level > 255 ? 255 : level);
    }
}

// An amount that the combination can take: one that is not a number sharpens nothing, and beyond
// 1000 any difference of one level already reaches a limit, so larger amounts change nothing.
double UsableAmount(double amount) { return std::isnan(amount) ? 0.0 : std::clamp(amount, -1000.0, 1000.0); }

// Dest[x] := the sharpened level of Source[x] over Blurred[x] (UnsharpPixel), Amount usable. The
// conversion truncates toward zero before the limits are taken, which gives the same levels as
// the other way round.
OB_AVX2_CLONES void CombineRow(const uint8_t* __restrict source,
                                                                   const uint8_t* __restrict blurred, int32_t count,
                                                                   double amount, int32_t threshold,
                                                                   uint8_t* __restrict dest)
{
    for (int32_t x = 0; x < count; ++x) {
        const int32_t level = source[x];
        int32_t delta = level - blurred[x];
        // Kept when |2 delta| reaches the threshold (as a product, without a branch).
        delta *= static_cast<int32_t>((2 * delta >= threshold) | (-2 * delta >= threshold));
        int32_t result = static_cast<int32_t>(level + amount * delta);
        result = result < 0 ? 0 : result;
        dest[x] = static_cast<uint8_t>(result > 255 ? 255 : result);
    }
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

// Sums[x] for x < Count from the taps First .. End - 1, tap j meeting the level
// Levels[(j - First) x TapStride + x]; answers the sum of those taps. The taps are taken in order.
float SumTaps(const uint8_t* levels, int64_t tapStride, const TTaps& taps, int32_t first, int32_t end, int32_t count,
              float* sums)
{
    std::fill(sums, sums + count, 0.0f);
    float weight = 0;
    for (int32_t j = first; j < end; ++j) {
        const float tap = taps.values[static_cast<size_t>(j)];
        const uint8_t* line = levels + (j - first) * tapStride;
        for (int32_t x = 0; x < count; ++x) sums[x] += tap * static_cast<float>(line[x]);
        weight += tap;
    }
    return weight;
}

// The blur runs on eight floats at a time (TEightFloats).
constexpr int32_t kLanes = 8;
constexpr int32_t kVectors = 4;

// Line := Count levels as floats.
OB_AVX2_CLONES void LevelsAsFloats(const uint8_t* __restrict levels, int32_t count,
                                                                       float* __restrict line)
{
    for (int32_t x = 0; x < count; ++x) line[x] = static_cast<float>(levels[x]);
}

// Out[x] for x < Count: the levels of SumTaps over all taps, which need no renormalising, rounded
// as StoreLevels rounds; tap j meets Lines[j][x], the levels of its line as floats. The kernel is
// symmetric: the two levels that meet one tap value are added first (exactly, as integers would
// be), which halves the work. The pixels go in blocks whose sums stay in registers through all
// taps; each sum takes its terms in the order of the taps.
OB_AVX2_CLONES void BlurLines(const float* const* lines, const TTaps& taps,
                                                                  int32_t count, uint8_t* __restrict out)
{
    constexpr int32_t block = kLanes * kVectors;
    constexpr float shifter = 12582912.0f;
    const int32_t m = taps.centre;
    const float* centre = lines[m];
    const float* values = taps.values.data() + m;
    for (int32_t x0 = 0; x0 < count; x0 += block) {
        const int32_t n = std::min(block, count - x0);
        float sums[block];
        if (n == block) {
            TEightFloats vectors[kVectors];
            const auto* middle = &FloatsAt(centre + x0);
            for (int32_t k = 0; k < kVectors; ++k) vectors[k] = values[0] * middle[k].v;
            for (int32_t d = 1; d <= m; ++d) {
                const auto* before = &FloatsAt(lines[m - d] + x0);
                const auto* after = &FloatsAt(lines[m + d] + x0);
                for (int32_t k = 0; k < kVectors; ++k) vectors[k] += values[d] * (before[k].v + after[k].v);
            }
            std::memcpy(sums, vectors, sizeof sums);
        } else {
            for (int32_t i = 0; i < n; ++i) sums[i] = values[0] * centre[x0 + i];
            for (int32_t d = 1; d <= m; ++d) {
                const float* before = lines[m - d] + x0;
                const float* after = lines[m + d] + x0;
                for (int32_t i = 0; i < n; ++i) sums[i] += values[d] * (before[i] + after[i]);
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            int32_t level = static_cast<int32_t>((sums[i] + shifter) - shifter);
            level = level < 0 ? 0 : level;
            out[x0 + i] = static_cast<uint8_t>(level > 255 ? 255 : level);
        }
    }
}

// Position p of a line of Length levels whose taps reach past an end: those inside, divided by
// their sum.
uint8_t ClippedLevel(const uint8_t* line, int64_t stride, int32_t length, int32_t p, const TTaps& taps)
{
    const int32_t first = std::max(0, taps.centre - p);
    const int32_t end = std::min(taps.size, length - p + taps.centre);
    float sum = 0;
    const float weight = SumTaps(line + (p - taps.centre + first) * stride, stride, taps, first, end, 1, &sum);
    uint8_t level = 0;
    StoreLevels(&sum, 1, weight, &level);
    return level;
}

// One row of Length levels convolved along itself into Out; Line is a work line of Length floats
// and Lines one of as many pointers as the kernel has taps.
void BlurRow(const uint8_t* in, int32_t length, const TTaps& taps, float* line, const float** lines, uint8_t* out)
{
    const int32_t m = taps.centre;
    if (length < taps.size) {
        for (int32_t p = 0; p < length; ++p) out[p] = ClippedLevel(in, 1, length, p, taps);
        return;
    }
    for (int32_t p = 0; p < m; ++p) {
        out[p] = ClippedLevel(in, 1, length, p, taps);
        out[length - 1 - p] = ClippedLevel(in, 1, length, length - 1 - p, taps);
    }
    // Out[m + i] is the position whose first tap meets In[i].
    LevelsAsFloats(in, length, line);
    for (int32_t j = 0; j < taps.size; ++j) lines[j] = line + j;
    BlurLines(lines, taps, length - 2 * m, out + m);
}

// The column pass over a band of rows of the work image (Height rows of Width levels, packed),
// each row into Out(y) and then handed to Done(y). Each column is convolved as a row is; the rows
// whose taps all fall inside the image read the work rows as floats, each converted once into a
// ring of as many lines as the kernel has taps.
template <class Done>
void BlurColumns(const uint8_t* work, int32_t width, int32_t height, int32_t first, int32_t end, const TTaps& taps,
                 uint8_t* out, Done&& done)
{
    const int32_t m = taps.centre;
    const auto lineCount = static_cast<size_t>(taps.size);
    std::vector<float> sums(static_cast<size_t>(width));
    // Only a work image taller than the kernel has such rows.
    std::vector<float> ring(height >= taps.size ? lineCount * static_cast<size_t>(width) : 0);
    std::vector<const float*> lines(height >= taps.size ? lineCount : 0);
    int32_t next = 0;  // the first work row not in the ring
    for (int32_t y = first; y < end; ++y) {
        if (y < m || y + m >= height) {
            const int32_t firstTap = std::max(0, m - y);
            const int32_t endTap = std::min(taps.size, height - y + m);
            const float weight = SumTaps(work + static_cast<int64_t>(y - m + firstTap) * width, width, taps, firstTap,
                                         endTap, width, sums.data());
            StoreLevels(sums.data(), width, weight, out);
        } else {
            for (next = std::max(next, y - m); next <= y + m; ++next) {
                LevelsAsFloats(work + static_cast<int64_t>(next) * width, width,
                               ring.data() + static_cast<size_t>(next) % lineCount * static_cast<size_t>(width));
            }
            for (int32_t j = 0; j < taps.size; ++j) {
                lines[static_cast<size_t>(j)] =
                    ring.data() + static_cast<size_t>(y - m + j) % lineCount * static_cast<size_t>(width);
            }
            BlurLines(lines.data(), taps, width, out);
        }
        done(y);
    }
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
    const auto source = static_cast<uint8_t>(Source);
    const auto blurred = static_cast<uint8_t>(Blurred);
    uint8_t result = 0;
    CombineRow(&source, &blurred, 1, UsableAmount(Amount), Threshold, &result);
    return result;
}

void UnsharpMask(const uint8_t* Source, int64_t SourceStep, int32_t Width, int32_t Height, double Radius,
                 double Amount, int32_t Threshold, uint8_t* Dest, int64_t DestStep)
{
    if (Width < 1 || Height < 1) return;
    const TTaps taps(UnsharpKernel(Radius));
    const double amount = UsableAmount(Amount);
    // The work image of the row pass, rows packed.
    std::vector<uint8_t> work(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    const int64_t tapBytes = int64_t{4} * taps.size * Width;
    ForEachRowBandShared(Height, tapBytes, [&](int32_t first, int32_t end) {
        std::vector<float> line(static_cast<size_t>(Width));
        std::vector<const float*> lines(static_cast<size_t>(taps.size));
        for (int32_t y = first; y < end; ++y) {
            BlurRow(Source + y * SourceStep, Width, taps, line.data(), lines.data(),
                    work.data() + static_cast<int64_t>(y) * Width);
        }
    });
    ForEachRowBandShared(Height, tapBytes, [&](int32_t first, int32_t end) {
        std::vector<uint8_t> blurred(static_cast<size_t>(Width));
        BlurColumns(work.data(), Width, Height, first, end, taps, blurred.data(), [&](int32_t y) {
            CombineRow(Source + y * SourceStep, blurred.data(), Width, amount, Threshold, Dest + y * DestStep);
        });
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
