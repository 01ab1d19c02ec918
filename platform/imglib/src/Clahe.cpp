// Contrast-limited adaptive histogram equalisation over regionsX x regionsY contextual regions
// (Zuiderveld's method): one clipped, redistributed cumulative histogram per region, and every
// pixel mapped by the bilinear blend of the four nearest regions' mappings.
//
// The numbers follow OpenCV's CLAHE (clip limit, redistribution of the clipped counts, mappings
// rounded to output levels, single-precision blending weights with the region centres at
// index / region size - 0.5), so that with one bin per level over the whole range the result can
// be checked against cv::createCLAHE; the bin count and the level range are ours to choose.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

constexpr int kClaheBadArgument = -1;

// Clips the counts of the bins at `limit` and spreads the clipped counts evenly over all bins: the
// remainder here, one count at a time over the whole range; the even share, which every bin
// gets, is returned for the caller to add as it sums the bins.
uint32_t ClipHistogram(uint32_t* counts, size_t bins, uint64_t limit)
{
    // No count exceeds the largest count, so a larger limit clips nothing.
    const auto cap = static_cast<uint32_t>(std::min<uint64_t>(limit, std::numeric_limits<uint32_t>::max()));
    uint64_t excess = 0;
    for (size_t b = 0; b < bins; ++b) {
        const uint32_t kept = std::min(counts[b], cap);
        excess += counts[b] - kept;
        counts[b] = kept;
    }
    uint64_t rest = excess % bins;
    const size_t stride = rest > 0 ? std::max<size_t>(1, bins / rest) : 1;
    for (size_t i = 0; rest > 0 && i < bins; i += stride, --rest) ++counts[i];
    return static_cast<uint32_t>(excess / bins);
}

// The calling thread's histogram counts, at least `bins` of them, all zero. Each thread keeps its
// counts for the next call: summing a region clears them again, which spares allocating and
// clearing a histogram per region. Kept by the module, by thread, rather than as per-thread
// objects: those would be destroyed by the parallel framework's threads as they end, in a module
// that may be unloaded by then.
uint32_t* ZeroedCounts(int bins)
{
    static std::mutex lock;
    static std::map<std::thread::id, std::vector<uint32_t>> byThread;
    const std::lock_guard guard(lock);
    std::vector<uint32_t>& counts = byThread[std::this_thread::get_id()];
    if (counts.size() < static_cast<size_t>(bins)) counts.resize(static_cast<size_t>(bins));
    return counts.data();
}

// The two regions whose centres enclose a position along one axis, and the weight of the second.
struct Neighbours {
    int first = 0;
    int second = 0;
    float weight = 0;
};

std::vector<Neighbours> NeighboursAlong(int length, int regionSize, int regions)
{
    std::vector<Neighbours> result(static_cast<size_t>(length));
    const float inverse = 1.0f / static_cast<float>(regionSize);
    for (int i = 0; i < length; ++i) {
        const float f = static_cast<float>(i) * inverse - 0.5f;
        const int below = static_cast<int>(std::floor(f));
        result[i].weight = f - static_cast<float>(below);
        result[i].first = std::max(below, 0);
        result[i].second = std::min(below + 1, regions - 1);
    }
    return result;
}

// The regions' mappings of src and the blend of every pixel into dst (which is src or does not
// overlap it); binOf(sample) is the sample's bin.
// The regions and then the rows of pixels are shared out among OpenCV's threads (each value is
// computed as on one thread).
template <class T, class BinOf>
void Equalise(const T* src, int srcStep, T* dst, int dstStep, int width, int height, int regionsX, int regionsY, int bins,
              double clip, int minimum, int maximum, BinOf binOf)
{
    const int regionWidth = width / regionsX;
    const int regionHeight = height / regionsY;
    const uint64_t regionPixels = static_cast<uint64_t>(regionWidth) * regionHeight;
    // One mapping (bin -> output level) per region, regions in row order; every entry is written
    // below, so the memory is not cleared first (the threads first touch their own regions).
    const std::unique_ptr<T[]> maps = std::make_unique_for_overwrite<T[]>(static_cast<size_t>(regionsX) * regionsY * bins);
    const uint64_t limit = clip > 0 ? std::max<uint64_t>(1, static_cast<uint64_t>(clip * regionPixels / bins)) : 0;
    const float scale = static_cast<float>(maximum - minimum) / static_cast<float>(regionPixels);
    // The lambda takes its numbers by value: the counts and mapping entries it stores could
    // otherwise alias them, and they would be loaded again for every sample.
    T* const mapData = maps.get();
    const float base = static_cast<float>(minimum);
    // Every region is a part of its own, so that the threads stay evenly busy on a loaded machine.
    cv::parallel_for_(cv::Range(0, regionsX * regionsY), [=](const cv::Range& regions) {
        uint32_t* const counts = ZeroedCounts(bins);
        for (int region = regions.start; region < regions.end; ++region) {
            const int ry = region / regionsX, rx = region % regionsX;
            const int left = rx * regionWidth, right = left + regionWidth;
            for (int y = ry * regionHeight; y < (ry + 1) * regionHeight; ++y) {
                const T* row = Row<T>(src, srcStep, y);
                for (int x = left; x < right; ++x) ++counts[binOf(row[x])];
            }
            const uint32_t share = limit > 0 ? ClipHistogram(counts, static_cast<size_t>(bins), limit) : 0;
            T* map = mapData + static_cast<size_t>(region) * bins;
            // The running sum never exceeds the region's pixels; as a signed number it
            // converts to float in one instruction.
            int64_t sum = 0;
            for (int b = 0; b < bins; ++b) {
                sum += static_cast<int64_t>(counts[b]) + share;
                counts[b] = 0;
                map[b] = cv::saturate_cast<T>(base + static_cast<float>(sum) * scale);
            }
        }
    });
    // Per column, where its two regions' mappings start and the weights of the first and second.
    const std::vector<Neighbours> columns = NeighboursAlong(width, regionWidth, regionsX);
    std::vector<size_t> leftStart(static_cast<size_t>(width)), rightStart(static_cast<size_t>(width));
    std::vector<float> leftWeight(static_cast<size_t>(width)), rightWeight(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        leftStart[x] = static_cast<size_t>(columns[x].first) * bins;
        rightStart[x] = static_cast<size_t>(columns[x].second) * bins;
        leftWeight[x] = 1.0f - columns[x].weight;
        rightWeight[x] = columns[x].weight;
    }
    const std::vector<Neighbours> rows = NeighboursAlong(height, regionHeight, regionsY);
    const size_t* const leftAt = leftStart.data();
    const size_t* const rightAt = rightStart.data();
    const float* const leftWeightAt = leftWeight.data();
    const float* const rightWeightAt = rightWeight.data();
    const Neighbours* const rowsAt = rows.data();
    cv::parallel_for_(cv::Range(0, height), [=](const cv::Range& pixelRows) {
        for (int y = pixelRows.start; y < pixelRows.end; ++y) {
            const Neighbours& r = rowsAt[y];
            const T* upper = mapData + static_cast<size_t>(r.first) * regionsX * bins;
            const T* lower = mapData + static_cast<size_t>(r.second) * regionsX * bins;
            const float wy = r.weight, wy1 = 1.0f - wy;
            const T* from = Row<T>(src, srcStep, y);
            T* to = Row<T>(dst, dstStep, y);
            for (int x = 0; x < width; ++x) {
                const size_t b = static_cast<size_t>(binOf(from[x]));
                const size_t left = leftAt[x] + b;
                const size_t right = rightAt[x] + b;
                const float wx1 = leftWeightAt[x], wx = rightWeightAt[x];
                const float value = (upper[left] * wx1 + upper[right] * wx) * wy1 + (lower[left] * wx1 + lower[right] * wx) * wy;
                to[x] = cv::saturate_cast<T>(value);
            }
        }
    });
}

// The bin of every sample value, (level - minimum) * bins / range rounded down; values outside
// the range count at its ends. Built without a division per level: the table runs on the caller's
// thread before the parallel passes.
template <class T>
std::vector<int32_t> BinsOfLevels(int minimum, int maximum, int bins)
{
    std::vector<int32_t> binOf(static_cast<size_t>(std::numeric_limits<T>::max()) + 1);
    const int64_t range = static_cast<int64_t>(maximum) - minimum + 1;
    const int64_t step = bins / range, carry = bins % range;
    int64_t bin = 0, rest = 0;
    for (int level = minimum; level <= maximum; ++level) {
        binOf[static_cast<size_t>(level)] = static_cast<int32_t>(bin);
        bin += step;
        rest += carry;
        if (rest >= range) {
            rest -= range;
            ++bin;
        }
    }
    std::fill(binOf.begin() + maximum + 1, binOf.end(), binOf[static_cast<size_t>(maximum)]);
    return binOf;
}

template <class T>
int Clahe(const T* src, int srcStep, T* dst, int dstStep, int width, int height, int minimum, int maximum, int regionsX,
          int regionsY, int bins, double clip)
{
    const int rowBytes = width * static_cast<int>(sizeof(T));
    if (src == nullptr || dst == nullptr || width < 1 || height < 1 || srcStep < rowBytes || dstStep < rowBytes)
        return kClaheBadArgument;
    if (regionsX < 1 || regionsY < 1 || width % regionsX != 0 || height % regionsY != 0) return kClaheBadArgument;
    if (minimum < 0 || maximum <= minimum || maximum > static_cast<int>(std::numeric_limits<T>::max())) return kClaheBadArgument;
    if (bins < 2 || bins > 65536 || !(clip >= 0)) return kClaheBadArgument;
    try {
        const int64_t range = static_cast<int64_t>(maximum) - minimum + 1;
        // One bin per level over the whole range: the sample is its bin (no table lookup).
        const bool direct = minimum == 0 && maximum == static_cast<int>(std::numeric_limits<T>::max()) && range == bins;
        if (direct) {
            Equalise(src, srcStep, dst, dstStep, width, height, regionsX, regionsY, bins, clip, minimum, maximum,
                     [](T v) { return static_cast<size_t>(v); });
        } else {
            const std::vector<int32_t> binOf = BinsOfLevels<T>(minimum, maximum, bins);
            const int32_t* const binAt = binOf.data();
            Equalise(src, srcStep, dst, dstStep, width, height, regionsX, regionsY, bins, clip, minimum, maximum,
                     [binAt](T v) { return static_cast<size_t>(binAt[v]); });
        }
        return 0;
    } catch (...) {
        return ippStsNoMemErr;
    }
}

}  // namespace

// Equalises src into dst, which is src itself (same step) or does not overlap it; 0 on success.
// width and height must be multiples of the region counts.
OB_IMGLIB_API int Clahe8u(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, int width, int height, int minimum,
                          int maximum, int regionsX, int regionsY, int bins, double clipLimit)
{
    return Clahe(src, srcStep, dst, dstStep, width, height, minimum, maximum, regionsX, regionsY, bins, clipLimit);
}

OB_IMGLIB_API int Clahe16u(const Ipp16u* src, int srcStep, Ipp16u* dst, int dstStep, int width, int height, int minimum,
                           int maximum, int regionsX, int regionsY, int bins, double clipLimit)
{
    return Clahe(src, srcStep, dst, dstStep, width, height, minimum, maximum, regionsX, regionsY, bins, clipLimit);
}

}  // namespace orbenta
