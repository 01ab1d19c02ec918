// Arithmetic, logic, alpha composition, comparison and shift entries.
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

// Applies op to every sample of a raster in place.
template <class T, int Cn, class Op>
IppStatus ForEachInPlace(T* srcDst, int step, IppiSize size, Op op)
{
    // The third check value is the size of a pixel in bytes, for example 12 for three Ipp32f
    // channels. A failed check returns its status before a sample is touched.
    if (IppStatus s = CheckRaster(srcDst, step, size, Cn * sizeof(T))) return s;
    for (int y = 0; y < size.height; ++y) {
        T* row = Row<T>(srcDst, step, y);
        for (int x = 0; x < size.width; ++x) {
            // Channels are interleaved, so sample c of pixel x is at x * Cn + c. The operation
            // also receives c, which lets the three-channel entries use a different constant for
            // each channel.
            for (int c = 0; c < Cn; ++c) row[x * Cn + c] = op(row[x * Cn + c], c);
        }
    }
    return ippStsNoErr;
}

// Applies op to every sample of src and stores the results in dst. Each sample is read before its
// own position is written and no other one is needed, so src and dst may be the same raster with
// the same step; the in-place logarithms rely on this.
template <class T, int Cn, class Op>
IppStatus ForEach(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, Op op)
{
    if (IppStatus s = CheckRaster(src, srcStep, size, Cn * sizeof(T))) return s;
    // Both rasters are checked before the loop, so a bad destination is reported without a partial
    // result.
    if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(T))) return s;
    for (int y = 0; y < size.height; ++y) {
        const T* s = Row<T>(src, srcStep, y);
        T* d = Row<T>(dst, dstStep, y);
        for (int x = 0; x < size.width; ++x) {
            for (int c = 0; c < Cn; ++c) d[x * Cn + c] = op(s[x * Cn + c], c);
        }
    }
    return ippStsNoErr;
}

// ln with the warning statuses of the vector form.
template <int Cn>
IppStatus LnRaster(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size)
{
    // The lambda records the warning here by reference, because the loop itself reports only
    // raster errors.
    IppStatus warning = ippStsNoErr;
    const IppStatus s = ForEach<Ipp32f, Cn>(src, srcStep, dst, dstStep, size, [&](Ipp32f v, int) {
        // A negative sample outranks a zero. For the samples 0, -1, 0 the warning becomes
        // ippStsLnZeroArg, then ippStsLnNegArg, and the last zero no longer changes it. NaN fails
        // both comparisons and raises no warning.
        if (v < 0) warning = ippStsLnNegArg;
        else if (v == 0 && warning == ippStsNoErr) warning = ippStsLnZeroArg;
        // The loop goes on after a warning: zero is stored as minus infinity and a negative sample
        // as NaN, so the whole destination is filled.
        return std::log(v);
    });
    // A raster error takes precedence; without one the caller gets the warning, which is positive
    // and so must not be taken for a failure.
    return s != ippStsNoErr ? s : warning;
}

// Shifts an unsigned sample left and drops the bits that leave its type. For 8 bits, 0x81 shifted
// by 1 is 0x102 in the wider type and becomes 0x02.
template <class T>
T ShiftLeft(T v, Ipp32u n)
{
    // Counts from the sample width upwards give 0 without shifting, since a C++ shift by 32 or
    // more on a 32-bit value is undefined.
    return n >= 8 * sizeof(T) ? T(0) : static_cast<T>(static_cast<uint32_t>(v) << n);
}

// Shifts right, filling with the sign for signed types and with zeros for unsigned ones.
template <class T>
T ShiftRight(T v, Ipp32u n)
{
    // The count is limited to the width less one, which leaves nothing but sign bits. A 16-bit -5
    // shifted by 20 is shifted by 15 and gives -1, while a positive sample gives 0.
    if constexpr (std::is_signed_v<T>) return static_cast<T>(v >> std::min<Ipp32u>(n, 8 * sizeof(T) - 1));
    return n >= 8 * sizeof(T) ? T(0) : static_cast<T>(v >> n);
}

// Alpha composition with constant alphas (alpha / max of the type as the weight).
template <class T, int Cn>
IppStatus AlphaCompC(const T* a, int aStep, T alphaA, const T* b, int bStep, T alphaB, T* dst, int dstStep, IppiSize size,
                     IppiAlphaType type)
{
    if (IppStatus s = CheckRaster(a, aStep, size, Cn * sizeof(T))) return s;
    if (IppStatus s = CheckRaster(b, bStep, size, Cn * sizeof(T))) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, Cn * sizeof(T))) return s;
    // The largest value of the type, 255 or 65535 for the entries below, serves both as the full
    // alpha and as the saturation limit.
    constexpr double top = std::numeric_limits<T>::max();
    const double wa = alphaA / top, wb = alphaB / top;
    double ka = 0, kb = 0;  // weights of A and B
    // Each mode reduces to one weight per image, and a weight that a case does not set stays 0.
    // For ippAlphaOver with 8-bit alphas 51 and 255, wa is 0.2 and wb is 1, so ka is 0.2 and kb is
    // 0.8; samples 100 and 200 give 20 + 160 = 180. The result is not divided by the combined
    // alpha.
    switch (type) {
    case ippAlphaOver: ka = wa; kb = (1 - wa) * wb; break;
    // Here B contributes only its alpha; its samples have weight 0.
    case ippAlphaIn: ka = wa * wb; break;
    case ippAlphaOut: ka = wa * (1 - wb); break;
    case ippAlphaATop: ka = wa * wb; kb = (1 - wa) * wb; break;
    case ippAlphaXor: ka = wa * (1 - wb); kb = (1 - wa) * wb; break;
    case ippAlphaPlus: ka = wa; kb = wb; break;
    // An unknown mode is refused before the destination is written.
    default: return ippStsBadArgErr;
    }
    // Exact comparison works here because a full alpha divided by top is exactly 1 and a zero
    // alpha exactly 0. ippAlphaOver with a full alphaA, for instance, gives weights 1 and 0 and
    // ends up in this shortcut.
    if ((ka == 1 && kb == 0) || (ka == 0 && kb == 1)) {
        // One image whole, the other not at all: the result is that image's samples.
        const T* from = ka == 1 ? a : b;
        const int fromStep = ka == 1 ? aStep : bStep;
        // When the chosen image already is the destination, there is nothing to copy.
        if (from == dst && fromStep == dstStep) return ippStsNoErr;
        // Both views have the same size and type, so the copy goes into the caller's rows and no
        // new buffer is allocated.
        ViewType(from, fromStep, size, CV_MAKETYPE(kDepth<T>, Cn)).copyTo(View<T, Cn>(dst, dstStep, size));
        return ippStsNoErr;
    }
    for (int y = 0; y < size.height; ++y) {
        const T* ra = Row<T>(a, aStep, y);
        const T* rb = Row<T>(b, bStep, y);
        T* d = Row<T>(dst, dstStep, y);
        // The weights are the same for all channels, so the row is treated as one run of width *
        // Cn samples.
        for (int i = 0; i < size.width * Cn; ++i) {
            // In the default rounding mode a half goes to the even neighbour, so 2.5 becomes 2.
            // Both inputs are read before d[i] is written, which allows dst to be one of the
            // images with the same step.
            const double v = std::nearbyint(ka * ra[i] + kb * rb[i]);
            // ippAlphaPlus can exceed the range: with two full alphas, 200 + 100 = 300 is stored
            // as 255. The weights are never negative, so no lower limit is needed.
            d[i] = v >= top ? static_cast<T>(top) : static_cast<T>(v);
        }
    }
    return ippStsNoErr;
}

// The default branch stands for ippCmpGreater, which holds only because CompareC refuses other
// codes first. With a NaN operand every comparison is false.
template <class T>
bool Compare(T a, T b, IppCmpOp op)
{
    switch (op) {
    case ippCmpLess: return a < b;
    case ippCmpLessEq: return a <= b;
    case ippCmpEq: return a == b;
    case ippCmpGreaterEq: return a >= b;
    default: return a > b;
    }
}

// 255 where the comparison holds for every channel of the pixel, else 0.
template <class T, int Cn>
IppStatus CompareC(const T* src, int srcStep, const T* value, Ipp8u* dst, int dstStep, IppiSize size, IppCmpOp op)
{
    if (value == nullptr) return ippStsNullPtrErr;
    if (IppStatus s = CheckRaster(src, srcStep, size, Cn * sizeof(T))) return s;
    // The destination is a mask of one byte per pixel, whatever the number of source channels.
    if (IppStatus s = CheckRaster(dst, dstStep, size, 1)) return s;
    // Without this check a code outside the enumeration would be compared as "greater".
    if (op < ippCmpLess || op > ippCmpGreater) return ippStsBadArgErr;
    for (int y = 0; y < size.height; ++y) {
        const T* s = Row<T>(src, srcStep, y);
        Ipp8u* d = Row<Ipp8u>(dst, dstStep, y);
        for (int x = 0; x < size.width; ++x) {
            bool all = true;
            // The loop stops at the first channel that fails. With ippCmpLess, the pixel 10, 20,
            // 30 against 15, 15, 40 fails at the second channel and gives 0.
            for (int c = 0; c < Cn && all; ++c) all = Compare(s[x * Cn + c], value[c], op);
            d[x] = all ? 255 : 0;
        }
    }
    return ippStsNoErr;
}

}  // namespace

// Each use defines four entries: one and three channels, each in place and from source to
// destination. The expression is pasted into the lambdas, so it has to call the sample v.
#define OB_UNARY_32F(name, expr)                                                                   \
    OB_IMGLIB_API IppStatus ippi##name##_32f_C1IR(Ipp32f* srcDst, int step, IppiSize size)        \
    {                                                                                              \
        return ForEachInPlace<Ipp32f, 1>(srcDst, step, size, [](Ipp32f v, int) { return expr; }); \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippi##name##_32f_C3IR(Ipp32f* srcDst, int step, IppiSize size)        \
    {                                                                                              \
        return ForEachInPlace<Ipp32f, 3>(srcDst, step, size, [](Ipp32f v, int) { return expr; }); \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippi##name##_32f_C1R(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size) \
    {                                                                                              \
        return ForEach<Ipp32f, 1>(src, srcStep, dst, dstStep, size, [](Ipp32f v, int) { return expr; }); \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippi##name##_32f_C3R(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size) \
    {                                                                                              \
        return ForEach<Ipp32f, 3>(src, srcStep, dst, dstStep, size, [](Ipp32f v, int) { return expr; }); \
    }
// A result too large for a float becomes infinity, and the status still is ippStsNoErr.
OB_UNARY_32F(Exp, std::exp(v))
OB_UNARY_32F(Abs, std::fabs(v))
#undef OB_UNARY_32F

OB_IMGLIB_API IppStatus ippiLn_32f_C1IR(Ipp32f* srcDst, int step, IppiSize size) { return LnRaster<1>(srcDst, step, srcDst, step, size); }
// The raster is passed as both source and destination, with one step for both.
OB_IMGLIB_API IppStatus ippiLn_32f_C3IR(Ipp32f* srcDst, int step, IppiSize size) { return LnRaster<3>(srcDst, step, srcDst, step, size); }
OB_IMGLIB_API IppStatus ippiLn_32f_C1R(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size)
{
    return LnRaster<1>(src, srcStep, dst, dstStep, size);
}
OB_IMGLIB_API IppStatus ippiLn_32f_C3R(const Ipp32f* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size)
{
    return LnRaster<3>(src, srcStep, dst, dstStep, size);
}

// |v| of 16-bit signed samples saturates -32768 to 32767.
#define OB_ABS_16S(suffix, Cn)                                                                     \
    OB_IMGLIB_API IppStatus ippiAbs_16s_##suffix##R(const Ipp16s* src, int srcStep, Ipp16s* dst, int dstStep, IppiSize size) \
    {                                                                                              \
        return ForEach<Ipp16s, Cn>(src, srcStep, dst, dstStep, size,                               \
                                   [](Ipp16s v, int) { return static_cast<Ipp16s>(v == -32768 ? 32767 : (v < 0 ? -v : v)); }); \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippiAbs_16s_##suffix##IR(Ipp16s* srcDst, int step, IppiSize size)     \
    {                                                                                              \
        return ForEachInPlace<Ipp16s, Cn>(srcDst, step, size,                                      \
                                          [](Ipp16s v, int) { return static_cast<Ipp16s>(v == -32768 ? 32767 : (v < 0 ? -v : v)); }); \
    }
// The lowest value is tested apart because its negation, 32768, fits the int used for the
// calculation but not the 16-bit result.
OB_ABS_16S(C1, 1)
OB_ABS_16S(C3, 3)
#undef OB_ABS_16S

OB_IMGLIB_API IppStatus ippiAddC_32f_C1IR(Ipp32f value, Ipp32f* srcDst, int step, IppiSize size)
{
    // The constant entries from here to ippiMulC calculate in float without limiting the result,
    // so infinities and NaN pass through with a success status.
    return ForEachInPlace<Ipp32f, 1>(srcDst, step, size, [value](Ipp32f v, int) { return v + value; });
}
OB_IMGLIB_API IppStatus ippiAddC_32f_C1R(const Ipp32f* src, int srcStep, Ipp32f value, Ipp32f* dst, int dstStep, IppiSize size)
{
    return ForEach<Ipp32f, 1>(src, srcStep, dst, dstStep, size, [value](Ipp32f v, int) { return v + value; });
}
OB_IMGLIB_API IppStatus ippiSubC_32f_C1IR(Ipp32f value, Ipp32f* srcDst, int step, IppiSize size)
{
    // The constant is subtracted from the sample, not the other way round: sample 10 with value 3
    // gives 7.
    return ForEachInPlace<Ipp32f, 1>(srcDst, step, size, [value](Ipp32f v, int) { return v - value; });
}
OB_IMGLIB_API IppStatus ippiSubC_32f_C1R(const Ipp32f* src, int srcStep, Ipp32f value, Ipp32f* dst, int dstStep, IppiSize size)
{
    return ForEach<Ipp32f, 1>(src, srcStep, dst, dstStep, size, [value](Ipp32f v, int) { return v - value; });
}
OB_IMGLIB_API IppStatus ippiMulC_32f_C1IR(Ipp32f value, Ipp32f* srcDst, int step, IppiSize size)
{
    return ForEachInPlace<Ipp32f, 1>(srcDst, step, size, [value](Ipp32f v, int) { return v * value; });
}
OB_IMGLIB_API IppStatus ippiMulC_32f_C1R(const Ipp32f* src, int srcStep, Ipp32f value, Ipp32f* dst, int dstStep, IppiSize size)
{
    return ForEach<Ipp32f, 1>(src, srcStep, dst, dstStep, size, [value](Ipp32f v, int) { return v * value; });
}

namespace {

// srcDst := srcDst - src.
template <int Cn>
IppStatus SubInPlace(const Ipp32f* src, int srcStep, Ipp32f* srcDst, int srcDstStep, IppiSize size)
{
    // This has a loop of its own because the operation of ForEachInPlace sees only one raster. The
    // pixel size is Cn floats of 4 bytes.
    if (IppStatus s = CheckRaster(src, srcStep, size, Cn * 4)) return s;
    if (IppStatus s = CheckRaster(srcDst, srcDstStep, size, Cn * 4)) return s;
    for (int y = 0; y < size.height; ++y) {
        const Ipp32f* s = Row<Ipp32f>(src, srcStep, y);
        Ipp32f* d = Row<Ipp32f>(srcDst, srcDstStep, y);
        for (int i = 0; i < size.width * Cn; ++i) d[i] -= s[i];
    }
    return ippStsNoErr;
}

}  // namespace

// The first raster is what is subtracted and the second one holds the result: 3 in src and 10 in
// srcDst leave 7 in srcDst.
OB_IMGLIB_API IppStatus ippiSub_32f_C1IR(const Ipp32f* src, int srcStep, Ipp32f* srcDst, int srcDstStep, IppiSize size)
{
    return SubInPlace<1>(src, srcStep, srcDst, srcDstStep, size);
}
OB_IMGLIB_API IppStatus ippiSub_32f_C3IR(const Ipp32f* src, int srcStep, Ipp32f* srcDst, int srcDstStep, IppiSize size)
{
    return SubInPlace<3>(src, srcStep, srcDst, srcDstStep, size);
}

// Complex products.
OB_IMGLIB_API IppStatus ippiMul_32fc_C1R(const Ipp32fc* a, int aStep, const Ipp32fc* b, int bStep, Ipp32fc* dst, int dstStep,
                                         IppiSize size)
{
    // A pixel is one Ipp32fc, that is two floats or 8 bytes.
    if (IppStatus s = CheckRaster(a, aStep, size, 8)) return s;
    if (IppStatus s = CheckRaster(b, bStep, size, 8)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, 8)) return s;
    for (int y = 0; y < size.height; ++y) {
        const Ipp32fc* ra = Row<Ipp32fc>(a, aStep, y);
        const Ipp32fc* rb = Row<Ipp32fc>(b, bStep, y);
        Ipp32fc* d = Row<Ipp32fc>(dst, dstStep, y);
        for (int x = 0; x < size.width; ++x) {
            // Both parts are calculated before the store. Writing the real part straight into d[x]
            // would spoil the imaginary part whenever dst is one of the factors. Example: (1 + 2i)
            // * (3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
            const Ipp32fc p{ra[x].re * rb[x].re - ra[x].im * rb[x].im, ra[x].re * rb[x].im + ra[x].im * rb[x].re};
            d[x] = p;
        }
    }
    return ippStsNoErr;
}
OB_IMGLIB_API IppStatus ippiMul_32fc_C1IR(const Ipp32fc* src, int srcStep, Ipp32fc* srcDst, int srcDstStep, IppiSize size)
{
    // The second factor is also the destination, which the temporary product in the called entry
    // permits.
    return ippiMul_32fc_C1R(src, srcStep, srcDst, srcDstStep, srcDst, srcDstStep, size);
}

// The operands are widened to int for the exclusive or, hence the cast back to T. Applying the
// same value twice restores the samples, and a value with all bits set inverts them.
#define OB_XOR(suffix, T)                                                                          \
    OB_IMGLIB_API IppStatus ippiXorC_##suffix##_C1IR(T value, T* srcDst, int step, IppiSize size)  \
    {                                                                                              \
        return ForEachInPlace<T, 1>(srcDst, step, size, [value](T v, int) { return static_cast<T>(v ^ value); }); \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippiXorC_##suffix##_C1R(const T* src, int srcStep, T value, T* dst, int dstStep, IppiSize size) \
    {                                                                                              \
        return ForEach<T, 1>(src, srcStep, dst, dstStep, size, [value](T v, int) { return static_cast<T>(v ^ value); }); \
    }
OB_XOR(8u, Ipp8u)
OB_XOR(16u, Ipp16u)
#undef OB_XOR

OB_IMGLIB_API IppStatus ippiXorC_8u_C3IR(const Ipp8u value[3], Ipp8u* srcDst, int step, IppiSize size)
{
    // The lambda reads the three constants through this pointer, so it is tested before the loop;
    // a null one is reported ahead of any raster error.
    if (value == nullptr) return ippStsNullPtrErr;
    // The channel index picks the constant, so value[0] applies to the first sample of each pixel.
    return ForEachInPlace<Ipp8u, 3>(srcDst, step, size, [value](Ipp8u v, int c) { return static_cast<Ipp8u>(v ^ value[c]); });
}
OB_IMGLIB_API IppStatus ippiXorC_8u_C3R(const Ipp8u* src, int srcStep, const Ipp8u value[3], Ipp8u* dst, int dstStep, IppiSize size)
{
    if (value == nullptr) return ippStsNullPtrErr;
    return ForEach<Ipp8u, 3>(src, srcStep, dst, dstStep, size, [value](Ipp8u v, int c) { return static_cast<Ipp8u>(v ^ value[c]); });
}

// The suffix forms only the exported name. The sample type and channel count are given separately
// and must agree with it, as in 16u_C3R with Ipp16u and 3.
#define OB_ALPHA_C(suffix, T, Cn)                                                                  \
    OB_IMGLIB_API IppStatus ippiAlphaCompC_##suffix(const T* a, int aStep, T alphaA, const T* b, int bStep, T alphaB, \
                                                    T* dst, int dstStep, IppiSize size, IppiAlphaType type) \
    {                                                                                              \
        return AlphaCompC<T, Cn>(a, aStep, alphaA, b, bStep, alphaB, dst, dstStep, size, type);    \
    }
// Alphas have the sample type, so full weight is 255 for the 8u entries but 65535 for the 16u
// ones; 255 passed to a 16u entry weighs only about 0.004.
OB_ALPHA_C(8u_C1R, Ipp8u, 1)
OB_ALPHA_C(8u_C3R, Ipp8u, 3)
OB_ALPHA_C(16u_C1R, Ipp16u, 1)
OB_ALPHA_C(16u_C3R, Ipp16u, 3)
#undef OB_ALPHA_C

#define OB_COMPARE_C1(suffix, T)                                                                   \
    OB_IMGLIB_API IppStatus ippiCompareC_##suffix##_C1R(const T* src, int srcStep, T value, Ipp8u* dst, int dstStep, \
                                                        IppiSize size, IppCmpOp op)                \
    {                                                                                              \
        return CompareC<T, 1>(src, srcStep, &value, dst, dstStep, size, op);                       \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippiCompareC_##suffix##_C3R(const T* src, int srcStep, const T value[3], Ipp8u* dst, \
                                                        int dstStep, IppiSize size, IppCmpOp op)   \
    {                                                                                              \
        return CompareC<T, 3>(src, srcStep, value, dst, dstStep, size, op);                        \
    }
OB_COMPARE_C1(8u, Ipp8u)
OB_COMPARE_C1(16u, Ipp16u)
OB_COMPARE_C1(16s, Ipp16s)
OB_COMPARE_C1(32f, Ipp32f)
#undef OB_COMPARE_C1

#define OB_SHIFT(name, fn, suffix, T)                                                              \
    OB_IMGLIB_API IppStatus ippi##name##_##suffix##_C1IR(Ipp32u n, T* srcDst, int step, IppiSize size) \
    {                                                                                              \
        return ForEachInPlace<T, 1>(srcDst, step, size, [n](T v, int) { return fn(v, n); });       \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippi##name##_##suffix##_C1R(const T* src, int srcStep, Ipp32u n, T* dst, int dstStep, \
                                                        IppiSize size)                             \
    {                                                                                              \
        return ForEach<T, 1>(src, srcStep, dst, dstStep, size, [n](T v, int) { return fn(v, n); }); \
    }
OB_SHIFT(LShiftC, ShiftLeft, 8u, Ipp8u)
OB_SHIFT(LShiftC, ShiftLeft, 16u, Ipp16u)
OB_SHIFT(RShiftC, ShiftRight, 8u, Ipp8u)
OB_SHIFT(RShiftC, ShiftRight, 16u, Ipp16u)
OB_SHIFT(RShiftC, ShiftRight, 16s, Ipp16s)
#undef OB_SHIFT

#define OB_SHIFT_C3(name, fn)                                                                      \
    OB_IMGLIB_API IppStatus ippi##name##_8u_C3IR(const Ipp32u n[3], Ipp8u* srcDst, int step, IppiSize size) \
    {                                                                                              \
        if (n == nullptr) return ippStsNullPtrErr;                                                 \
        return ForEachInPlace<Ipp8u, 3>(srcDst, step, size, [n](Ipp8u v, int c) { return fn(v, n[c]); }); \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippi##name##_8u_C3R(const Ipp8u* src, int srcStep, const Ipp32u n[3], Ipp8u* dst, \
                                                int dstStep, IppiSize size)                        \
    {                                                                                              \
        if (n == nullptr) return ippStsNullPtrErr;                                                 \
        return ForEach<Ipp8u, 3>(src, srcStep, dst, dstStep, size, [n](Ipp8u v, int c) { return fn(v, n[c]); }); \
    }
OB_SHIFT_C3(LShiftC, ShiftLeft)
OB_SHIFT_C3(RShiftC, ShiftRight)
#undef OB_SHIFT_C3

}  // namespace orbenta
