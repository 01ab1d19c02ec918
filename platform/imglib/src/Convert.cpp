// Depth conversions, bit reduction and palette lookups.
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

template <class D>
D Saturate(double v)
{
    if (v <= static_cast<double>(std::numeric_limits<D>::lowest())) return std::numeric_limits<D>::lowest();
    if (v >= static_cast<double>(std::numeric_limits<D>::max())) return std::numeric_limits<D>::max();
    return static_cast<D>(v);
}

double RoundBy(double v, IppRoundMode mode)
{
    switch (mode) {
    case ippRndZero: return std::trunc(v);
    case ippRndFinancial: return std::round(v);  // halves away from zero
    default: return std::nearbyint(v);           // halves to even
    }
}

// Float samples to nearest unsigned integers, halves to even, saturated: the sample is clamped to
// the target's range first, where adding and taking away 2^52 leaves the integer that nearbyint
// gives (both round by the current mode), without a call per sample.
template <class D>
void RoundRowToUnsigned(const float* s, D* d, int count)
{
    constexpr double top = std::numeric_limits<D>::max();
    constexpr double shifter = 4503599627370496.0;  // 2^52
    for (int i = 0; i < count; ++i) {
        double v = s[i];
        v = v > 0 ? (v < top ? v : top) : (v == v ? 0.0 : v);  // NaN stays NaN, as with nearbyint
        d[i] = static_cast<D>((v + shifter) - shifter);
    }
}

// Sample-wise conversion; integer targets saturate, float sources are rounded by mode.
template <class S, class D, int Cn>
IppStatus Convert(const S* src, int srcStep, D* dst, int dstStep, IppiSize size, IppRoundMode mode = ippRndNear)
{
    if (IppStatus s = CheckRaster(src, srcStep, size, Cn * sizeof(S))) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(D))) return s;
    if (mode != ippRndZero && mode != ippRndNear && mode != ippRndFinancial) return ippStsBadArgErr;
    if constexpr (std::is_same_v<S, float> && std::is_unsigned_v<D>) {
        if (mode == ippRndNear) {
            for (int y = 0; y < size.height; ++y) RoundRowToUnsigned(Row<S>(src, srcStep, y), Row<D>(dst, dstStep, y), size.width * Cn);
            return ippStsNoErr;
        }
    }
    for (int y = 0; y < size.height; ++y) {
        const S* s = Row<S>(src, srcStep, y);
        D* d = Row<D>(dst, dstStep, y);
        for (int i = 0; i < size.width * Cn; ++i) {
            if constexpr (std::is_floating_point_v<D>) {
                d[i] = static_cast<D>(s[i]);
            } else if constexpr (std::is_floating_point_v<S>) {
                d[i] = Saturate<D>(RoundBy(static_cast<double>(s[i]), mode));
            } else {
                d[i] = Saturate<D>(static_cast<double>(s[i]));
            }
        }
    }
    return ippStsNoErr;
}

template <class S>
IppStatus Palette(const S* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size, const Ipp8u* table, int bits)
{
    if (table == nullptr) return ippStsNullPtrErr;
    if (IppStatus s = CheckRaster(src, srcStep, size, sizeof(S))) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, 3)) return s;
    if (bits < 1 || bits > static_cast<int>(8 * sizeof(S))) return ippStsRangeErr;
    const uint32_t mask = (1u << bits) - 1;
    for (int y = 0; y < size.height; ++y) {
        const S* s = Row<S>(src, srcStep, y);
        Ipp8u* d = Row<Ipp8u>(dst, dstStep, y);
        for (int x = 0; x < size.width; ++x) {
            const Ipp8u* entry = table + 3 * (s[x] & mask);
            d[3 * x] = entry[0];
            d[3 * x + 1] = entry[1];
            d[3 * x + 2] = entry[2];
        }
    }
    return ippStsNoErr;
}

}  // namespace

#define OB_CONVERT(suffix, S, D, Cn)                                                               \
    OB_IMGLIB_API IppStatus ippiConvert_##suffix(const S* src, int srcStep, D* dst, int dstStep, IppiSize size) \
    {                                                                                              \
        return Convert<S, D, Cn>(src, srcStep, dst, dstStep, size);                                \
    }
OB_CONVERT(8u16u_C1R, Ipp8u, Ipp16u, 1)
OB_CONVERT(8u32f_C1R, Ipp8u, Ipp32f, 1)
OB_CONVERT(8u32f_C3R, Ipp8u, Ipp32f, 3)
OB_CONVERT(16u32f_C1R, Ipp16u, Ipp32f, 1)
OB_CONVERT(16u8u_C1R, Ipp16u, Ipp8u, 1)
OB_CONVERT(16u8u_C3R, Ipp16u, Ipp8u, 3)
OB_CONVERT(16s8u_C1R, Ipp16s, Ipp8u, 1)
OB_CONVERT(16s8u_C3R, Ipp16s, Ipp8u, 3)
#undef OB_CONVERT

#define OB_CONVERT_ROUND(suffix, S, D, Cn)                                                         \
    OB_IMGLIB_API IppStatus ippiConvert_##suffix(const S* src, int srcStep, D* dst, int dstStep, IppiSize size, \
                                                 IppRoundMode mode)                                \
    {                                                                                              \
        return Convert<S, D, Cn>(src, srcStep, dst, dstStep, size, mode);                          \
    }
OB_CONVERT_ROUND(32f8u_C1R, Ipp32f, Ipp8u, 1)
OB_CONVERT_ROUND(32f8u_C3R, Ipp32f, Ipp8u, 3)
OB_CONVERT_ROUND(32f16u_C1R, Ipp32f, Ipp16u, 1)
#undef OB_CONVERT_ROUND

// 16 to 8 bits onto `levels` evenly spaced output levels, each sample going to the nearest
// level. Only the undithered, noise-free form is offered.
OB_IMGLIB_API IppStatus ippiReduceBits_16u8u_C1R(const Ipp16u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                                                 int noise, IppiDitherType dither, int levels)
{
    if (IppStatus s = CheckRaster(src, srcStep, size, 2)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, 1)) return s;
    if (levels < 2 || levels > 256 || noise < 0 || noise > 100) return ippStsBadArgErr;
    if (dither != ippDitherNone || noise != 0) return ippStsNotSupportedModeErr;
    const int64_t steps = levels - 1;
    if (levels == 256) {
        // Every level its own: the nearest of 256, v div 65535 with v = s x 255 + 32767 < 2^24,
        // which is (v + v / 65536 + 1) / 65536 there: shifts and adds that run on vectors.
        for (int y = 0; y < size.height; ++y) {
            const Ipp16u* s = Row<Ipp16u>(src, srcStep, y);
            Ipp8u* d = Row<Ipp8u>(dst, dstStep, y);
            for (int x = 0; x < size.width; ++x) {
                const uint32_t v = uint32_t{s[x]} * 255u + 32767u;
                d[x] = static_cast<Ipp8u>((v + (v >> 16) + 1u) >> 16);
            }
        }
        return ippStsNoErr;
    }
    for (int y = 0; y < size.height; ++y) {
        const Ipp16u* s = Row<Ipp16u>(src, srcStep, y);
        Ipp8u* d = Row<Ipp8u>(dst, dstStep, y);
        for (int x = 0; x < size.width; ++x) {
            const int64_t level = (s[x] * steps + 32767) / 65535;
            d[x] = static_cast<Ipp8u>((level * 255 + steps / 2) / steps);
        }
    }
    return ippStsNoErr;
}

// Three-byte palette entries selected by the low `bits` bits of each sample.
OB_IMGLIB_API IppStatus ippiLUTPalette_8u24u_C1R(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                                                 const Ipp8u* table, int bits)
{
    return Palette(src, srcStep, dst, dstStep, size, table, bits);
}

OB_IMGLIB_API IppStatus ippiLUTPalette_16u24u_C1R(const Ipp16u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize size,
                                                  const Ipp8u* table, int bits)
{
    return Palette(src, srcStep, dst, dstStep, size, table, bits);
}

}  // namespace orbenta
