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
#include <memory>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

constexpr int kClaheBadArgument = -1;

// Clips the histogram at `limit` and spreads the clipped counts evenly over all bins: the
// remainder here, one count at a time over the whole range; the even share, which every bin
// gets, is returned for the caller to add as it sums the bins.
uint32_t ClipHistogram(std::vector<uint32_t>& histogram, uint64_t limit)
{
    // No count exceeds the largest count, so a larger limit clips nothing.
    const auto cap = static_cast<uint32_t>(std::min<uint64_t>(limit, std::numeric_limits<uint32_t>::max()));
    uint64_t excess = 0;
    for (uint32_t& count : histogram) {
        const uint32_t kept = std::min(count, cap);
        excess += count - kept;
        count = kept;
    }
    const size_t bins = histogram.size();
    uint64_t rest = excess % bins;
    const size_t stride = rest > 0 ? std::max<size_t>(1, bins / rest) : 1;
    for (size_t i = 0; rest > 0 && i < bins; i += stride, --rest) ++histogram[i];
    return static_cast<uint32_t>(excess / bins);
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
    // A few regions per part, a few parts per thread: the parts keep the threads evenly busy on a
    // loaded machine, and each part's counts are allocated once for its regions.
    const int regionCount = regionsX * regionsY;
    const double parts = std::min(regionCount, 4 * std::max(1, cv::getNumThreads()));
    cv::parallel_for_(cv::Range(0, regionCount), [=](const cv::Range& regions) {
        // Zeroed here once: summing a region's counts clears them for the next region, which
        // spares a pass over the bins per region.
        std::vector<uint32_t> histogram(static_cast<size_t>(bins));
        uint32_t* const counts = histogram.data();
        for (int region = regions.start; region < regions.end; ++region) {
            const int ry = region / regionsX, rx = region % regionsX;
            const int left = rx * regionWidth, right = left + regionWidth;
            for (int y = ry * regionHeight; y < (ry + 1) * regionHeight; ++y) {
                const T* row = Row<T>(src, srcStep, y);
                for (int x = left; x < right; ++x) ++counts[binOf(row[x])];
            }
            const uint32_t share = limit > 0 ? ClipHistogram(histogram, limit) : 0;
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
    }, parts);
    // Per column, where its two regions' mappings start and the weight of the second.
    const std::vector<Neighbours> columns = NeighboursAlong(width, regionWidth, regionsX);
    std::vector<size_t> leftStart(static_cast<size_t>(width)), rightStart(static_cast<size_t>(width));
    std::vector<float> columnWeight(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        leftStart[x] = static_cast<size_t>(columns[x].first) * bins;
        rightStart[x] = static_cast<size_t>(columns[x].second) * bins;
        columnWeight[x] = columns[x].weight;
    }
    const std::vector<Neighbours> rows = NeighboursAlong(height, regionHeight, regionsY);
    const size_t* const leftAt = leftStart.data();
    const size_t* const rightAt = rightStart.data();
    const float* const weightAt = columnWeight.data();
    const Neighbours* const rowsAt = rows.data();
    cv::parallel_for_(cv::Range(0, height), [=](const cv::Range& pixelRows) {
        for (int y = pixelRows.start; y < pixelRows.end; ++y) {
            const Neighbours& r = rowsAt[y];
            const T* upper = mapData + static_cast<size_t>(r.first) * regionsX * bins;
            const T* lower = mapData + static_cast<size_t>(r.second) * regionsX * bins;
            const float wy = r.weight;
            const T* from = Row<T>(src, srcStep, y);
            T* to = Row<T>(dst, dstStep, y);
            for (int x = 0; x < width; ++x) {
                const size_t b = static_cast<size_t>(binOf(from[x]));
                const size_t left = leftAt[x] + b;
                const size_t right = rightAt[x] + b;
                const float wx = weightAt[x];
                const float value = (upper[left] * (1.0f - wx) + upper[right] * wx) * (1.0f - wy) +
                                    (lower[left] * (1.0f - wx) + lower[right] * wx) * wy;
                to[x] = cv::saturate_cast<T>(value);
            }
        }
    });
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
        // The bin of every sample value; values outside the range count at its ends.
        std::vector<int32_t> binOf(static_cast<size_t>(std::numeric_limits<T>::max()) + 1);
        const int64_t range = static_cast<int64_t>(maximum) - minimum + 1;
        for (size_t v = 0; v < binOf.size(); ++v) {
            const int64_t clamped = std::clamp<int64_t>(static_cast<int64_t>(v), minimum, maximum);
            binOf[v] = static_cast<int32_t>((clamped - minimum) * bins / range);
        }
        // One bin per level over the whole range: the sample is its bin (no table lookup).
        const bool direct = minimum == 0 && maximum == static_cast<int>(std::numeric_limits<T>::max()) && range == bins;
        if (direct) {
            Equalise(src, srcStep, dst, dstStep, width, height, regionsX, regionsY, bins, clip, minimum, maximum,
                     [](T v) { return static_cast<size_t>(v); });
        } else {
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
