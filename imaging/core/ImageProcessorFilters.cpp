// The enhancement filters of the image processor: lookup-table stretches and equalisation, box
// average, structure filter, Laplacian-of-Gaussian sharpening, percentile window, Gaussian blur,
// Wiener, emboss, median, adaptive equalisation and the homomorphic filter. Neighbourhood filters
// read from one bordered copy (edges replicated) instead of testing edges.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/util/CursorStack.h"
#include "foundation/util/NumericHelpers.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ProcessorCpu.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImgLut.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatVectors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ParallelRows.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

using TRaster = IntfPtr<IHvxMemoryIpp>;  // a temporary raster

// Every temporary raster is written whole before it is read.
TRaster NewRaster(int32_t format, int32_t width, int32_t height)
{
    return NewWorkRaster(format, width, height);
}

template <class T>
T* PixelsOf(const TRaster& buffer, int32_t x = 0, int32_t y = 0)
{
    return reinterpret_cast<T*>(IppPixelPtr(x, y, buffer->GetData(), buffer->GetPixelFormat(), buffer->GetStep()));
}

IppiSize SizeOf(const TRaster& buffer)
{
    const TPoint size = buffer->GetDimensions();
    return IppiSize{size.X, size.Y};
}

// A copy of the raster inside a larger one of (width + extraX) x (height + extraY) pixels, `top`
// rows above and `left` columns left of it, the edge pixels repeated outwards.
TRaster Bordered(int32_t format, const void* src, int32_t srcStep, IppiSize size, int32_t extraX, int32_t extraY, int32_t top,
                int32_t left)
{
    TRaster bordered = NewRaster(format, size.width + extraX, size.height + extraY);
    const IppiSize outer = SizeOf(bordered);
    const int32_t step = bordered->GetStep();
    switch (format) {
    case 1:
        CheckIppStatus(ippiCopyReplicateBorder_8u_C1R(static_cast<const Ipp8u*>(src), srcStep, size, PixelsOf<Ipp8u>(bordered),
                                                      step, outer, top, left));
        break;
    case 2:
        CheckIppStatus(ippiCopyReplicateBorder_8u_C3R(static_cast<const Ipp8u*>(src), srcStep, size, PixelsOf<Ipp8u>(bordered),
                                                      step, outer, top, left));
        break;
    case 4:
        CheckIppStatus(ippiCopyReplicateBorder_16u_C1R(static_cast<const Ipp16u*>(src), srcStep, size, PixelsOf<Ipp16u>(bordered),
                                                       step, outer, top, left));
        break;
    default:
        CheckIppStatus(ippiCopyReplicateBorder_32f_C1R(static_cast<const Ipp32f*>(src), srcStep, size, PixelsOf<Ipp32f>(bordered),
                                                       step, outer, top, left));
        break;
    }
    return bordered;
}

// The raster (8u C1 or 16u C1) as 32-bit floats, and back with rounding to nearest.
TRaster ToFloat(int32_t format, const void* src, int32_t srcStep, IppiSize size)
{
    TRaster result = NewRaster(IppFormat32fC1, size.width, size.height);
    if (format == 1) {
        CheckIppStatus(ippiConvert_8u32f_C1R(static_cast<const Ipp8u*>(src), srcStep, PixelsOf<Ipp32f>(result), result->GetStep(), size));
    } else {
        CheckIppStatus(ippiConvert_16u32f_C1R(static_cast<const Ipp16u*>(src), srcStep, PixelsOf<Ipp32f>(result), result->GetStep(), size));
    }
    return result;
}

void FromFloat(const TRaster& values, int32_t format, void* dst, int32_t dstStep)
{
    if (format == 1) {
        CheckIppStatus(ippiConvert_32f8u_C1R(PixelsOf<Ipp32f>(values), values->GetStep(), static_cast<Ipp8u*>(dst), dstStep,
                                             SizeOf(values), ippRndNear));
    } else {
        CheckIppStatus(ippiConvert_32f16u_C1R(PixelsOf<Ipp32f>(values), values->GetStep(), static_cast<Ipp16u*>(dst), dstStep,
                                              SizeOf(values), ippRndNear));
    }
}

// dst = a x alpha + b x (1 - alpha), alpha = strength within 0..1, through the additive
// composition with constant alphas (8u C1 or 16u C1).
void BlendByStrength(int32_t format, const void* a, int32_t aStep, const void* b, int32_t bStep, void* dst, int32_t dstStep,
                     IppiSize size, double strength)
{
    strength = std::clamp(strength, 0.0, 1.0);
    if (format == 1) {
        const auto alphaA = static_cast<Ipp8u>(Round(strength * 255));
        const auto alphaB = static_cast<Ipp8u>(Round((1 - strength) * 255));
        CheckIppStatus(ippiAlphaCompC_8u_C1R(static_cast<const Ipp8u*>(a), aStep, alphaA, static_cast<const Ipp8u*>(b), bStep,
                                             alphaB, static_cast<Ipp8u*>(dst), dstStep, size, ippAlphaPlus));
    } else {
        const auto alphaA = static_cast<Ipp16u>(Round(strength * 65535));
        const auto alphaB = static_cast<Ipp16u>(Round((1 - strength) * 65535));
        CheckIppStatus(ippiAlphaCompC_16u_C1R(static_cast<const Ipp16u*>(a), aStep, alphaA, static_cast<const Ipp16u*>(b), bStep,
                                              alphaB, static_cast<Ipp16u*>(dst), dstStep, size, ippAlphaPlus));
    }
}

// The counts of every level of an 8u C1 or 16u C1 raster. The upper boundary lies one past the
// top level, so that the top level is counted too.
std::vector<uint32_t> LevelCounts(int32_t format, const void* src, int32_t srcStep, IppiSize size)
{
    const int32_t levels = format == 1 ? 256 : 65536;
    std::vector<uint32_t> counts(static_cast<size_t>(levels));
    std::vector<Ipp32s> boundaries(static_cast<size_t>(levels) + 1);
    auto* hist = reinterpret_cast<Ipp32s*>(counts.data());
    if (format == 1) {
        CheckIppStatus(ippiHistogramEven_8u_C1R(static_cast<const Ipp8u*>(src), srcStep, size, hist, boundaries.data(), levels + 1, 0,
                                                levels));
    } else {
        CheckIppStatus(ippiHistogramEven_16u_C1R(static_cast<const Ipp16u*>(src), srcStep, size, hist, boundaries.data(), levels + 1,
                                                 0, levels));
    }
    return counts;
}

// The table of one-channel rasters: mode 0 for 8-bit, mode 3 for 16-bit samples.
TImgLut GrayTable(int32_t format)
{
    return TImgLut(format, format == 1 ? TImgLut::Mode8 : TImgLut::Mode16);
}

// The gray table of an intensity window with its gamma and contrast.
TImgLut GrayWindowTable(int32_t format, const TImgPropsIntensity& intensity)
{
    TImgLut lut = GrayTable(format);
    lut.BuildWindowRel(intensity.WindowBottom, intensity.WindowTop, intensity.Gamma, intensity.Contrast);
    return lut;
}

void ApplyGrayTable(const TImgLut& lut, int32_t format, const void* src, int32_t srcStep, IppiSize size, void* dst, int32_t dstStep)
{
    if (format == 1) lut.Apply8u(static_cast<const Ipp8u*>(src), srcStep, size, dstStep, static_cast<Ipp8u*>(dst));
    else lut.Apply16u(static_cast<const Ipp16u*>(src), srcStep, size, dstStep, static_cast<Ipp16u*>(dst));
}

// Histogram equalisation of a one-channel raster blended with the source into dst.
void EqualizeGray(int32_t format, const void* src, int32_t srcStep, IppiSize size, void* dst, int32_t dstStep, double strength,
                  double gamma)
{
    TImgLut lut = GrayTable(format);
    lut.SetCurvePointsRel(true, LevelCounts(format, src, srcStep, size), 0, 1);
    lut.BuildWindowRel(0, 1, gamma, 0.5);
    // A blended sample depends on its level alone: the blend runs once over a row of all levels,
    // and the samples are looked up in one pass (no image-sized raster of equalised samples).
    const int32_t levels = lut.InputLevelCount();
    const int32_t rowBytes = static_cast<int32_t>(lut.Table().size());
    std::vector<uint8_t> identity(lut.Table().size()), equalised(lut.Table().size()), blended(lut.Table().size());
    for (int32_t level = 0; level < levels; ++level) {
        if (format == 1) {
            identity[static_cast<size_t>(level)] = static_cast<uint8_t>(level);
        } else {
            const auto word = static_cast<uint16_t>(level);
            std::memcpy(&identity[static_cast<size_t>(level) * 2], &word, 2);
        }
    }
    const IppiSize row{levels, 1};
    ApplyGrayTable(lut, format, identity.data(), rowBytes, row, equalised.data(), rowBytes);
    BlendByStrength(format, equalised.data(), rowBytes, identity.data(), rowBytes, blended.data(), rowBytes, row, strength);
    lut.SetTable(std::move(blended));
    ApplyGrayTable(lut, format, src, srcStep, size, dst, dstStep);
}

// Runs filterValue on the HSV value plane (8u C1) of a 24-bit raster and writes the result,
// converted back to the pixel format, into dst (which may be the source).
template <class F>
void FilterHsvValue(const void* src, int32_t srcStep, IppiSize size, void* dst, int32_t dstStep, F&& filterValue)
{
    TRaster hsv = NewRaster(IppFormat8uC3, size.width, size.height);
    CheckIppStatus(ippiRGBToHSV_8u_C3R(static_cast<const Ipp8u*>(src), srcStep, PixelsOf<Ipp8u>(hsv), hsv->GetStep(), size));
    TRaster value = NewRaster(IppFormat8uC1, size.width, size.height);
    CheckIppStatus(ippiCopy_8u_C3C1R(PixelsOf<Ipp8u>(hsv) + 2, hsv->GetStep(), PixelsOf<Ipp8u>(value), value->GetStep(), size));
    filterValue(value);
    CheckIppStatus(ippiCopy_8u_C1C3R(PixelsOf<Ipp8u>(value), value->GetStep(), PixelsOf<Ipp8u>(hsv) + 2, hsv->GetStep(), size));
    CheckIppStatus(ippiHSVToRGB_8u_C3R(PixelsOf<Ipp8u>(hsv), hsv->GetStep(), static_cast<Ipp8u*>(dst), dstStep, size));
}

// GaussKernelSize of sigma; a sigma whose kernel size would not fit the arithmetic is refused.
int32_t KernelSizeOf(double sigma, const char* operation)
{
    if (!(sigma < 1e6)) throw Exception(Format("%s: sigma %g is out of range", operation, sigma));
    return GaussKernelSize(std::max(sigma, 0.0));
}

// --- Laplacian of Gaussian -----------------------------------------------------------------------

// The kernel K(dx, dy) = c (1 - d) exp(-d), d = (dx^2 + dy^2) / (2 sigma^2), for -h <= dx, dy <= h,
// whose entries' sum S is then taken from the centre, splits into one-dimensional factors:
// with g(t) = exp(-t^2 / (2 sigma^2)) and q(t) = t^2 / (2 sigma^2) g(t),
//   K = c [g(dx) g(dy) - q(dx) g(dy) - g(dx) q(dy)] - S [dx = dy = 0],
// so the k x k convolution runs as four passes of k taps and a multiple of the image itself.
struct TLoGKernel {
    int32_t size = 0;          // k
    std::vector<Ipp32f> g;     // g(t) x c
    std::vector<Ipp32f> q;     // q(t) x c
    std::vector<Ipp32f> plainG;
    std::vector<Ipp32f> plainQ;
    double centreSum = 0;      // S
};

TLoGKernel LoGKernel(double sigma, double amount)
{
    TLoGKernel kernel;
    kernel.size = std::max(KernelSizeOf(sigma, "LoGFilterConv"), 11);
    const int32_t h = kernel.size / 2;
    const double c = -10 * amount / (std::numbers::pi * std::pow(sigma, 4));
    double sumG = 0, sumQ = 0;
    for (int32_t t = -h; t <= h; ++t) {
        const double d = static_cast<double>(t) * t / (2 * sigma * sigma);  // t * t overflows int for wide kernels
        const double g = std::exp(-d);
        sumG += g;
        sumQ += d * g;
        kernel.plainG.push_back(static_cast<Ipp32f>(g));
        kernel.plainQ.push_back(static_cast<Ipp32f>(d * g));
        kernel.g.push_back(static_cast<Ipp32f>(c * g));
        kernel.q.push_back(static_cast<Ipp32f>(c * d * g));
    }
    // The sum of c (1 - d) exp(-d) over the k x k grid.
    kernel.centreSum = c * (sumG * sumG - 2 * sumQ * sumG);
    return kernel;
}

// A float raster or a part of one (not owned).
struct TFloatPlane {
    Ipp32f* data = nullptr;
    int32_t step = 0;
    IppiSize size{};

    static TFloatPlane Of(const TRaster& raster) { return {PixelsOf<Ipp32f>(raster), raster->GetStep(), SizeOf(raster)}; }
    Ipp32f* Row(int32_t y) const { return reinterpret_cast<Ipp32f*>(reinterpret_cast<uint8_t*>(data) + static_cast<ptrdiff_t>(y) * step); }
    TFloatPlane Top(int32_t rows) const { return {data, step, IppiSize{size.width, rows}}; }
    TFloatPlane Part(int32_t x, int32_t y, IppiSize part) const { return {Row(y) + x, step, part}; }
};

// The row passes of the kernel's factors c g and c q over one window row W of width + 2h floats:
// RowG[x] = sum of c g(t) W[x + h + t] for |t| <= h, RowGQ[x] = RowG[x] less the same sum of c q.
// G and Q hold the taps from the centre on (the kernels are symmetric): the two values that meet
// one tap are added first, once for both kernels. Vector lanes and the last pixels take the same
// steps.
[[gnu::always_inline]] inline void LoGRowPassesOn(const Ipp32f* w, const Ipp32f* g, const Ipp32f* q, int32_t h,
                                                   int32_t width, Ipp32f* __restrict rowG, Ipp32f* __restrict rowGQ)
{
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const Ipp32f* centre = w + x + h;
        const TEightFloats middle = FloatsAt(centre).v;
        TEightFloats sumG = g[0] * middle, sumQ = q[0] * middle;
        for (int32_t d = 1; d <= h; ++d) {
            const TEightFloats pair = FloatsAt(centre - d).v + FloatsAt(centre + d).v;
            sumG += g[d] * pair;
            sumQ += q[d] * pair;
        }
        FloatsAt(rowG + x).v = sumG;
        FloatsAt(rowGQ + x).v = sumG - sumQ;
    }
    for (; x < width; ++x) {
        const Ipp32f* centre = w + x + h;
        Ipp32f sumG = g[0] * centre[0], sumQ = q[0] * centre[0];
        for (int32_t d = 1; d <= h; ++d) {
            const Ipp32f pair = centre[-d] + centre[d];
            sumG += g[d] * pair;
            sumQ += q[d] * pair;
        }
        rowG[x] = sumG;
        rowGQ[x] = sumG - sumQ;
    }
}

// A column pass: Out[x] = sum of Taps(t) Rows[h + t][x] for |t| <= h, Rows the 2h + 1 rows
// around the output row, Taps from the centre on, paired as in the row passes.
[[gnu::always_inline]] inline void LoGColumnPassOn(const Ipp32f* const* rows, const Ipp32f* taps, int32_t h, int32_t width,
                                                    Ipp32f* __restrict out)
{
    const Ipp32f* const* centre = rows + h;
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        TEightFloats sum = taps[0] * FloatsAt(centre[0] + x).v;
        for (int32_t d = 1; d <= h; ++d) sum += taps[d] * (FloatsAt(centre[-d] + x).v + FloatsAt(centre[d] + x).v);
        FloatsAt(out + x).v = sum;
    }
    for (; x < width; ++x) {
        Ipp32f sum = taps[0] * centre[0][x];
        for (int32_t d = 1; d <= h; ++d) sum += taps[d] * (centre[-d][x] + centre[d][x]);
        out[x] = sum;
    }
}

// The passes on AVX2 where the processor has it, chosen at run time (ProcessorCpu.h).
__attribute__((target("avx2"))) void LoGRowPassesAvx2(const Ipp32f* w, const Ipp32f* g, const Ipp32f* q, int32_t h,
                                                      int32_t width, Ipp32f* rowG, Ipp32f* rowGQ)
{
    LoGRowPassesOn(w, g, q, h, width, rowG, rowGQ);
}

__attribute__((target("avx2"))) void LoGColumnPassAvx2(const Ipp32f* const* rows, const Ipp32f* taps, int32_t h,
                                                       int32_t width, Ipp32f* out)
{
    LoGColumnPassOn(rows, taps, h, width, out);
}

void LoGRowPasses(const Ipp32f* w, const Ipp32f* g, const Ipp32f* q, int32_t h, int32_t width, Ipp32f* rowG, Ipp32f* rowGQ)
{
    if (ProcessorHasAvx2()) LoGRowPassesAvx2(w, g, q, h, width, rowG, rowGQ);
    else LoGRowPassesOn(w, g, q, h, width, rowG, rowGQ);
}

void LoGColumnPass(const Ipp32f* const* rows, const Ipp32f* taps, int32_t h, int32_t width, Ipp32f* out)
{
    if (ProcessorHasAvx2()) LoGColumnPassAvx2(rows, taps, h, width, out);
    else LoGColumnPassOn(rows, taps, h, width, out);
}

void CopyPlane(const TFloatPlane& from, const TFloatPlane& to)
{
    CheckIppStatus(ippiCopy_32f_C1R(from.data, from.step, to.data, to.step, to.size));
}

// The rows of a plane as they were before it is filtered in place in row bands: a band reads h
// rows beyond each of its edges, which the bands beside it overwrite, so those rows are kept
// aside before any band starts.
class TBandEdgeRows {
public:
    TBandEdgeRows(const void* data, int32_t step, IppiSize size, int32_t pixelBytes, int32_t bands, int32_t h)
        : data_(static_cast<const uint8_t*>(data)), step_(step), rowBytes_(int64_t(size.width) * pixelBytes),
          slot_(static_cast<size_t>(size.height), -1)
    {
        for (int32_t band = 1; band < bands; ++band) {
            const int32_t edge = RowBandStart(size.height, bands, band);
            for (int32_t y = std::max(edge - h, 0); y < std::min(edge + h, size.height); ++y) {
                if (slot_[static_cast<size_t>(y)] >= 0) continue;
                slot_[static_cast<size_t>(y)] = static_cast<int32_t>(kept_.size() / static_cast<size_t>(rowBytes_));
                const uint8_t* row = data_ + static_cast<ptrdiff_t>(y) * step_;
                kept_.insert(kept_.end(), row, row + rowBytes_);
            }
        }
    }

    // Row y as it was, for the band of rows first .. end - 1 (whose own rows are still the
    // plane's until the band writes them).
    const uint8_t* Row(int32_t y, int32_t first, int32_t end) const
    {
        if (y >= first && y < end) return data_ + static_cast<ptrdiff_t>(y) * step_;
        return kept_.data() + static_cast<ptrdiff_t>(slot_[static_cast<size_t>(y)]) * rowBytes_;
    }

private:
    const uint8_t* data_;
    int32_t step_;
    int64_t rowBytes_;
    std::vector<int32_t> slot_;  // index of each kept row, -1 for the others
    std::vector<uint8_t> kept_;
};

// The sharpened levels of a row of levels F from the kernel's two separable parts, Separable =
// c (g - q)(dx) g(dy) and Crossed = c g(dx) q(dy): the edge response C = (Separable - Crossed) -
// S x F taken from F, kept only where 2 |C| reaches a threshold that is not 0, rounded to the
// nearest level (halves to even) within the type's range. One pass per row, in the float steps
// and order of separate whole-row passes, so that every pixel comes out as it would from them.
template <class T, bool Gated>
void SharpenRow(const Ipp32f* levels, const Ipp32f* separable, const Ipp32f* crossed, Ipp32f centreSum, Ipp32f threshold,
                T* out, int32_t width)
{
    // The comparisons run on the floats' bits, which order as the floats do where these are not
    // negative (or the threshold is), so that the loop has no float comparison and runs on
    // vectors. Adding and taking away 1.5 x 2^23 rounds a float below 2^22 to an integer by the
    // current mode (halves to even), as a conversion with rounding does.
    constexpr int32_t topBits = std::bit_cast<int32_t>(static_cast<Ipp32f>(std::numeric_limits<T>::max()));
    constexpr Ipp32f shifter = 12582912.0f;
    const int32_t thresholdBits = std::bit_cast<int32_t>(threshold);
    for (int32_t x = 0; x < width; ++x) {
        const Ipp32f f = levels[x];
        const Ipp32f edge = (separable[x] - crossed[x]) - f * centreSum;
        int32_t bits = std::bit_cast<int32_t>(f - edge);
        if constexpr (Gated) {
            // All ones where the edge is strong enough to take the sharpened level.
            const int32_t strong = -static_cast<int32_t>(std::bit_cast<int32_t>(std::fabs(edge) * 2.0f) >= thresholdBits);
            bits = (bits & strong) | (std::bit_cast<int32_t>(f) & ~strong);
        }
        bits = std::min(std::max(bits, 0), topBits);  // negative values to 0, values beyond the top to it
        out[x] = static_cast<T>(static_cast<int32_t>((std::bit_cast<Ipp32f>(bits) + shifter) - shifter));
    }
}

template <class T>
void SharpenRow(const Ipp32f* levels, const Ipp32f* separable, const Ipp32f* crossed, Ipp32f centreSum, Ipp32f threshold,
                T* out, int32_t width)
{
    if (threshold != 0) SharpenRow<T, true>(levels, separable, crossed, centreSum, threshold, out, width);
    else SharpenRow<T, false>(levels, separable, crossed, centreSum, threshold, out, width);
}

// LoG sharpening of a band of rows of one 8u C1 or 16u C1 plane in place, threshold in the
// plane's levels.
//
// The band runs through a window of rows that slides down it a strip at a time: the window
// holds the strip's rows and h rows either side (edges repeated, as in a bordered copy of the
// whole image), so the temporaries stay a few strips in size and in cache. The 2h rows that a
// strip shares with the next keep their row passes, which the next strip takes over.
class TLoGStrips {
public:
    TLoGStrips(int32_t format, void* data, int32_t step, IppiSize size, const TLoGKernel& kernel, double threshold,
               const TBandEdgeRows& original)
        : format_(format), data_(static_cast<uint8_t*>(data)), step_(step), size_(size), kernel_(kernel), threshold_(threshold),
          original_(original), h_(kernel.size / 2), stripRows_(std::max(32, 2 * h_))
    {
        window_ = NewRaster(IppFormat32fC1, size.width + 2 * h_, stripRows_ + 2 * h_);
        rowsG_ = NewRaster(IppFormat32fC1, size.width, stripRows_ + 2 * h_);
        rowsGQ_ = NewRaster(IppFormat32fC1, size.width, stripRows_ + 2 * h_);
    }

    // Rows first .. end - 1.
    void Run(int32_t first, int32_t end)
    {
        const TFloatPlane window = TFloatPlane::Of(window_);
        for (int32_t y0 = first; y0 < end; y0 += stripRows_) {
            const int32_t rows = std::min(stripRows_, end - y0);
            // Window row r holds image row y0 - h + r. The previous strip's last 2h window rows
            // are this strip's first (they hold rows not yet written back), their row passes too.
            int32_t loaded = 0;
            if (y0 > first) {
                loaded = 2 * h_;
                CopyPlane(window.Part(0, stripRows_, IppiSize{window.size.width, loaded}), window.Top(loaded));
                for (const TRaster* passes : {&rowsG_, &rowsGQ_}) {
                    const TFloatPlane plane = TFloatPlane::Of(*passes);
                    CopyPlane(plane.Part(0, stripRows_, IppiSize{size_.width, loaded}), plane.Top(loaded));
                }
            }
            for (int32_t r = loaded; r < rows + 2 * h_; ++r) LoadWindowRow(r, y0 - h_ + r, first, end);
            Filter(window.Top(rows + 2 * h_), y0, rows, loaded);
        }
    }

private:
    // Image row y (clamped to the image) as floats into window row r, its ends repeated h times.
    void LoadWindowRow(int32_t r, int32_t y, int32_t first, int32_t end)
    {
        y = std::clamp(y, 0, size_.height - 1);
        const TFloatPlane window = TFloatPlane::Of(window_);
        Ipp32f* row = window.Row(r);
        const IppiSize line{size_.width, 1};
        const uint8_t* source = original_.Row(y, first, end);
        if (format_ == 1) CheckIppStatus(ippiConvert_8u32f_C1R(source, step_, row + h_, window.step, line));
        else CheckIppStatus(ippiConvert_16u32f_C1R(reinterpret_cast<const Ipp16u*>(source), step_, row + h_, window.step, line));
        std::fill(row, row + h_, row[h_]);
        std::fill(row + h_ + size_.width, row + 2 * h_ + size_.width, row[h_ + size_.width - 1]);
    }

    // The strip of `rows` image rows from y0 on, from the window that holds them with h rows and
    // columns around; the row passes of its first `passed` window rows are there already. Each
    // output row takes its two column passes into single rows, which stay in the cache.
    void Filter(const TFloatPlane& window, int32_t y0, int32_t rows, int32_t passed)
    {
        const TFloatPlane rowsG = TFloatPlane::Of(rowsG_);
        const TFloatPlane rowsGQ = TFloatPlane::Of(rowsGQ_);
        const int32_t width = size_.width;
        for (int32_t r = passed; r < rows + 2 * h_; ++r) {  // c g(dx) and c (g - q)(dx)
            LoGRowPasses(window.Row(r), kernel_.g.data() + h_, kernel_.q.data() + h_, h_, width, rowsG.Row(r), rowsGQ.Row(r));
        }
        const auto centreSum = static_cast<Ipp32f>(kernel_.centreSum);
        const auto threshold = static_cast<Ipp32f>(Round(threshold_));
        std::vector<const Ipp32f*> aroundG(static_cast<size_t>(kernel_.size)), aroundGQ(aroundG.size());
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t j = 0; j < kernel_.size; ++j) {
                aroundG[static_cast<size_t>(j)] = rowsG.Row(r + j);
                aroundGQ[static_cast<size_t>(j)] = rowsGQ.Row(r + j);
            }
            LoGColumnPass(aroundG.data(), kernel_.plainQ.data() + h_, h_, width, crossed_.data());      // c g(dx) q(dy)
            LoGColumnPass(aroundGQ.data(), kernel_.plainG.data() + h_, h_, width, separable_.data());  // c (g - q)(dx) g(dy)
            const Ipp32f* levels = window.Row(h_ + r) + h_;
            uint8_t* target = data_ + static_cast<ptrdiff_t>(y0 + r) * step_;
            if (format_ == 1) {
                SharpenRow(levels, separable_.data(), crossed_.data(), centreSum, threshold, target, width);
            } else {
                SharpenRow(levels, separable_.data(), crossed_.data(), centreSum, threshold, reinterpret_cast<Ipp16u*>(target),
                           width);
            }
        }
    }

    const int32_t format_;
    uint8_t* const data_;
    const int32_t step_;
    const IppiSize size_;
    const TLoGKernel& kernel_;
    const double threshold_;
    const TBandEdgeRows& original_;
    const int32_t h_;
    const int32_t stripRows_;
    TRaster window_, rowsG_, rowsGQ_;
    std::vector<Ipp32f> crossed_ = std::vector<Ipp32f>(static_cast<size_t>(size_.width));
    std::vector<Ipp32f> separable_ = std::vector<Ipp32f>(static_cast<size_t>(size_.width));
};

// A plane is sharpened in row bands on a few threads (ForEachOfRowBands); every pixel is computed
// as in one pass over the whole plane.
void LoGPlane(int32_t format, void* data, int32_t step, IppiSize size, const TLoGKernel& kernel, double threshold)
{
    // A row takes several float passes of the kernel's length.
    const int32_t bands = RowBandCount(size.height, int64_t{4} * kernel.size * size.width);
    const TBandEdgeRows original(data, step, size, IppBytes(format), bands, kernel.size / 2);
    ForEachOfRowBands(size.height, bands, [&](int32_t first, int32_t end) {
        TLoGStrips(format, data, step, size, kernel, threshold, original).Run(first, end);
    });
}

// --- Gaussian blur ---------------------------------------------------------------------------------

// The separable blur of a band of rows, a strip at a time: the column pass of a strip reads the
// image's rows straight (or, at the image's top and bottom, a window with the edge rows repeated)
// into a strip with h columns either side, which take the edge pixels, and the row pass writes
// the strip into dest. Every pixel is computed as in a pass over the whole bordered image; the
// temporaries stay a strip in size.
class TBlurStrips {
public:
    TBlurStrips(int32_t format, const void* data, int32_t step, IppiSize size, const std::vector<Ipp32f>& taps, void* dest,
                int32_t destStep)
        : format_(format), data_(static_cast<const uint8_t*>(data)), step_(step), size_(size), taps_(taps),
          dest_(static_cast<uint8_t*>(dest)), destStep_(destStep), k_(static_cast<int32_t>(taps.size())), h_(k_ / 2),
          pixelBytes_(IppBytes(format))
    {
        window_ = NewRaster(format, size.width, kStripRows + 2 * h_);
        columns_ = NewRaster(format, size.width + 2 * h_, kStripRows);
    }

    void Run(int32_t first, int32_t end)
    {
        for (int32_t y0 = first; y0 < end; y0 += kStripRows) Strip(y0, std::min(kStripRows, end - y0));
    }

private:
    static constexpr int32_t kStripRows = 64;

    void Strip(int32_t y0, int32_t rows)
    {
        const uint8_t* from = data_ + static_cast<ptrdiff_t>(y0) * step_;
        int32_t fromStep = step_;
        if (y0 - h_ < 0 || y0 + rows + h_ > size_.height) {
            const int64_t rowBytes = int64_t(size_.width) * pixelBytes_;
            for (int32_t r = 0; r < rows + 2 * h_; ++r) {
                const int32_t y = std::clamp(y0 - h_ + r, 0, size_.height - 1);
                std::memcpy(PixelsOf<uint8_t>(window_, 0, r), data_ + static_cast<ptrdiff_t>(y) * step_, static_cast<size_t>(rowBytes));
            }
            from = PixelsOf<uint8_t>(window_, 0, h_);
            fromStep = window_->GetStep();
        }
        const IppiSize part{size_.width, rows};
        const int32_t cs = columns_->GetStep();
        uint8_t* columns = PixelsOf<uint8_t>(columns_, h_, 0);
        uint8_t* to = dest_ + static_cast<ptrdiff_t>(y0) * destStep_;
        const Ipp32f* taps = taps_.data();
        switch (format_) {
        case 1: CheckIppStatus(ippiFilterColumn32f_8u_C1R(from, fromStep, columns, cs, part, taps, k_, h_)); break;
        case 2: CheckIppStatus(ippiFilterColumn32f_8u_C3R(from, fromStep, columns, cs, part, taps, k_, h_)); break;
        default:
            CheckIppStatus(ippiFilterColumn32f_16u_C1R(reinterpret_cast<const Ipp16u*>(from), fromStep, reinterpret_cast<Ipp16u*>(columns), cs,
                                                       part, taps, k_, h_));
            break;
        }
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t* row = PixelsOf<uint8_t>(columns_, 0, r);
            const uint8_t* left = row + static_cast<ptrdiff_t>(h_) * pixelBytes_;
            const uint8_t* right = row + static_cast<ptrdiff_t>(h_ + size_.width - 1) * pixelBytes_;
            for (int32_t i = 0; i < h_; ++i) {
                std::memcpy(row + static_cast<ptrdiff_t>(i) * pixelBytes_, left, static_cast<size_t>(pixelBytes_));
                std::memcpy(row + static_cast<ptrdiff_t>(h_ + size_.width + i) * pixelBytes_, right, static_cast<size_t>(pixelBytes_));
            }
        }
        switch (format_) {
        case 1: CheckIppStatus(ippiFilterRow32f_8u_C1R(columns, cs, to, destStep_, part, taps, k_, h_)); break;
        case 2: CheckIppStatus(ippiFilterRow32f_8u_C3R(columns, cs, to, destStep_, part, taps, k_, h_)); break;
        default:
            CheckIppStatus(ippiFilterRow32f_16u_C1R(reinterpret_cast<const Ipp16u*>(columns), cs, reinterpret_cast<Ipp16u*>(to), destStep_,
                                                    part, taps, k_, h_));
            break;
        }
    }

    const int32_t format_;
    const uint8_t* const data_;
    const int32_t step_;
    const IppiSize size_;
    const std::vector<Ipp32f>& taps_;
    uint8_t* const dest_;
    const int32_t destStep_;
    const int32_t k_;
    const int32_t h_;
    const int32_t pixelBytes_;
    TRaster window_, columns_;
};

// --- homomorphic filter --------------------------------------------------------------------------

struct TComplexRaster {
    Ipp32fc* data = nullptr;
    int32_t step = 0;
    IppiSize size{};

    explicit TComplexRaster(IppiSize rasterSize) : size(rasterSize)
    {
        data = reinterpret_cast<Ipp32fc*>(ippiMalloc_32f_C2(size.width, size.height, &step));
        if (data == nullptr) throw EOutOfMemory(Format("FilterHomomorphic: out of memory (%d x %d)", size.width, size.height));
    }
    TComplexRaster(const TComplexRaster&) = delete;
    TComplexRaster& operator=(const TComplexRaster&) = delete;
    ~TComplexRaster() { ippiFree(data); }

    Ipp32fc* Row(int32_t y) const { return reinterpret_cast<Ipp32fc*>(reinterpret_cast<uint8_t*>(data) + static_cast<ptrdiff_t>(y) * step); }
};

struct TDftSpecFree {
    void operator()(IppiDFTSpec_R_32f* spec) const { ippiDFTFree_R_32f(spec); }
};

// The filter's weight at (x, y) of a raster whose centre is frequency 0.
struct THomomorphicWeights {
    double cutOff, sharpness, highGain, lowGain;
    IppiSize size;

    float At(int32_t x, int32_t y) const
    {
        const double u = static_cast<double>(x) / size.width - 0.5;
        const double v = static_cast<double>(y) / size.height - 0.5;
        const double d2 = u * u + v * v;
        return static_cast<float>(lowGain + (1 - std::exp(-sharpness * d2 / (cutOff * cutOff))) * (highGain - lowGain));
    }
    // The weights as they are (frequency 0 in the middle).
    void FillCentred(TComplexRaster& h) const
    {
        for (int32_t y = 0; y < size.height; ++y) {
            Ipp32fc* row = h.Row(y);
            for (int32_t x = 0; x < size.width; ++x) row[x] = Ipp32fc{At(x, y), 0.0f};
        }
    }
};

// exp(-sharpness u^2 / cutOff^2) along one axis by frequency index (0 first), u placed as At
// places it once the quadrants are exchanged; the weights' exponential is the product of the two
// axes' factors. mirrored holds the factor of the negative frequency of each index.
struct TAxisFactors {
    std::vector<double> own, mirrored;

    TAxisFactors(int32_t length, double sharpness, double cutOff) : own(static_cast<size_t>(length)), mirrored(own.size())
    {
        for (int32_t k = 0; k < length; ++k) {
            const double u = static_cast<double>((k + length / 2) % length) / length - 0.5;
            own[static_cast<size_t>(k)] = std::exp(-sharpness * u * u / (cutOff * cutOff));
        }
        for (int32_t k = 0; k < length; ++k) mirrored[static_cast<size_t>(k)] = own[static_cast<size_t>((length - k) % length)];
    }
};

// Multiplies the packed spectrum of a real raster (see the real transform's layout) by the
// weights, with the inverse transform's division by the raster's size folded in. The real part of
// the inverse of spectrum x weights is the inverse of spectrum x the mean of the weights at k and
// -k, a weight that the conjugate-symmetric spectrum can carry; at odd sizes the two differ.
void WeighPackedSpectrum(const THomomorphicWeights& weights, Ipp32f* pack, int32_t step)
{
    const int32_t w = weights.size.width, h = weights.size.height;
    const TAxisFactors ex(w, weights.sharpness, weights.cutOff), ey(h, weights.sharpness, weights.cutOff);
    const double n = static_cast<double>(w) * h;
    const double high = weights.highGain / n, halfSpan = (weights.highGain - weights.lowGain) / n / 2;
    const auto weight = [&](size_t kx, size_t ky) {
        return static_cast<float>(high - halfSpan * (ex.own[kx] * ey.own[ky] + ex.mirrored[kx] * ey.mirrored[ky]));
    };
    // Columns 1 .. pairsEnd - 1 hold (re, im) pairs of frequency column (x + 1) / 2.
    const int32_t pairsEnd = w % 2 == 0 ? w - 1 : w;
    for (int32_t y = 0; y < h; ++y) {
        Ipp32f* row = reinterpret_cast<Ipp32f*>(reinterpret_cast<uint8_t*>(pack) + static_cast<ptrdiff_t>(y) * step);
        for (int32_t x = 1; x < pairsEnd; x += 2) {
            const float f = weight(static_cast<size_t>((x + 1) / 2), static_cast<size_t>(y));
            row[x] *= f;
            row[x + 1] *= f;
        }
        // Column 0 (and the last of an even width) runs down frequency rows 0, 1, 1, 2, 2, ...
        const auto packedRow = static_cast<size_t>((y + 1) / 2);
        row[0] *= weight(0, packedRow);
        if (w % 2 == 0) row[w - 1] *= weight(static_cast<size_t>(w / 2), packedRow);
    }
}

void WriteSpectrum(const THomomorphicWeights& weights, IHvxMemoryIpp* spectrum)
{
    const IppiSize size = weights.size;
    TComplexRaster h(size);
    weights.FillCentred(h);
    TRaster magnitude = NewRaster(IppFormat32fC1, size.width, size.height);
    CheckIppStatus(ippiMagnitude_32fc32f_C1R(h.data, h.step, PixelsOf<Ipp32f>(magnitude), magnitude->GetStep(), size));
    CheckIppStatus(ippiMulC_32f_C1IR(32768.0f, PixelsOf<Ipp32f>(magnitude), magnitude->GetStep(), size));
    spectrum->AllocateWH(IppFormat16uC1, size.width, size.height);
    CheckIppStatus(ippiConvert_32f16u_C1R(PixelsOf<Ipp32f>(magnitude), magnitude->GetStep(), static_cast<Ipp16u*>(spectrum->GetData()),
                                          spectrum->GetStep(), size, ippRndNear));
}

}  // namespace

// --- stretch and equalisation ------------------------------------------------------------------

void TImageProcessor::StretchTo(IHvxMemoryIpp* dest, TImageHistogram& histogram)
{
    RequireFormat({1, 2, 4}, "StretchTo: format not supported");
    RequireSameImage(dest, "StretchTo");
    histogram.ComputeIntensityWindow();
    const TImgPropsIntensity& intensity = *histogram.Props->Intensity;
    const IppiSize size{width_, height_};
    if (pixelFormat_ == 2) {
        TImgLut lut(pixelFormat_, TImgLut::ModeColor);
        lut.BuildWindowRel(intensity.WindowBottom, intensity.WindowTop, intensity.Gamma, intensity.Contrast);
        lut.PerformLut8uC3(data_, step_, size, pixelFormat_, dest->GetStep(), static_cast<Ipp8u*>(dest->GetData()));
        return;
    }
    ApplyGrayTable(GrayWindowTable(pixelFormat_, intensity), pixelFormat_, data_, step_, size, dest->GetData(), dest->GetStep());
}

void TImageProcessor::Stretch(TImageHistogram& histogram)
{
    RequireFormat({1, 2, 4}, "StretchTo: format not supported");
    if (pixelFormat_ != 2) {
        // A gray table reads each sample before it writes it: the raster is its own destination.
        histogram.ComputeIntensityWindow();
        ApplyGrayTable(GrayWindowTable(pixelFormat_, *histogram.Props->Intensity), pixelFormat_, data_, step_, IppiSize{width_, height_},
                       data_, step_);
        return;
    }
    TRaster result = NewRaster(pixelFormat_, width_, height_);
    StretchTo(result.get(), histogram);
    CopyBack(result.get());
}

void TImageProcessor::StretchTo8u(TImageHistogram& histogram, Ipp8u* dest, int32_t destStep)
{
    RequireFormat({4}, "StretchTo8u: format not supported");
    histogram.ComputeIntensityWindow();
    const TImgLut lut = GrayWindowTable(pixelFormat_, *histogram.Props->Intensity);
    const IppiSize size{width_, height_};
    if (size.width <= 0 || size.height <= 0) return;
    // Every level through the stretch table, as one row of 65536 samples.
    constexpr int32_t levels = 65536;
    std::vector<Ipp16u> stretched(levels);
    for (int32_t v = 0; v < levels; ++v) stretched[static_cast<size_t>(v)] = static_cast<Ipp16u>(v);
    lut.Apply16u(stretched.data(), levels * 2, IppiSize{levels, 1}, levels * 2, stretched.data());
    // The reduction to 8 bits depends on the stretched raster's largest sample: a window table
    // rises with the level (BuildWindow), so that is the largest level's.
    Ipp16u top = 0;
    CheckIppStatus(ippiMax_16u_C1R(static_cast<const Ipp16u*>(data_), step_, size, &top));
    const Ipp16u largest = stretched[top];
    std::vector<Ipp8u> reduced(levels);
    Convert16uTo8uShift(stretched.data(), levels * 2, IppiSize{levels, 1}, levels, reduced.data(),
                        static_cast<int32_t>(std::bit_width(largest)));
    const Ipp8u* const table = reduced.data();
    const void* const data = data_;
    const int32_t step = step_;
    ForEachRowBandShared(height_, int64_t{3} * width_, [=](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const auto* s = reinterpret_cast<const Ipp16u*>(static_cast<const uint8_t*>(data) + static_cast<ptrdiff_t>(y) * step);
            Ipp8u* d = dest + static_cast<ptrdiff_t>(y) * destStep;
            // Eight samples read and written a word at a time.
            int32_t x = 0;
            for (; x + 8 <= size.width; x += 8) {
                uint64_t in[2];
                std::memcpy(in, s + x, 16);
                uint64_t out = 0;
                for (int i = 0; i < 8; ++i) out |= uint64_t{table[(in[i / 4] >> (16 * (i % 4))) & 0xFFFF]} << (8 * i);
                std::memcpy(d + x, &out, 8);
            }
            for (; x < size.width; ++x) d[x] = table[s[x]];
        }
    });
}

void TImageProcessor::EqualizeTo(IHvxMemoryIpp* dest, double strength, double gamma)
{
    RequireFormat({1, 2, 4}, "EqualizeTo: format not supported");
    RequireSameImage(dest, "EqualizeTo");
    const IppiSize size{width_, height_};
    if (pixelFormat_ == 2) {
        // Brightness only: the HSV value is equalised.
        FilterHsvValue(data_, step_, size, dest->GetData(), dest->GetStep(), [&](const TRaster& value) {
            EqualizeGray(IppFormat8uC1, value->GetData(), value->GetStep(), size, value->GetData(), value->GetStep(), strength, gamma);
        });
        return;
    }
    EqualizeGray(pixelFormat_, data_, step_, size, dest->GetData(), dest->GetStep(), strength, gamma);
}

void TImageProcessor::Equalize(double strength, double gamma)
{
    RequireFormat({1, 2, 4}, "EqualizeTo: format not supported");
    if (pixelFormat_ != 2) {
        // The counts are taken first, and the blend reads each sample before it writes it: the
        // raster is its own destination.
        EqualizeGray(pixelFormat_, data_, step_, IppiSize{width_, height_}, data_, step_, strength, gamma);
        return;
    }
    TRaster result = NewRaster(pixelFormat_, width_, height_);
    EqualizeTo(result.get(), strength, gamma);
    CopyBack(result.get());
}

// --- neighbourhood filters ---------------------------------------------------------------------

void TImageProcessor::AverageI(int32_t n)
{
    RequireFormat({1, 2, 4}, "AverageI: format not supported");
    const int32_t h = (std::max(n, 1) + 1) / 2;
    const IppiSize size{width_, height_};
    const IppiSize mask{2 * h, 2 * h};
    const IppiPoint anchor{h, h};
    const TRaster bordered = Bordered(pixelFormat_, data_, step_, size, 2 * h, 2 * h, h, h);
    const int32_t bs = bordered->GetStep();
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiFilterBox_8u_C1R(PixelsOf<Ipp8u>(bordered, h, h), bs, static_cast<Ipp8u*>(data_), step_, size, mask, anchor)); break;
    case 2: CheckIppStatus(ippiFilterBox_8u_C3R(PixelsOf<Ipp8u>(bordered, h, h), bs, static_cast<Ipp8u*>(data_), step_, size, mask, anchor)); break;
    default: CheckIppStatus(ippiFilterBox_16u_C1R(PixelsOf<Ipp16u>(bordered, h, h), bs, static_cast<Ipp16u*>(data_), step_, size, mask, anchor)); break;
    }
}

void TImageProcessor::StFilterTo(void* dest, int32_t destStep, int32_t area, int32_t threshold, int32_t effect)
{
    RequireFormat({1, 4}, "StFilterTo: Datatype must be 8/16 bpp gray");
    if (dest == nullptr) CheckIppStatus(ippStsNullPtrErr);
    const IppiSize size{width_, height_};
    int32_t level = static_cast<int32_t>(Round(threshold * 256.0 / 200));
    if (IppPrecision(pixelFormat_) > 8) level <<= 8;
    // The mask: 255 over the dark regions, softened.
    TRaster mask = NewRaster(IppFormat8uC1, width_, height_);
    Threshold8uIToImage(mask.get(), level);
    TImageProcessor maskProcessor;
    maskProcessor.AttachBuffer(mask.get());
    maskProcessor.Invert();
    maskProcessor.AverageI(static_cast<int32_t>(Round(area / 300.0 * width_)));
    // The brightened copy.
    TRaster brightened = NewRaster(pixelFormat_, width_, height_);
    TImgLut lut = GrayTable(pixelFormat_);
    lut.BuildWindowRel(0, 1 - effect / 100.0, 0, 0.5);
    ApplyGrayTable(lut, pixelFormat_, data_, step_, size, brightened->GetData(), brightened->GetStep());
    TImageProcessor blend;
    blend.AttachBuffer(brightened.get());
    blend.AlphaBlendTo(dest, mask->GetData(), width_, height_, destStep, mask->GetStep());
}

void TImageProcessor::LoGFilterConv(double sigma, double amount, double threshold)
{
    RequireFormat({1, 2, 4}, "LoGFilterConv: format not supported");
    if (sigma < 0.01 || amount < 0) return;
    const IntfPtr<IInterface> busy = AutoHourGlass();
    const TLoGKernel kernel = LoGKernel(sigma, amount);
    const IppiSize size{width_, height_};
    switch (pixelFormat_) {
    case 1: LoGPlane(pixelFormat_, data_, step_, size, kernel, threshold); break;
    case 2:
        FilterHsvValue(data_, step_, size, data_, step_, [&](const TRaster& value) {
            LoGPlane(IppFormat8uC1, value->GetData(), value->GetStep(), size, kernel, threshold);
        });
        break;
    default: LoGPlane(pixelFormat_, data_, step_, size, kernel, Round(threshold * 65535 / 255)); break;
    }
}

void TImageProcessor::KodakFilterTo(IHvxMemoryIpp* dest, double percent)
{
    RequireFormat({4}, "KodakFilterTo: format not supported");
    RequireSameImage(dest, "KodakFilterTo");
    const IppiSize size{width_, height_};
    const std::vector<uint32_t> counts = LevelCounts(pixelFormat_, data_, step_, size);
    uint64_t total = 0;
    for (const uint32_t count : counts) total += count;
    int32_t top = 65535;
    while (top > 32768 && counts[top] == 0) --top;
    int32_t bottom = top;
    uint64_t accumulated = 0;
    for (;;) {
        accumulated += counts[bottom];
        if (percent <= accumulated * 100.0 / total || bottom == 0) break;
        --bottom;
    }
    TImgLut lut(pixelFormat_, TImgLut::Mode16);
    lut.BuildWindow(bottom, top, 0, 0.5);
    lut.Apply16u(static_cast<const Ipp16u*>(data_), step_, size, dest->GetStep(), static_cast<Ipp16u*>(dest->GetData()));
    // The levels below the window keep their unfiltered value.
    TRaster mask = NewRaster(IppFormat8uC1, width_, height_);
    CheckIppStatus(ippiCompareC_16u_C1R(static_cast<const Ipp16u*>(data_), step_, static_cast<Ipp16u>(bottom), PixelsOf<Ipp8u>(mask),
                                        mask->GetStep(), size, ippCmpGreaterEq));
    TImageProcessor maskProcessor;
    maskProcessor.AttachBuffer(mask.get());
    maskProcessor.Invert();
    AlphaBlendToImage(dest, mask.get());
}

TGaussianKernel GaussianKernel(double sigma)
{
    TGaussianKernel kernel;
    kernel.Size = KernelSizeOf(sigma, "GaussianKernel");
    kernel.Radius = kernel.Size / 2;
    orbenta::GaussianKernel(sigma, kernel.Size, kernel.Taps);
    return kernel;
}

void TImageProcessor::BlurTo(void* dest, int32_t destStep, double sigma)
{
    RequireFormat({1, 2, 4}, "BlurTo: format not supported");
    const TGaussianKernel kernel = GaussianKernel(sigma);
    const int32_t k = kernel.Size;
    const std::vector<Ipp32f>& taps = kernel.Taps;
    const IppiSize size{width_, height_};
    // A destination that is the source itself blurs a copy: the strips read rows around them.
    TRaster copy;
    const void* source = data_;
    int32_t sourceStep = step_;
    if (dest == data_) {
        copy = NewRaster(pixelFormat_, width_, height_);
        CopyTo(copy->GetData(), copy->GetStep());
        source = copy->GetData();
        sourceStep = copy->GetStep();
    }
    // Several bands per thread, shared out as the threads come free: every row costs alike, and a
    // thread the system runs late holds up the call less.
    ForEachRowBandShared(height_, int64_t{8} * k * width_ * IppBytes(pixelFormat_), [&](int32_t first, int32_t end) {
        TBlurStrips(pixelFormat_, source, sourceStep, size, taps, dest, destStep).Run(first, end);
    });
}

void TImageProcessor::BlurToImage(IHvxMemoryIpp* dest, double sigma)
{
    RequireFormat({1, 2, 4}, "BlurTo: format not supported");
    RequireSameImage(dest, "BlurTo");
    BlurTo(dest->GetData(), dest->GetStep(), sigma);
}

void TImageProcessor::Blur(double sigma)
{
    if (sigma == 0) return;
    RequireFormat({1, 2, 4}, "BlurTo: format not supported");
    TRaster result = NewRaster(pixelFormat_, width_, height_);
    BlurToImage(result.get(), sigma);
    CopyBack(result.get());
}

void TImageProcessor::FlattenTo(IHvxMemoryIpp* dest, double sigma)
{
    RequireFormat({1, 2, 4}, "FlattenTo: format not supported");
    if (pixelFormat_ != 4) return;
    BlurToImage(dest, sigma);
}

void TImageProcessor::Flatten()
{
    RequireFormat({1, 2, 4}, "FlattenTo: format not supported");
    if (pixelFormat_ != 4) return;
    Blur(25.0);
}

void TImageProcessor::WienerToImage(IHvxMemoryIpp* dest, int32_t maskSize, double noise)
{
    RequireFormat({1, 2, 4}, "WienerTo: format not supported");
    RequireSameImage(dest, "WienerTo");
    WienerTo(dest->GetData(), dest->GetStep(), noise, maskSize);
}

void TImageProcessor::Wiener(int32_t maskSize, double noise)
{
    RequireFormat({1, 2, 4}, "WienerTo: format not supported");
    TRaster result = NewRaster(pixelFormat_, width_, height_);
    WienerToImage(result.get(), maskSize, noise);
    CopyBack(result.get());
}

void TImageProcessor::WienerTo(void* dest, int32_t destStep, double noise, int32_t maskSize)
{
    RequireFormat({1, 2, 4}, "WienerTo: format not supported");
    if (maskSize < 1) CheckIppStatus(ippStsMaskSizeErr);
    const int32_t h = maskSize / 2;
    const IppiSize size{width_, height_};
    const IppiSize mask{maskSize, maskSize};
    const IppiPoint anchor{h, h};
    const TRaster bordered = Bordered(pixelFormat_, data_, step_, size, maskSize, maskSize, h, h);
    int32_t bufferSize = 0;
    CheckIppStatus(ippiFilterWienerGetBufferSize(size, mask, IppNumChannels(pixelFormat_), &bufferSize));
    const std::unique_ptr<Ipp8u, void (*)(void*)> work(ippsMalloc_8u(bufferSize), ippsFree);
    if (!work) throw EOutOfMemory(Format("WienerTo: out of memory (%d bytes)", bufferSize));
    Ipp32f levels[3] = {static_cast<Ipp32f>(noise), static_cast<Ipp32f>(noise), static_cast<Ipp32f>(noise)};
    const int32_t bs = bordered->GetStep();
    switch (pixelFormat_) {
    case 1:
        CheckIppStatus(ippiFilterWiener_8u_C1R(PixelsOf<Ipp8u>(bordered, h, h), bs, static_cast<Ipp8u*>(dest), destStep, size, mask,
                                               anchor, levels, work.get()));
        break;
    case 2:
        CheckIppStatus(ippiFilterWiener_8u_C3R(PixelsOf<Ipp8u>(bordered, h, h), bs, static_cast<Ipp8u*>(dest), destStep, size, mask,
                                               anchor, levels, work.get()));
        break;
    default: {
        // 16-bit samples through a float copy of the bordered raster.
        const TRaster values = ToFloat(pixelFormat_, bordered->GetData(), bs, SizeOf(bordered));
        TRaster filtered = NewRaster(IppFormat32fC1, width_, height_);
        CheckIppStatus(ippiFilterWiener_32f_C1R(PixelsOf<Ipp32f>(values, h, h), values->GetStep(), PixelsOf<Ipp32f>(filtered),
                                                filtered->GetStep(), size, mask, anchor, levels, work.get()));
        FromFloat(filtered, pixelFormat_, dest, destStep);
        break;
    }
    }
}

void EmbossKernel(int32_t strength, int32_t (&kernel)[9])
{
    static constexpr int32_t kBase[9] = {1, 1, -1, 1, 1, -1, 1, -1, -1};
    int32_t baseSum = 0;
    for (int i = 0; i < 9; ++i) {
        kernel[i] = kBase[i] * strength;
        baseSum += kBase[i];
    }
    kernel[4] = kBase[4] + 1 - baseSum;
}

void TImageProcessor::EmbossFilter(int32_t strength)
{
    RequireFormat({1, 2, 4}, "EmbossFilter: format not supported");
    Ipp32s kernel[9];
    EmbossKernel(strength, kernel);
    const IppiSize size{width_, height_};
    const TRaster bordered = Bordered(pixelFormat_, data_, step_, size, 3, 3, 1, 1);
    const int32_t bs = bordered->GetStep();
    const IppiSize kernelSize{3, 3};
    const IppiPoint anchor{1, 1};
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiFilter_8u_C1R(PixelsOf<Ipp8u>(bordered, 1, 1), bs, static_cast<Ipp8u*>(data_), step_, size, kernel, kernelSize, anchor, 1)); break;
    case 2: CheckIppStatus(ippiFilter_8u_C3R(PixelsOf<Ipp8u>(bordered, 1, 1), bs, static_cast<Ipp8u*>(data_), step_, size, kernel, kernelSize, anchor, 1)); break;
    default: CheckIppStatus(ippiFilter_16u_C1R(PixelsOf<Ipp16u>(bordered, 1, 1), bs, static_cast<Ipp16u*>(data_), step_, size, kernel, kernelSize, anchor, 1)); break;
    }
}

void TImageProcessor::MedianFilter(int32_t n) { MedianFilterTo(data_, step_, n); }

namespace {

// The median of the size region at src, whose border the mask reads lies around it, into dst.
void MedianOfRegion(int32_t format, const void* src, int32_t srcStep, void* dst, int32_t dstStep, IppiSize size, int32_t side)
{
    const IppiSize mask{side, side};
    const IppiPoint anchor{side / 2, side / 2};
    switch (format) {
    case 1: CheckIppStatus(ippiFilterMedian_8u_C1R(static_cast<const Ipp8u*>(src), srcStep, static_cast<Ipp8u*>(dst), dstStep, size, mask, anchor)); break;
    case 2:
        CheckIppStatus(ippiFilterMedianColor_8u_C3R(static_cast<const Ipp8u*>(src), srcStep, static_cast<Ipp8u*>(dst), dstStep, size,
                                                    side == 3 ? ippMskSize3x3 : ippMskSize5x5));
        break;
    default: CheckIppStatus(ippiFilterMedian_16u_C1R(static_cast<const Ipp16u*>(src), srcStep, static_cast<Ipp16u*>(dst), dstStep, size, mask, anchor)); break;
    }
}

}  // namespace

void TImageProcessor::MedianFilterTo(void* dest, int32_t destStep, int32_t n)
{
    RequireFormat({1, 2, 4}, "MedianFilter: format not supported");
    if (n < 1) CheckIppStatus(ippStsMaskSizeErr);
    // Colour images have two masks; the border follows the mask in use.
    const int32_t side = pixelFormat_ != 2 ? n : (n < 4 ? 3 : 5);
    const int32_t h = side / 2;
    const IppiSize size{width_, height_};
    const auto* source = static_cast<const uint8_t*>(data_);
    const auto* target = static_cast<const uint8_t*>(dest);
    const bool apart = target + static_cast<ptrdiff_t>(destStep) * height_ <= source ||
                       source + static_cast<ptrdiff_t>(step_) * height_ <= target;
    if (!apart || width_ <= 2 * h || height_ <= 2 * h) {
        // The median reads a bordered copy of the whole image (which may be the destination).
        const TRaster bordered = Bordered(pixelFormat_, data_, step_, size, side, side, h, h);
        MedianOfRegion(pixelFormat_, IppPixelPtr(h, h, bordered->GetData(), pixelFormat_, bordered->GetStep()), bordered->GetStep(),
                       dest, destStep, size, side);
        return;
    }
    // Into other pixels: the inside reads the image itself, each edge strip h pixels deep a
    // bordered copy of the 2h rows or columns at that edge.
    const auto at = [this](const void* base, int32_t step, int32_t x, int32_t y) {
        return IppPixelPtr(x, y, const_cast<void*>(base), pixelFormat_, step);
    };
    MedianOfRegion(pixelFormat_, at(data_, step_, h, h), step_, at(dest, destStep, h, h), destStep,
                   IppiSize{width_ - 2 * h, height_ - 2 * h}, side);
    if (h == 0) return;
    struct Strip {
        int32_t x, y;       // the copied block's first pixel in the image
        IppiSize block;     // the copied block
        int32_t outX, outY; // the strip's first pixel in the image
        IppiSize out;       // the strip
    };
    const Strip strips[] = {{0, 0, {width_, 2 * h}, 0, 0, {width_, h}},
                            {0, height_ - 2 * h, {width_, 2 * h}, 0, height_ - h, {width_, h}},
                            {0, 0, {2 * h, height_}, 0, h, {h, height_ - 2 * h}},
                            {width_ - 2 * h, 0, {2 * h, height_}, width_ - h, h, {h, height_ - 2 * h}}};
    for (const Strip& strip : strips) {
        const TRaster bordered = Bordered(pixelFormat_, at(data_, step_, strip.x, strip.y), step_, strip.block, side, side, h, h);
        MedianOfRegion(pixelFormat_, at(bordered->GetData(), bordered->GetStep(), h + strip.outX - strip.x, h + strip.outY - strip.y),
                       bordered->GetStep(), at(dest, destStep, strip.outX, strip.outY), destStep, strip.out, side);
    }
}

// --- adaptive equalisation and homomorphic filter ----------------------------------------------

void TImageProcessor::ClaheFilterTo(IHvxMemoryIpp* dest, int32_t regions, int32_t bins, double clipLimit, double strength,
                                    double windowBottom, double windowTop, double gamma)
{
    RequireFormat({1, 4}, "ClaheFilter: format not supported");
    if (regions <= 1) return;
    RequireSameImage(dest, "ClaheFilter");
    const IppiSize size{width_, height_};
    // The library wants whole regions: the last columns and rows are repeated up to a multiple.
    // Without any to repeat it equalises the source straight into dest (unless dest is the
    // source, which the blend reads); otherwise a padded copy in place.
    const int64_t paddedWidth = (int64_t(width_) + regions - 1) / regions * regions;
    const int64_t paddedHeight = (int64_t(height_) + regions - 1) / regions * regions;
    TRaster padded;
    if (paddedWidth != width_ || paddedHeight != height_ || dest->GetData() == data_) {
        padded = Bordered(pixelFormat_, data_, step_, size, static_cast<int32_t>(paddedWidth - width_),
                          static_cast<int32_t>(paddedHeight - height_), 0, 0);
    }
    const void* const from = padded ? padded->GetData() : data_;
    const int32_t fromStep = padded ? padded->GetStep() : step_;
    void* const equalised = padded ? padded->GetData() : dest->GetData();
    const int32_t es = padded ? padded->GetStep() : dest->GetStep();
    const auto w = static_cast<int>(paddedWidth), h = static_cast<int>(paddedHeight);
    const int32_t result =
        pixelFormat_ == 1 ? Clahe8u(static_cast<const Ipp8u*>(from), fromStep, static_cast<Ipp8u*>(equalised), es, w, h, 0, 255,
                                    regions, regions, bins, clipLimit)
                          : Clahe16u(static_cast<const Ipp16u*>(from), fromStep, static_cast<Ipp16u*>(equalised), es, w, h, 0,
                                     65535, regions, regions, bins, clipLimit);
    if (result != 0) throw Exception(Format("ClaheFilter: error %d", result));
    if (pixelFormat_ == 1) {
        TImgLut lut(pixelFormat_, TImgLut::Mode8);
        lut.BuildWindowRel(0, 1, gamma, 0.5);
        lut.Apply8u(static_cast<Ipp8u*>(equalised), es, size, es, static_cast<Ipp8u*>(equalised));
        BlendByStrength(pixelFormat_, equalised, es, data_, step_, dest->GetData(), dest->GetStep(), size, strength);
        return;
    }
    // Full strength keeps the equalised pixels that are already in dest: no blend pass.
    if (!(strength >= 1 && equalised == dest->GetData()))
        BlendByStrength(pixelFormat_, equalised, es, data_, step_, dest->GetData(), dest->GetStep(), size, strength);
    // The whole range without gamma maps every level to itself: no table of 65536 levels to build.
    if (windowBottom == 0 && windowTop == 1 && gamma == 0) return;
    TImgLut lut(pixelFormat_, TImgLut::Mode16);
    lut.BuildWindowRel(windowBottom, windowTop, gamma, 0.5);
    if (lut.IsIdentity()) return;
    auto* pixels = static_cast<Ipp16u*>(dest->GetData());
    lut.Apply16u(pixels, dest->GetStep(), size, dest->GetStep(), pixels);
}

void TImageProcessor::ClaheFilter(int32_t regions, int32_t bins, double clipLimit, double strength, double windowBottom,
                                  double windowTop, double gamma)
{
    RequireFormat({1, 4}, "ClaheFilter: format not supported");
    if (regions <= 1) return;
    TRaster result = NewRaster(pixelFormat_, width_, height_);
    ClaheFilterTo(result.get(), regions, bins, clipLimit, strength, windowBottom, windowTop, gamma);
    CopyBack(result.get());
}

void TImageProcessor::FilterHomomorphic(IHvxMemoryIpp* spectrum, double cutOff, double sharpness, double highGain, double lowGain)
{
    RequireFormat({1, 4}, "FilterHomomorphic: format not supported");
    // A cut-off of 0 would make every weight undefined (0 / 0 at frequency 0).
    if (!(cutOff > 0)) throw Exception(Format("FilterHomomorphic: cut-off %g must be above 0", cutOff));
    const IppiSize size{width_, height_};
    // ln(1 + image), transformed in place into its packed spectrum and back.
    const TRaster values = ToFloat(pixelFormat_, data_, step_, size);
    const int32_t vs = values->GetStep();
    Ipp32f* const pixels = PixelsOf<Ipp32f>(values);
    CheckIppStatus(ippiAddC_32f_C1IR(1.0f, pixels, vs, size));
    CheckIppStatus(ippiLn_32f_C1IR(pixels, vs, size));
    IppiDFTSpec_R_32f* rawSpec = nullptr;
    CheckIppStatus(ippiDFTInitAlloc_R_32f(&rawSpec, size, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate));
    const std::unique_ptr<IppiDFTSpec_R_32f, TDftSpecFree> spec(rawSpec);
    CheckIppStatus(ippiDFTFwd_RToPack_32f_C1IR(pixels, vs, spec.get(), nullptr));
    const THomomorphicWeights weights{cutOff, sharpness, highGain, lowGain, size};
    WeighPackedSpectrum(weights, pixels, vs);
    if (spectrum != nullptr) WriteSpectrum(weights, spectrum);
    CheckIppStatus(ippiDFTInv_PackToR_32f_C1IR(pixels, vs, spec.get(), nullptr));
    CheckIppStatus(ippiExp_32f_C1IR(pixels, vs, size));
    CheckIppStatus(ippiSubC_32f_C1IR(1.0f, pixels, vs, size));
    FromFloat(values, pixelFormat_, data_, step_);
}

// --- shared -----------------------------------------------------------------------------------

void TImageProcessor::RequireSameImage(IHvxMemoryIpp* buffer, const char* operation) const
{
    if (buffer == nullptr) throw Exception("Image processor: no image buffer given");
    const TPoint size = buffer->GetDimensions();
    if (buffer->GetPixelFormat() != pixelFormat_ || size.X != width_ || size.Y != height_) {
        throw Exception(Format("%s: images must have same formats", operation));
    }
}

// The rows of a temporary raster of the attached format and size back into the attached raster.
void TImageProcessor::CopyBack(IHvxMemoryIpp* from)
{
    TImageProcessor source;
    source.AttachBuffer(from);
    source.CopyTo(data_, step_);
}

}  // namespace orbenta
