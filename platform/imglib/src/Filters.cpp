// Neighbourhood filters. Like the primitives they stand for, they read the source around the
// region (the caller provides the border pixels) and write only the region: for a mask of
// width w with anchor a, destination x is computed from source x - a .. x - a + w - 1, and
// general kernels are applied as a convolution (coefficients in inverse order).
#if defined(__x86_64__)
#include <immintrin.h>
#define OB_FMA_FILTERS 1
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

struct Neighbourhood {
    cv::Mat area;     // source region plus the border the mask reads
    cv::Rect inside;  // the destination region within `area`
};

// The source pixels a mask of `mask` with `anchor` reads for a destination of `size`.
template <class T, int Cn>
IppStatus Around(const T* src, int srcStep, IppiSize size, IppiSize mask, IppiPoint anchor, Neighbourhood& out)
{
    if (src == nullptr) return ippStsNullPtrErr;
    if (size.width <= 0 || size.height <= 0) return ippStsSizeErr;
    if (mask.width <= 0 || mask.height <= 0) return ippStsMaskSizeErr;
    if (anchor.x < 0 || anchor.y < 0 || anchor.x >= mask.width || anchor.y >= mask.height) return ippStsAnchorErr;
    const IppiSize areaSize{size.width + mask.width - 1, size.height + mask.height - 1};
    if (srcStep <= 0 || static_cast<int64_t>(srcStep) < static_cast<int64_t>(areaSize.width) * Cn * int64_t(sizeof(T))) {
        return ippStsStepErr;
    }
    const auto* origin = reinterpret_cast<const uint8_t*>(src) - static_cast<ptrdiff_t>(anchor.y) * srcStep -
                         static_cast<ptrdiff_t>(anchor.x) * Cn * static_cast<ptrdiff_t>(sizeof(T));
    out.area = View<T, Cn>(reinterpret_cast<const T*>(origin), srcStep, areaSize);
    out.inside = cv::Rect(anchor.x, anchor.y, size.width, size.height);
    return ippStsNoErr;
}

// Whether every pixel of the area outside its inside repeats the nearest pixel of the inside (one
// channel).
template <class T>
bool BorderRepeatsEdges(const Neighbourhood& n)
{
    const cv::Rect& in = n.inside;
    const int left = in.x, right = in.x + in.width - 1;
    for (int y = 0; y < n.area.rows; ++y) {
        const T* row = n.area.ptr<T>(y);
        const T* edge = n.area.ptr<T>(std::clamp(y, in.y, in.y + in.height - 1));
        const bool borderRow = y < in.y || y > in.y + in.height - 1;
        for (int x = 0; x < n.area.cols; ++x) {
            if (!borderRow && x == left) x = right + 1;
            if (x < n.area.cols && row[x] != edge[std::clamp(x, left, right)]) return false;
        }
    }
    return true;
}

// Whether two matrices share a byte of memory.
bool Overlaps(const cv::Mat& a, const cv::Mat& b)
{
    const uint8_t* aEnd = a.ptr<uint8_t>(a.rows - 1) + a.cols * a.elemSize();
    const uint8_t* bEnd = b.ptr<uint8_t>(b.rows - 1) + b.cols * b.elemSize();
    return a.data < bEnd && b.data < aEnd;
}

// Writes the inside of `computed` (same size as the area) to the destination.
template <class T, int Cn>
void Store(const cv::Mat& computed, const cv::Rect& inside, T* dst, int dstStep)
{
    cv::Mat target = View<T, Cn>(dst, dstStep, IppiSize{inside.width, inside.height});
    computed(inside).copyTo(target);
}

// A convolution kernel as OpenCV's correlation kernel: rotated by half a turn.
cv::Mat Rotated(const cv::Mat& kernel)
{
    cv::Mat flipped;
    cv::flip(kernel, flipped, -1);
    return flipped;
}

template <class T, int Cn>
IppStatus FloatFilter(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, const Ipp32f* kernel, IppiSize kernelSize,
                      IppiPoint anchor)
{
    if (kernel == nullptr || dst == nullptr) return ippStsNullPtrErr;
    Neighbourhood n;
    if (IppStatus s = Around<T, Cn>(src, srcStep, size, kernelSize, anchor, n)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(T))) return s;
    return Guard([&] {
        const cv::Mat k(kernelSize.height, kernelSize.width, CV_32F, const_cast<Ipp32f*>(kernel));
        cv::Mat out;
        cv::filter2D(n.area, out, -1, Rotated(k), cv::Point(anchor.x, anchor.y), 0, cv::BORDER_REPLICATE);
        Store<T, Cn>(out, n.inside, dst, dstStep);
        return ippStsNoErr;
    });
}

// Integer kernel, exact sums, divided by `divisor` with rounding to nearest and saturated.
template <class T, int Cn>
IppStatus IntegerFilter(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, const Ipp32s* kernel,
                        IppiSize kernelSize, IppiPoint anchor, int divisor)
{
    if (kernel == nullptr || dst == nullptr) return ippStsNullPtrErr;
    if (divisor == 0) return ippStsDivisorErr;
    Neighbourhood n;
    if (IppStatus s = Around<T, Cn>(src, srcStep, size, kernelSize, anchor, n)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(T))) return s;
    const int kw = kernelSize.width, kh = kernelSize.height;
    std::vector<T> result(static_cast<size_t>(size.width) * Cn);
    // Rows are computed into a scratch row first: the destination may overlap the source.
    std::vector<std::vector<T>> rows(static_cast<size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            for (int c = 0; c < Cn; ++c) {
                int64_t sum = 0;
                for (int j = 0; j < kh; ++j) {
                    const T* row = n.area.ptr<T>(y + j);
                    for (int i = 0; i < kw; ++i) {
                        // inverse order: the last coefficient meets the first pixel
                        sum += static_cast<int64_t>(kernel[(kh - 1 - j) * kw + (kw - 1 - i)]) * row[(x + i) * Cn + c];
                    }
                }
                const double v = std::nearbyint(static_cast<double>(sum) / divisor);
                result[static_cast<size_t>(x) * Cn + c] = cv::saturate_cast<T>(v);
            }
        }
        rows[y] = result;
    }
    for (int y = 0; y < size.height; ++y) std::copy(rows[y].begin(), rows[y].end(), Row<T>(dst, dstStep, y));
    return ippStsNoErr;
}

template <class T, int Cn>
IppStatus Box(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, IppiSize mask, IppiPoint anchor)
{
    if (dst == nullptr) return ippStsNullPtrErr;
    Neighbourhood n;
    if (IppStatus s = Around<T, Cn>(src, srcStep, size, mask, anchor, n)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(T))) return s;
    return Guard([&] {
        cv::Mat out;
        cv::boxFilter(n.area, out, -1, cv::Size(mask.width, mask.height), cv::Point(anchor.x, anchor.y), true,
                      cv::BORDER_REPLICATE);
        Store<T, Cn>(out, n.inside, dst, dstStep);
        return ippStsNoErr;
    });
}

// In place: the border around the region is read from the same image, so the area is copied first.
template <class T, int Cn>
IppStatus BoxInPlace(T* srcDst, int step, IppiSize size, IppiSize mask, IppiPoint anchor)
{
    Neighbourhood n;
    if (IppStatus s = Around<T, Cn>(srcDst, step, size, mask, anchor, n)) return s;
    return Guard([&] {
        const cv::Mat copy = n.area.clone();
        const auto* start = copy.ptr<T>(anchor.y) + static_cast<size_t>(anchor.x) * Cn;
        return Box<T, Cn>(start, static_cast<int>(copy.step), srcDst, step, size, mask, anchor);
    });
}

// Running histogram of the values under a sliding mask (Huang's method) with a second, coarse
// tier of 256-level blocks, so that finding the median skips empty stretches of a 16-bit range.
// The median is tracked from one position to the next: only the bins between the old and the
// new median are visited.
class RunningMedian {
public:
    explicit RunningMedian(int levels) : fine_(static_cast<size_t>(levels)), coarse_((static_cast<size_t>(levels) + 255) / 256) {}

    void Add(int v)
    {
        ++fine_[v];
        ++coarse_[v >> 8];
        if (v < median_) ++below_;
    }
    void Remove(int v)
    {
        --fine_[v];
        --coarse_[v >> 8];
        if (v < median_) --below_;
    }
    // Starts the tracking over (after the histogram was filled anew).
    void Restart()
    {
        median_ = 0;
        below_ = 0;
    }
    // The value at 0-based rank `rank` of the sorted values held.
    int Median(int rank)
    {
        while (below_ > rank) {
            median_ = PreviousFilled(median_ - 1);
            below_ -= fine_[median_];
        }
        while (below_ + fine_[median_] <= rank) {
            below_ += fine_[median_];
            median_ = NextFilled(median_ + 1);
        }
        return median_;
    }

private:
    // The largest filled level <= v (one exists: the caller counts values below).
    int PreviousFilled(int v) const
    {
        while (v >= 0 && fine_[v] == 0) {
            if ((v & 255) == 255 && coarse_[v >> 8] == 0) v -= 256;
            else --v;
        }
        return v;
    }
    // The smallest filled level >= v.
    int NextFilled(int v) const
    {
        const int last = static_cast<int>(fine_.size()) - 1;
        while (v < last && fine_[v] == 0) {
            if ((v & 255) == 0 && coarse_[v >> 8] == 0) v += 256;
            else ++v;
        }
        return std::min(v, last);
    }

    std::vector<int32_t> fine_;
    std::vector<int32_t> coarse_;
    int median_ = 0;
    int below_ = 0;  // values held that are < median_
};

// Median of any mask and anchor: per output row, the histogram of the first window, then one
// column out and one column in per step. The value at rank count / 2 is taken (the upper of the
// two middle values for an even count).
template <class T>
void SlidingMedian(const cv::Mat& area, IppiSize size, IppiSize mask, cv::Mat& out)
{
    RunningMedian histogram(1 << (8 * sizeof(T)));
    const int rank = mask.width * mask.height / 2;
    out.create(size.height, size.width, area.type());
    for (int y = 0; y < size.height; ++y) {
        for (int j = 0; j < mask.height; ++j) {
            const T* row = area.ptr<T>(y + j);
            for (int i = 0; i < mask.width; ++i) histogram.Add(row[i]);
        }
        histogram.Restart();
        T* result = out.ptr<T>(y);
        result[0] = static_cast<T>(histogram.Median(rank));
        for (int x = 1; x < size.width; ++x) {
            for (int j = 0; j < mask.height; ++j) {
                const T* row = area.ptr<T>(y + j);
                histogram.Remove(row[x - 1]);
                histogram.Add(row[x + mask.width - 1]);
            }
            result[x] = static_cast<T>(histogram.Median(rank));
        }
        // Empty the histogram for the next row.
        for (int j = 0; j < mask.height; ++j) {
            const T* row = area.ptr<T>(y + j);
            for (int i = 0; i < mask.width; ++i) histogram.Remove(row[size.width - 1 + i]);
        }
    }
}

// --- 3 x 3 and 5 x 5 medians a vector at a time -------------------------------------------------
// Each window's median comes out of a fixed network of compare-exchanges, run on a vector of
// neighbouring windows at once: the classic 19 exchanges for nine samples, a published one of 113 for
// 25. With AVX-512 the 25 vectors of a 5 x 5 window stay in registers, which OpenCV's median (on
// 16 lanes with the window on the stack) does not manage; the values are the same.

#ifdef OB_FMA_FILTERS
constexpr int kNineSamples[][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2}, {4, 5}, {7, 8}, {0, 3},
                                   {5, 8}, {4, 7}, {3, 6}, {1, 4}, {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
constexpr int kTwentyFiveSamples[][2] = {
    {1, 2},   {0, 1},   {1, 2},   {4, 5},   {3, 4},   {4, 5},   {0, 3},   {2, 5},   {2, 3},   {1, 4},   {1, 2},   {3, 4},
    {7, 8},   {6, 7},   {7, 8},   {10, 11}, {9, 10},  {10, 11}, {6, 9},   {8, 11},  {8, 9},   {7, 10},  {7, 8},   {9, 10},
    {0, 6},   {4, 10},  {4, 6},   {2, 8},   {2, 4},   {6, 8},   {1, 7},   {5, 11},  {5, 7},   {3, 9},   {3, 5},   {7, 9},
    {1, 2},   {3, 4},   {5, 6},   {7, 8},   {9, 10},  {13, 14}, {12, 13}, {13, 14}, {16, 17}, {15, 16}, {16, 17}, {12, 15},
    {14, 17}, {14, 15}, {13, 16}, {13, 14}, {15, 16}, {19, 20}, {18, 19}, {19, 20}, {21, 22}, {23, 24}, {21, 23}, {22, 24},
    {22, 23}, {18, 21}, {20, 23}, {20, 21}, {19, 22}, {22, 24}, {19, 20}, {21, 22}, {23, 24}, {12, 18}, {16, 22}, {16, 18},
    {14, 20}, {20, 24}, {14, 16}, {18, 20}, {22, 24}, {13, 19}, {17, 23}, {17, 19}, {15, 21}, {15, 17}, {19, 21}, {13, 14},
    {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24}, {0, 12},  {8, 20},  {8, 12},  {4, 16},  {16, 24}, {12, 16}, {2, 14},
    {10, 22}, {10, 14}, {6, 18},  {6, 10},  {10, 12}, {1, 13},  {9, 21},  {9, 13},  {5, 17},  {13, 17}, {3, 15},  {11, 23},
    {11, 15}, {7, 19},  {7, 11},  {11, 13}, {11, 12}};

// The smaller of a and b into a, the larger into b, lane by lane.
template <class V>
[[gnu::always_inline]] inline void Exchange(V& a, V& b)
{
    const V low = a < b ? a : b;
    b = a < b ? b : a;
    a = low;
}

template <class V, const auto& Network, size_t... K>
[[gnu::always_inline]] inline void Exchanges(V* p, std::index_sequence<K...>)
{
    (Exchange(p[Network[K][0]], p[Network[K][1]]), ...);
}

// The window's samples at `at` as whole vectors, each loaded at once: filled piece by piece in a
// loop, the window lay on the stack and every vector was read back from two halves just stored.
template <class T, class V, int Side, size_t... K>
[[gnu::always_inline]] inline void LoadWindow(V* p, const T* const* rows, int at, std::index_sequence<K...>)
{
    ((std::memcpy(&p[K], rows[K / Side] + at + static_cast<int>(K % Side), sizeof(V))), ...);
}

// Medians of `target`'s rows [first, last) from the windows of `area` (the target plus the border
// the mask reads). The last vector of a row overlaps the one before it where the width is not a
// whole number of vectors; the target is at least one vector wide.
template <class T, class V, int Side>
[[gnu::always_inline]] inline void NetworkMedianRows(const cv::Mat& area, cv::Mat& target, int first, int last)
{
    constexpr int kLanes = sizeof(V) / sizeof(T);
    constexpr int kCount = Side * Side;
    const int width = target.cols;
    for (int y = first; y < last; ++y) {
        const T* rows[Side];
        for (int j = 0; j < Side; ++j) rows[j] = area.ptr<T>(y + j);
        T* out = target.ptr<T>(y);
        for (int x = 0; x < width; x += kLanes) {
            const int at = std::min(x, width - kLanes);
            V p[kCount];
            LoadWindow<T, V, Side>(p, rows, at, std::make_index_sequence<kCount>());
            if constexpr (Side == 3) Exchanges<V, kNineSamples>(p, std::make_index_sequence<std::size(kNineSamples)>());
            else Exchanges<V, kTwentyFiveSamples>(p, std::make_index_sequence<std::size(kTwentyFiveSamples)>());
            std::memcpy(out + at, &p[kCount / 2], sizeof(V));
        }
    }
}

template <class T, int Side>
__attribute__((target("avx512f,avx512bw"))) void NetworkMedianRows512(const cv::Mat& area, cv::Mat& target, int first,
                                                                      int last)
{
    using V [[gnu::vector_size(64)]] = T;
    NetworkMedianRows<T, V, Side>(area, target, first, last);
}

template <class T, int Side>
__attribute__((target("avx2"))) void NetworkMedianRows256(const cv::Mat& area, cv::Mat& target, int first, int last)
{
    using V [[gnu::vector_size(32)]] = T;
    NetworkMedianRows<T, V, Side>(area, target, first, last);
}

// The median of a centred 3 x 3 or 5 x 5 mask into `target` on a vector network where the
// processor has one and the target is a vector wide; false where not done.
template <class T>
bool NetworkMedian(const cv::Mat& area, cv::Mat& target, int side)
{
    static const bool have512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    static const bool have256 = __builtin_cpu_supports("avx2");
    if (side != 3 && side != 5) return false;
    using Rows = void (*)(const cv::Mat&, cv::Mat&, int, int);
    Rows rows = nullptr;
    if (have512 && target.cols * static_cast<int>(sizeof(T)) >= 64)
        rows = side == 3 ? NetworkMedianRows512<T, 3> : NetworkMedianRows512<T, 5>;
    else if (have256 && target.cols * static_cast<int>(sizeof(T)) >= 32)
        rows = side == 3 ? NetworkMedianRows256<T, 3> : NetworkMedianRows256<T, 5>;
    if (rows == nullptr) return false;
    cv::parallel_for_(cv::Range(0, target.rows), [&](const cv::Range& range) { rows(area, target, range.start, range.end); });
    return true;
}
#else
template <class T>
bool NetworkMedian(const cv::Mat&, cv::Mat&, int)
{
    return false;
}
#endif

template <class T>
IppStatus Median(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, IppiSize mask, IppiPoint anchor)
{
    if (dst == nullptr) return ippStsNullPtrErr;
    Neighbourhood n;
    if (IppStatus s = Around<T, 1>(src, srcStep, size, mask, anchor, n)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, sizeof(T))) return s;
    return Guard([&] {
        // OpenCV's median serves centred odd square masks: of any size for 8-bit samples, up to
        // 5 x 5 for 16-bit ones.
        const bool centred = mask.width == mask.height && mask.width % 2 == 1 && anchor.x == mask.width / 2 &&
                             anchor.y == mask.height / 2;
        if (centred && (sizeof(T) == 1 || mask.width <= 5)) {
            // OpenCV repeats the edge pixels of the matrix it filters: where the border around the
            // region does the same (a bordered copy's does), the region is filtered straight into
            // the destination.
            cv::Mat target = View<T, 1>(dst, dstStep, size);
            if (!Overlaps(n.area, target) && NetworkMedian<T>(n.area, target, mask.width)) return ippStsNoErr;
            if (BorderRepeatsEdges<T>(n) && !Overlaps(n.area, target)) {
                cv::medianBlur(n.area(n.inside), target, mask.width);
                return ippStsNoErr;
            }
            cv::Mat out;
            cv::medianBlur(n.area, out, mask.width);
            Store<T, 1>(out, n.inside, dst, dstStep);
        } else {
            cv::Mat out;
            SlidingMedian<T>(n.area, size, mask, out);
            out.copyTo(View<T, 1>(dst, dstStep, size));
        }
        return ippStsNoErr;
    });
}

// Vector median of colour pixels: the neighbour with the least sum of L1 distances to the others
// (the first such in row order). The neighbourhood is gathered into one small array per channel
// so that the distance sums run over contiguous samples.
template <int Side>
void MedianColorRows(const cv::Mat& area, cv::Mat& out)
{
    constexpr int kCount = Side * Side;
    alignas(32) int16_t channels[3][kCount];
    for (int y = 0; y < out.rows; ++y) {
        Ipp8u* result = out.ptr<Ipp8u>(y);
        for (int x = 0; x < out.cols; ++x) {
            for (int j = 0, k = 0; j < Side; ++j) {
                const Ipp8u* row = area.ptr<Ipp8u>(y + j) + 3 * x;
                for (int i = 0; i < Side; ++i, ++k) {
                    channels[0][k] = row[3 * i];
                    channels[1][k] = row[3 * i + 1];
                    channels[2][k] = row[3 * i + 2];
                }
            }
            int best = 0;
            int bestSum = std::numeric_limits<int>::max();
            for (int a = 0; a < kCount; ++a) {
                int sum = 0;
                for (int c = 0; c < 3; ++c) {
                    const int16_t va = channels[c][a];
                    for (int b = 0; b < kCount; ++b) sum += std::abs(va - channels[c][b]);
                }
                if (sum < bestSum) {
                    bestSum = sum;
                    best = a;
                }
            }
            for (int c = 0; c < 3; ++c) result[3 * x + c] = static_cast<Ipp8u>(channels[c][best]);
        }
    }
}

IppStatus MedianColor(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size, IppiMaskSize maskCode)
{
    int side = 0;
    if (maskCode == ippMskSize3x3) side = 3;
    else if (maskCode == ippMskSize5x5) side = 5;
    else return ippStsMaskSizeErr;
    if (dst == nullptr) return ippStsNullPtrErr;
    Neighbourhood n;
    if (IppStatus s = Around<Ipp8u, 3>(src, srcStep, size, IppiSize{side, side}, IppiPoint{side / 2, side / 2}, n)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, 3)) return s;
    return Guard([&] {
        cv::Mat out(size.height, size.width, CV_8UC3);
        if (side == 3) MedianColorRows<3>(n.area, out);
        else MedianColorRows<5>(n.area, out);
        out.copyTo(View<Ipp8u, 3>(dst, dstStep, size));
        return ippStsNoErr;
    });
}

// --- one-dimensional kernels on 8 and 16-bit samples ----------------------------------------------
// OpenCV's filter2D, on processors with AVX2 and FMA, sums each output sample as
// s = fma(k[j], x[j], s) over the kernel's taps in order (the kernel turned by half a turn,
// starting from s = 0) and rounds s to the nearest integer, halves to even (0 for NaN and for
// sums at or above 2^31, as its conversion gives), saturated. The same sums over whole rows at a
// time run here eight samples a vector: the same numbers, several times faster (kernels that mirror
// about their centre, the smoothing ones, take half the multiplications and may differ in the
// float's last bits). Other processors keep filter2D.

#ifdef OB_FMA_FILTERS
bool HaveFma()
{
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}

template <class T>
__attribute__((target("avx2,fma"))) T RoundedSample(float s)
{
    if (!(s >= 0) || s >= 2147483648.0f) return 0;  // NaN and negatives too: nothing above 0
    const long r = std::lrintf(s);
    return static_cast<T>(std::min<long>(r, std::numeric_limits<T>::max()));
}

template <class T>
__attribute__((target("avx2,fma"))) __m256 LoadSamples(const T* p)
{
    if constexpr (sizeof(T) == 1) return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    else return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

template <class T>
__attribute__((target("avx2,fma"))) void StoreSamples(__m256 s, T* p)
{
    const __m256 top = _mm256_set1_ps(static_cast<float>(std::numeric_limits<T>::max()));
    const __m256 tooLarge = _mm256_cmp_ps(s, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ);
    __m256 clamped = _mm256_min_ps(_mm256_max_ps(s, _mm256_setzero_ps()), top);  // NaN becomes 0
    clamped = _mm256_andnot_ps(tooLarge, clamped);
    const __m256i whole = _mm256_cvtps_epi32(clamped);  // to nearest, halves to even
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    if constexpr (sizeof(T) == 1) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), words);
}

// dst[i] = sum over j of k[j] x taps[j][i] for count samples, taps[j] the j-th input row (or the
// row shifted by j pixels).
template <class T>
__attribute__((target("avx2,fma"))) void SumTaps(const T* const* taps, const float* k, int length, T* dst, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 s = _mm256_setzero_ps();
        for (int j = 0; j < length; ++j) s = _mm256_fmadd_ps(_mm256_set1_ps(k[j]), LoadSamples(taps[j] + i), s);
        StoreSamples(s, dst + i);
    }
    for (; i < count; ++i) {
        float s = 0;
        for (int j = 0; j < length; ++j) s = std::fma(k[j], static_cast<float>(taps[j][i]), s);
        dst[i] = RoundedSample<T>(s);
    }
}

template <class T>
__attribute__((target("avx2,fma"))) __m256i WidenSamples(const T* p)
{
    if constexpr (sizeof(T) == 1) return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// SumTaps for a kernel of odd length whose taps mirror about the centre (a Gaussian): the two
// samples that share a tap are added as integers (exactly) and multiplied once, which halves the
// multiplications; the sums differ from the tap-by-tap ones only in the last bits of the float.
template <class T>
__attribute__((target("avx2,fma"))) void SumMirroredTaps(const T* const* taps, const float* k, int length, T* dst,
                                                         int count)
{
    const int centre = length / 2;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 s = _mm256_mul_ps(_mm256_set1_ps(k[centre]), LoadSamples(taps[centre] + i));
        for (int j = 0; j < centre; ++j) {
            const __m256i pair = _mm256_add_epi32(WidenSamples(taps[j] + i), WidenSamples(taps[length - 1 - j] + i));
            s = _mm256_fmadd_ps(_mm256_set1_ps(k[j]), _mm256_cvtepi32_ps(pair), s);
        }
        StoreSamples(s, dst + i);
    }
    for (; i < count; ++i) {
        float s = k[centre] * static_cast<float>(taps[centre][i]);
        for (int j = 0; j < centre; ++j) {
            s = std::fma(k[j], static_cast<float>(int32_t{taps[j][i]} + int32_t{taps[length - 1 - j][i]}), s);
        }
        dst[i] = RoundedSample<T>(s);
    }
}

bool IsMirrored(const std::vector<float>& k)
{
    return k.size() % 2 == 1 && std::equal(k.begin(), k.begin() + static_cast<ptrdiff_t>(k.size() / 2), k.rbegin());
}

template <class T, int Cn, bool Vertical>
void FmaFilter1D(const Neighbourhood& n, IppiSize size, const Ipp32f* kernel, int length, T* dst, int dstStep)
{
    // The kernel as filter2D takes it: turned by half a turn.
    std::vector<float> k(kernel, kernel + length);
    std::reverse(k.begin(), k.end());
    const bool mirrored = IsMirrored(k);
    std::vector<const T*> taps(static_cast<size_t>(length));
    for (int y = 0; y < size.height; ++y) {
        for (int j = 0; j < length; ++j) {
            taps[static_cast<size_t>(j)] = Vertical ? n.area.ptr<T>(y + j) : n.area.ptr<T>(y) + static_cast<size_t>(j) * Cn;
        }
        if (mirrored) SumMirroredTaps<T>(taps.data(), k.data(), length, Row<T>(dst, dstStep, y), size.width * Cn);
        else SumTaps<T>(taps.data(), k.data(), length, Row<T>(dst, dstStep, y), size.width * Cn);
    }
}

#endif

// One-dimensional kernel along columns (Vertical) or rows.
template <class T, int Cn, bool Vertical>
IppStatus Filter1D(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, const Ipp32f* kernel, int length, int anchor)
{
    if (kernel == nullptr) return ippStsNullPtrErr;
    if (length <= 0) return ippStsMaskSizeErr;
    const IppiSize mask = Vertical ? IppiSize{1, length} : IppiSize{length, 1};
    const IppiPoint at = Vertical ? IppiPoint{0, anchor} : IppiPoint{anchor, 0};
#ifdef OB_FMA_FILTERS
    if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        if (HaveFma() && dst != nullptr) {
            Neighbourhood n;
            if (IppStatus s = Around<T, Cn>(src, srcStep, size, mask, at, n)) return s;
            if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(T))) return s;
            // The rows are written as they are summed: the destination must not overlap the source.
            const auto* first = reinterpret_cast<const uint8_t*>(n.area.data);
            const auto* last = first + static_cast<size_t>(n.area.rows - 1) * n.area.step + n.area.cols * Cn * sizeof(T);
            const auto* to = reinterpret_cast<const uint8_t*>(dst);
            const auto* toLast = to + static_cast<ptrdiff_t>(size.height - 1) * dstStep + size.width * Cn * sizeof(T);
            if (toLast <= first || to >= last) {
                return Guard([&] {
                    FmaFilter1D<T, Cn, Vertical>(n, size, kernel, length, dst, dstStep);
                    return ippStsNoErr;
                });
            }
        }
    }
#endif
    return FloatFilter<T, Cn>(src, srcStep, dst, dstStep, size, kernel, mask, at);
}

// Local Wiener filter (adaptive noise removal): mean m and variance v over the mask,
// dst = m + max(v - noise, 0) / max(v, noise) * (src - m). A noise of 0 is estimated as the
// mean of the local variances; otherwise it is the noise power as a fraction of the squared
// sample range (255 for 8-bit, 1 for float samples).
//
// The statistics are taken in double precision over strips of rows, so that the temporaries stay
// small; an estimated noise needs a first pass over all strips.
template <class T, int Cn>
class TWienerStrips {
public:
    TWienerStrips(const Neighbourhood& n, IppiSize size, IppiSize mask) : n_(n), size_(size), mask_(mask) {}

    // The mean local variance of every channel.
    cv::Scalar AverageVariance()
    {
        cv::Scalar sum;
        for (int y0 = 0; y0 < size_.height; y0 += kStripRows) sum += cv::sum(Statistics(y0));
        return sum / (static_cast<double>(size_.width) * size_.height);
    }

    void Apply(T* dst, int dstStep, const double noise[Cn])
    {
        for (int y0 = 0; y0 < size_.height; y0 += kStripRows) {
            const cv::Mat variance = Statistics(y0);
            const cv::Mat mean = mean_(Inside(y0)), source = area_(Inside(y0));
            for (int y = 0; y < variance.rows; ++y) {
                const double* pm = mean.ptr<double>(y);
                const double* pv = variance.ptr<double>(y);
                const double* px = source.ptr<double>(y);
                T* po = Row<T>(dst, dstStep, y0 + y);
                for (int i = 0; i < size_.width * Cn; ++i) {
                    const double nu = noise[i % Cn];
                    const double v = std::max(pv[i], 0.0);
                    const double denominator = std::max(v, nu);
                    const double value = denominator > 0 ? pm[i] + std::max(v - nu, 0.0) / denominator * (px[i] - pm[i]) : px[i];
                    if constexpr (std::is_floating_point_v<T>) po[i] = static_cast<T>(value);
                    else po[i] = cv::saturate_cast<T>(std::nearbyint(value));
                }
            }
        }
    }

private:
    static constexpr int kStripRows = 64;

    // The strip's destination rows within the strip's area.
    cv::Rect Inside(int y0) const
    {
        return cv::Rect(n_.inside.x, n_.inside.y, size_.width, std::min(kStripRows, size_.height - y0));
    }

    // Means and variances of the strip of destination rows from y0; the variance is returned,
    // the means and the strip's samples stay in mean_ and area_.
    cv::Mat Statistics(int y0)
    {
        const int rows = std::min(kStripRows, size_.height - y0);
        n_.area.rowRange(y0, y0 + rows + mask_.height - 1).convertTo(area_, CV_64F);
        const cv::Size k(mask_.width, mask_.height);
        const cv::Point a(n_.inside.x, n_.inside.y);
        cv::boxFilter(area_, mean_, -1, k, a, true, cv::BORDER_REPLICATE);
        cv::sqrBoxFilter(area_, meanOfSquares_, -1, k, a, true, cv::BORDER_REPLICATE);
        const cv::Mat m = mean_(Inside(y0));
        return meanOfSquares_(Inside(y0)) - m.mul(m);
    }

    const Neighbourhood& n_;
    const IppiSize size_;
    const IppiSize mask_;
    cv::Mat area_, mean_, meanOfSquares_;
};

template <class T, int Cn>
IppStatus Wiener(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, IppiSize mask, IppiPoint anchor,
                 const Ipp32f* noise)
{
    if (noise == nullptr || dst == nullptr) return ippStsNullPtrErr;
    Neighbourhood n;
    if (IppStatus s = Around<T, Cn>(src, srcStep, size, mask, anchor, n)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(T))) return s;
    for (int c = 0; c < Cn; ++c) {
        if (noise[c] < 0 || noise[c] > 1) return ippStsBadArgErr;
    }
    return Guard([&] {
        TWienerStrips<T, Cn> strips(n, size, mask);
        const double range = std::is_floating_point_v<T> ? 1.0 : std::numeric_limits<T>::max();
        const bool estimate = std::any_of(noise, noise + Cn, [](Ipp32f v) { return v == 0; });
        const cv::Scalar average = estimate ? strips.AverageVariance() : cv::Scalar();
        double levels[Cn];
        for (int c = 0; c < Cn; ++c) levels[c] = noise[c] > 0 ? noise[c] * range * range : average[c];
        strips.Apply(dst, dstStep, levels);
        return ippStsNoErr;
    });
}

// Full-size convolution restricted to where the kernel lies wholly inside the image. The
// source is handed to OpenCV as a region of the whole image, so that it reads the real pixels
// beyond the region's right and bottom edges instead of making up a border.
template <int Cn>
IppStatus ConvValid(const Ipp32f* a, int aStep, IppiSize aSize, const Ipp32f* b, int bStep, IppiSize bSize, Ipp32f* dst,
                    int dstStep)
{
    if (IppStatus s = CheckRaster(a, aStep, aSize, Cn * 4)) return s;
    if (IppStatus s = CheckRaster(b, bStep, bSize, Cn * 4)) return s;
    if (bSize.width > aSize.width || bSize.height > aSize.height) return ippStsSizeErr;
    const IppiSize outSize{aSize.width - bSize.width + 1, aSize.height - bSize.height + 1};
    if (IppStatus s = CheckRaster(dst, dstStep, outSize, Cn * 4)) return s;
    return Guard([&] {
        const cv::Rect valid(0, 0, outSize.width, outSize.height);
        if constexpr (Cn == 1) {
            cv::Mat out = View<Ipp32f, 1>(dst, dstStep, outSize);
            cv::filter2D(View<Ipp32f, 1>(a, aStep, aSize)(valid), out, CV_32F, Rotated(View<Ipp32f, 1>(b, bStep, bSize)),
                         cv::Point(0, 0), 0, cv::BORDER_REPLICATE);
        } else {
            std::vector<cv::Mat> planesA, planesB, planesOut(Cn);
            cv::split(View<Ipp32f, Cn>(a, aStep, aSize), planesA);
            cv::split(View<Ipp32f, Cn>(b, bStep, bSize), planesB);
            for (int c = 0; c < Cn; ++c) {
                cv::filter2D(planesA[c](valid), planesOut[c], CV_32F, Rotated(planesB[c]), cv::Point(0, 0), 0, cv::BORDER_REPLICATE);
            }
            cv::Mat merged;
            cv::merge(planesOut, merged);
            merged.copyTo(View<Ipp32f, Cn>(dst, dstStep, outSize));
        }
        return ippStsNoErr;
    });
}

}  // namespace

#define OB_BOX(suffix, T, Cn)                                                                      \
    OB_IMGLIB_API IppStatus ippiFilterBox_##suffix##R(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, \
                                                      IppiSize mask, IppiPoint anchor)             \
    {                                                                                              \
        return Box<T, Cn>(src, srcStep, dst, dstStep, size, mask, anchor);                         \
    }
#define OB_BOX_IN_PLACE(suffix, T, Cn)                                                             \
    OB_IMGLIB_API IppStatus ippiFilterBox_##suffix##IR(T* srcDst, int step, IppiSize size, IppiSize mask, IppiPoint anchor) \
    {                                                                                              \
        return BoxInPlace<T, Cn>(srcDst, step, size, mask, anchor);                                \
    }
OB_BOX(8u_C1, Ipp8u, 1)
OB_BOX(8u_C3, Ipp8u, 3)
OB_BOX(16u_C1, Ipp16u, 1)
OB_BOX(32f_C1, Ipp32f, 1)
OB_BOX_IN_PLACE(8u_C1, Ipp8u, 1)
OB_BOX_IN_PLACE(8u_C3, Ipp8u, 3)
OB_BOX_IN_PLACE(16u_C1, Ipp16u, 1)
#undef OB_BOX
#undef OB_BOX_IN_PLACE

#define OB_FILTER_INT(suffix, T, Cn)                                                               \
    OB_IMGLIB_API IppStatus ippiFilter_##suffix(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, \
                                                const Ipp32s* kernel, IppiSize kernelSize, IppiPoint anchor, int divisor) \
    {                                                                                              \
        return IntegerFilter<T, Cn>(src, srcStep, dst, dstStep, size, kernel, kernelSize, anchor, divisor); \
    }
OB_FILTER_INT(8u_C1R, Ipp8u, 1)
OB_FILTER_INT(8u_C3R, Ipp8u, 3)
OB_FILTER_INT(16u_C1R, Ipp16u, 1)
OB_FILTER_INT(16u_C3R, Ipp16u, 3)
OB_FILTER_INT(16s_C1R, Ipp16s, 1)
OB_FILTER_INT(16s_C3R, Ipp16s, 3)
#undef OB_FILTER_INT

#define OB_FILTER_32F(name, suffix, T, Cn)                                                         \
    OB_IMGLIB_API IppStatus ippi##name##_##suffix(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, \
                                                  const Ipp32f* kernel, IppiSize kernelSize, IppiPoint anchor) \
    {                                                                                              \
        return FloatFilter<T, Cn>(src, srcStep, dst, dstStep, size, kernel, kernelSize, anchor);   \
    }
OB_FILTER_32F(Filter, 32f_C1R, Ipp32f, 1)
OB_FILTER_32F(Filter, 32f_C3R, Ipp32f, 3)
OB_FILTER_32F(Filter32f, 8u_C1R, Ipp8u, 1)
OB_FILTER_32F(Filter32f, 8u_C3R, Ipp8u, 3)
OB_FILTER_32F(Filter32f, 16u_C1R, Ipp16u, 1)
OB_FILTER_32F(Filter32f, 16u_C3R, Ipp16u, 3)
OB_FILTER_32F(Filter32f, 16s_C1R, Ipp16s, 1)
OB_FILTER_32F(Filter32f, 16s_C3R, Ipp16s, 3)
#undef OB_FILTER_32F

OB_IMGLIB_API IppStatus ippiFilterMedian_8u_C1R(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                                                IppiSize mask, IppiPoint anchor)
{
    return Median(src, srcStep, dst, dstStep, size, mask, anchor);
}

OB_IMGLIB_API IppStatus ippiFilterMedian_16u_C1R(const Ipp16u* src, int srcStep, Ipp16u* dst, int dstStep, IppiSize size,
                                                 IppiSize mask, IppiPoint anchor)
{
    return Median(src, srcStep, dst, dstStep, size, mask, anchor);
}

// Channel by channel.
OB_IMGLIB_API IppStatus ippiFilterMedian_8u_C3R(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                                                IppiSize mask, IppiPoint anchor)
{
    if (dst == nullptr) return ippStsNullPtrErr;
    Neighbourhood n;
    if (IppStatus s = Around<Ipp8u, 3>(src, srcStep, size, mask, anchor, n)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, 3)) return s;
    return Guard([&] {
        std::vector<cv::Mat> planes;
        cv::split(n.area, planes);
        std::vector<cv::Mat> results(3);
        for (int c = 0; c < 3; ++c) {
            results[c].create(size.height, size.width, CV_8UC1);
            const IppStatus s = Median(planes[c].ptr<Ipp8u>(anchor.y) + anchor.x, static_cast<int>(planes[c].step),
                                       results[c].ptr<Ipp8u>(), static_cast<int>(results[c].step), size, mask, anchor);
            if (s != ippStsNoErr) return s;
        }
        cv::Mat merged;
        cv::merge(results, merged);
        merged.copyTo(View<Ipp8u, 3>(dst, dstStep, size));
        return ippStsNoErr;
    });
}

OB_IMGLIB_API IppStatus ippiFilterMedianColor_8u_C3R(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                                                     IppiMaskSize mask)
{
    return MedianColor(src, srcStep, dst, dstStep, size, mask);
}

#define OB_FILTER_1D(name, suffix, T, Cn, vertical)                                                \
    OB_IMGLIB_API IppStatus ippi##name##_##suffix(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, \
                                                  const Ipp32f* kernel, int length, int anchor)    \
    {                                                                                              \
        return Filter1D<T, Cn, vertical>(src, srcStep, dst, dstStep, size, kernel, length, anchor); \
    }
OB_FILTER_1D(FilterColumn32f, 8u_C1R, Ipp8u, 1, true)
OB_FILTER_1D(FilterColumn32f, 8u_C3R, Ipp8u, 3, true)
OB_FILTER_1D(FilterColumn32f, 16u_C1R, Ipp16u, 1, true)
OB_FILTER_1D(FilterColumn, 32f_C1R, Ipp32f, 1, true)
OB_FILTER_1D(FilterColumn, 32f_C3R, Ipp32f, 3, true)
OB_FILTER_1D(FilterRow32f, 8u_C1R, Ipp8u, 1, false)
OB_FILTER_1D(FilterRow32f, 8u_C3R, Ipp8u, 3, false)
OB_FILTER_1D(FilterRow32f, 16u_C1R, Ipp16u, 1, false)
OB_FILTER_1D(FilterRow, 32f_C1R, Ipp32f, 1, false)
OB_FILTER_1D(FilterRow, 32f_C3R, Ipp32f, 3, false)
#undef OB_FILTER_1D

// No work buffer is needed; a nominal size keeps callers that allocate one happy.
OB_IMGLIB_API IppStatus ippiFilterWienerGetBufferSize(IppiSize size, IppiSize mask, int channels, int* bufferSize)
{
    if (bufferSize == nullptr) return ippStsNullPtrErr;
    if (size.width <= 0 || size.height <= 0) return ippStsSizeErr;
    if (mask.width <= 0 || mask.height <= 0) return ippStsMaskSizeErr;
    if (channels != 1 && channels != 3 && channels != 4) return ippStsBadArgErr;
    *bufferSize = 64;
    return ippStsNoErr;
}

#define OB_WIENER(suffix, T, Cn)                                                                   \
    OB_IMGLIB_API IppStatus ippiFilterWiener_##suffix(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, \
                                                      IppiSize mask, IppiPoint anchor, Ipp32f noise[Cn], Ipp8u* buffer) \
    {                                                                                              \
        if (buffer == nullptr) return ippStsNullPtrErr;                                            \
        return Wiener<T, Cn>(src, srcStep, dst, dstStep, size, mask, anchor, noise);               \
    }
OB_WIENER(8u_C1R, Ipp8u, 1)
OB_WIENER(8u_C3R, Ipp8u, 3)
OB_WIENER(16s_C1R, Ipp16s, 1)
OB_WIENER(16s_C3R, Ipp16s, 3)
OB_WIENER(32f_C1R, Ipp32f, 1)
OB_WIENER(32f_C3R, Ipp32f, 3)
#undef OB_WIENER

OB_IMGLIB_API IppStatus ippiConvValid_32f_C1R(const Ipp32f* a, int aStep, IppiSize aSize, const Ipp32f* b, int bStep,
                                              IppiSize bSize, Ipp32f* dst, int dstStep)
{
    return ConvValid<1>(a, aStep, aSize, b, bStep, bSize, dst, dstStep);
}

OB_IMGLIB_API IppStatus ippiConvValid_32f_C3R(const Ipp32f* a, int aStep, IppiSize aSize, const Ipp32f* b, int bStep,
                                              IppiSize bSize, Ipp32f* dst, int dstStep)
{
    return ConvValid<3>(a, aStep, aSize, b, bStep, bSize, dst, dstStep);
}

}  // namespace orbenta
