// Statistics entries: maxima, extremes, means and even-bin histograms.
#include <algorithm>
#include <vector>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

template <class T, int Cn>
IppStatus MinMax(const T* src, int step, IppiSize size, T* min, T* max)
{
    if (IppStatus s = CheckRaster(src, step, size, Cn * sizeof(T))) return s;
    if constexpr (Cn == 1) {
        // OpenCV's search runs on the processor's vectors.
        return Guard([&] {
            double low = 0, high = 0;
            cv::minMaxIdx(View<T, 1>(src, step, size), &low, &high);
            if (min != nullptr) *min = static_cast<T>(low);
            if (max != nullptr) *max = static_cast<T>(high);
            return ippStsNoErr;
        });
    }
    T lo[Cn], hi[Cn];
    for (int c = 0; c < Cn; ++c) lo[c] = hi[c] = src[c];
    for (int y = 0; y < size.height; ++y) {
        const T* row = Row<T>(src, step, y);
        for (int x = 0; x < size.width; ++x) {
            for (int c = 0; c < Cn; ++c) {
                lo[c] = std::min(lo[c], row[x * Cn + c]);
                hi[c] = std::max(hi[c], row[x * Cn + c]);
            }
        }
    }
    for (int c = 0; c < Cn; ++c) {
        if (min != nullptr) min[c] = lo[c];
        if (max != nullptr) max[c] = hi[c];
    }
    return ippStsNoErr;
}

template <class T, int Cn>
IppStatus Mean(const T* src, int step, IppiSize size, Ipp64f* mean)
{
    if (mean == nullptr) return ippStsNullPtrErr;
    if (IppStatus s = CheckRaster(src, step, size, Cn * sizeof(T))) return s;
    double sum[Cn] = {};
    for (int y = 0; y < size.height; ++y) {
        const T* row = Row<T>(src, step, y);
        for (int x = 0; x < size.width; ++x) {
            for (int c = 0; c < Cn; ++c) sum[c] += row[x * Cn + c];
        }
    }
    const double count = static_cast<double>(size.width) * size.height;
    for (int c = 0; c < Cn; ++c) mean[c] = sum[c] / count;
    return ippStsNoErr;
}

// The even levels: (upper - lower) split into levels - 1 bins whose widths differ by at most
// one, the wider bins first; bin k counts lower[k] <= v < lower[k + 1].
void EvenLevels(Ipp32s* levels, int count, Ipp32s lower, Ipp32s upper)
{
    const int bins = count - 1;
    const int64_t range = static_cast<int64_t>(upper) - lower;
    const int64_t width = range / bins;
    int64_t wider = range % bins;
    levels[0] = lower;
    for (int i = 1; i <= bins; ++i, --wider) {
        levels[i] = static_cast<Ipp32s>(levels[i - 1] + width + (wider > 0 ? 1 : 0));
    }
}

// Histogram of channel c of a Cn-channel raster.
template <class T, int Cn>
IppStatus Histogram(const T* src, int step, IppiSize size, int channel, Ipp32s* hist, Ipp32s* levels, int count,
                    Ipp32s lower, Ipp32s upper)
{
    if (hist == nullptr || levels == nullptr) return ippStsNullPtrErr;
    if (count < 2) return ippStsLUTNofLevelsErr;
    if (lower >= upper) return ippStsRangeErr;
    EvenLevels(levels, count, lower, upper);
    // Bin of every possible sample value, -1 outside [lower, upper).
    constexpr int values = 1 << (8 * sizeof(T));
    std::vector<int32_t> binOf(values, -1);
    for (int bin = 0; bin < count - 1; ++bin) {
        for (int64_t v = std::max<int64_t>(levels[bin], 0); v < std::min<int64_t>(levels[bin + 1], values); ++v) binOf[v] = bin;
    }
    std::fill(hist, hist + count - 1, 0);
    for (int y = 0; y < size.height; ++y) {
        const T* row = Row<T>(src, step, y);
        for (int x = 0; x < size.width; ++x) {
            const int bin = binOf[row[x * Cn + channel]];
            if (bin >= 0) ++hist[bin];
        }
    }
    return ippStsNoErr;
}

}  // namespace

OB_IMGLIB_API IppStatus ippiMax_8u_C1R(const Ipp8u* src, int step, IppiSize size, Ipp8u* max)
{
    if (max == nullptr) return ippStsNullPtrErr;
    return MinMax<Ipp8u, 1>(src, step, size, nullptr, max);
}
OB_IMGLIB_API IppStatus ippiMax_8u_C3R(const Ipp8u* src, int step, IppiSize size, Ipp8u max[3])
{
    if (max == nullptr) return ippStsNullPtrErr;
    return MinMax<Ipp8u, 3>(src, step, size, nullptr, max);
}
OB_IMGLIB_API IppStatus ippiMax_16u_C1R(const Ipp16u* src, int step, IppiSize size, Ipp16u* max)
{
    if (max == nullptr) return ippStsNullPtrErr;
    return MinMax<Ipp16u, 1>(src, step, size, nullptr, max);
}

OB_IMGLIB_API IppStatus ippiMinMax_8u_C1R(const Ipp8u* src, int step, IppiSize size, Ipp8u* min, Ipp8u* max)
{
    if (min == nullptr || max == nullptr) return ippStsNullPtrErr;
    return MinMax<Ipp8u, 1>(src, step, size, min, max);
}
OB_IMGLIB_API IppStatus ippiMinMax_8u_C3R(const Ipp8u* src, int step, IppiSize size, Ipp8u min[3], Ipp8u max[3])
{
    if (min == nullptr || max == nullptr) return ippStsNullPtrErr;
    return MinMax<Ipp8u, 3>(src, step, size, min, max);
}
OB_IMGLIB_API IppStatus ippiMinMax_16u_C1R(const Ipp16u* src, int step, IppiSize size, Ipp16u* min, Ipp16u* max)
{
    if (min == nullptr || max == nullptr) return ippStsNullPtrErr;
    return MinMax<Ipp16u, 1>(src, step, size, min, max);
}

OB_IMGLIB_API IppStatus ippiMean_8u_C1R(const Ipp8u* src, int step, IppiSize size, Ipp64f* mean) { return Mean<Ipp8u, 1>(src, step, size, mean); }
OB_IMGLIB_API IppStatus ippiMean_8u_C3R(const Ipp8u* src, int step, IppiSize size, Ipp64f mean[3]) { return Mean<Ipp8u, 3>(src, step, size, mean); }
OB_IMGLIB_API IppStatus ippiMean_16u_C1R(const Ipp16u* src, int step, IppiSize size, Ipp64f* mean) { return Mean<Ipp16u, 1>(src, step, size, mean); }

OB_IMGLIB_API IppStatus ippiHistogramEven_8u_C1R(const Ipp8u* src, int step, IppiSize size, Ipp32s* hist, Ipp32s* levels,
                                                 int count, Ipp32s lower, Ipp32s upper)
{
    if (IppStatus s = CheckRaster(src, step, size, 1)) return s;
    return Histogram<Ipp8u, 1>(src, step, size, 0, hist, levels, count, lower, upper);
}

OB_IMGLIB_API IppStatus ippiHistogramEven_16u_C1R(const Ipp16u* src, int step, IppiSize size, Ipp32s* hist, Ipp32s* levels,
                                                  int count, Ipp32s lower, Ipp32s upper)
{
    if (IppStatus s = CheckRaster(src, step, size, 2)) return s;
    return Histogram<Ipp16u, 1>(src, step, size, 0, hist, levels, count, lower, upper);
}

OB_IMGLIB_API IppStatus ippiHistogramEven_8u_C3R(const Ipp8u* src, int step, IppiSize size, Ipp32s* hist[3],
                                                 Ipp32s* levels[3], int count[3], Ipp32s lower[3], Ipp32s upper[3])
{
    if (hist == nullptr || levels == nullptr || count == nullptr || lower == nullptr || upper == nullptr) return ippStsNullPtrErr;
    if (IppStatus s = CheckRaster(src, step, size, 3)) return s;
    for (int c = 0; c < 3; ++c) {
        if (IppStatus s = Histogram<Ipp8u, 3>(src, step, size, c, hist[c], levels[c], count[c], lower[c], upper[c])) return s;
    }
    return ippStsNoErr;
}

}  // namespace orbenta
