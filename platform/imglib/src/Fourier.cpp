// Two-dimensional Fourier transforms (complex, and real in place with the packed
// conjugate-symmetric spectrum) and magnitudes.
#include <cmath>
#include <new>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

struct IppiDFTSpec_C_32fc {
    IppiSize size;
    int flag;
};

struct IppiDFTSpec_R_32f {
    IppiSize size;
    int flag;
};

using namespace imglib;

namespace {

bool IsNormalisation(int flag)
{
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN || flag == IPP_FFT_NODIV_BY_ANY;
}

// The factor a transform of this direction applies by the normalisation flag.
double ScaleOf(int flag, IppiSize size, bool inverse)
{
    const double n = static_cast<double>(size.width) * size.height;
    if (flag == IPP_FFT_DIV_BY_SQRTN) return 1.0 / std::sqrt(n);
    if (flag == IPP_FFT_DIV_FWD_BY_N && !inverse) return 1.0 / n;
    if (flag == IPP_FFT_DIV_INV_BY_N && inverse) return 1.0 / n;
    return 1.0;
}

template <class Spec>
IppStatus NewSpec(Spec** spec, IppiSize size, int flag, IppHintAlgorithm hint)
{
    if (spec == nullptr) return ippStsNullPtrErr;
    if (size.width <= 0 || size.height <= 0) return ippStsSizeErr;
    if (!IsNormalisation(flag)) return ippStsBadArgErr;
    if (hint < ippAlgHintNone || hint > ippAlgHintAccurate) return ippStsBadArgErr;
    *spec = new (std::nothrow) Spec{size, flag};
    return *spec == nullptr ? ippStsMemAllocErr : ippStsNoErr;
}

template <class Spec>
IppStatus FreeSpec(Spec* spec)
{
    if (spec == nullptr) return ippStsNullPtrErr;
    delete spec;
    return ippStsNoErr;
}

// Forward (or inverse) transform of a complex raster with the normalisation chosen by the flag.
IppStatus Transform(const Ipp32fc* src, int srcStep, Ipp32fc* dst, int dstStep, const IppiDFTSpec_C_32fc* spec, bool inverse)
{
    if (spec == nullptr) return ippStsNullPtrErr;
    if (IppStatus s = CheckRaster(src, srcStep, spec->size, 8)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, spec->size, 8)) return s;
    return Guard([&] {
        cv::Mat data = View<Ipp32f, 2>(reinterpret_cast<const Ipp32f*>(src), srcStep, spec->size).clone();
        cv::dft(data, data, inverse ? cv::DFT_INVERSE : 0);
        const double scale = ScaleOf(spec->flag, spec->size, inverse);
        if (scale != 1.0) data *= scale;
        data.copyTo(View<Ipp32f, 2>(reinterpret_cast<Ipp32f*>(dst), dstStep, spec->size));
        return ippStsNoErr;
    });
}

// Forward transform of a real raster into its packed spectrum, in place, or the packed spectrum
// back into the real raster. The packed layout is that of cv::dft on one channel: row 0 holds the
// real and imaginary parts of the first half of frequency row 0, the rows below continue each
// column of that row's frequency 0 (and of the last frequency for an even width) the same way
// downwards, and the columns between hold the complex values of every frequency row.
IppStatus TransformReal(Ipp32f* srcDst, int step, const IppiDFTSpec_R_32f* spec, bool inverse)
{
    if (spec == nullptr) return ippStsNullPtrErr;
    if (IppStatus s = CheckRaster(srcDst, step, spec->size, 4)) return s;
    return Guard([&] {
        cv::Mat data = View<Ipp32f, 1>(srcDst, step, spec->size);
        const double scale = ScaleOf(spec->flag, spec->size, inverse);
        // A division by N of the inverse rides on the transform's own last pass.
        const bool byN = inverse && spec->flag == IPP_FFT_DIV_INV_BY_N;
        cv::dft(data, data, inverse ? cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT | (byN ? cv::DFT_SCALE : 0) : 0);
        // The header over the caller's raster has the result's size and type: it stays in place.
        if (static_cast<void*>(data.data) != static_cast<void*>(srcDst)) return ippStsErr;
        if (scale != 1.0 && !byN) data *= scale;
        return ippStsNoErr;
    });
}

template <int Cn>
IppStatus Magnitude(const Ipp32fc* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size)
{
    if (IppStatus s = CheckRaster(src, srcStep, size, 8 * Cn)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, 4 * Cn)) return s;
    for (int y = 0; y < size.height; ++y) {
        const Ipp32fc* s = Row<Ipp32fc>(src, srcStep, y);
        Ipp32f* d = Row<Ipp32f>(dst, dstStep, y);
        for (int i = 0; i < size.width * Cn; ++i) d[i] = std::hypot(s[i].re, s[i].im);
    }
    return ippStsNoErr;
}

}  // namespace

OB_IMGLIB_API IppStatus ippiDFTInitAlloc_C_32fc(IppiDFTSpec_C_32fc** spec, IppiSize size, int flag, IppHintAlgorithm hint)
{
    return NewSpec(spec, size, flag, hint);
}

OB_IMGLIB_API IppStatus ippiDFTFree_C_32fc(IppiDFTSpec_C_32fc* spec)
{
    return FreeSpec(spec);
}

OB_IMGLIB_API IppStatus ippiDFTFwd_CToC_32fc_C1R(const Ipp32fc* src, int srcStep, Ipp32fc* dst, int dstStep,
                                                 const IppiDFTSpec_C_32fc* spec, Ipp8u* /*buffer*/)
{
    return Transform(src, srcStep, dst, dstStep, spec, false);
}

OB_IMGLIB_API IppStatus ippiDFTFwd_CToC_32fc_C1IR(Ipp32fc* srcDst, int step, const IppiDFTSpec_C_32fc* spec, Ipp8u* /*buffer*/)
{
    return Transform(srcDst, step, srcDst, step, spec, false);
}

OB_IMGLIB_API IppStatus ippiDFTInv_CToC_32fc_C1R(const Ipp32fc* src, int srcStep, Ipp32fc* dst, int dstStep,
                                                 const IppiDFTSpec_C_32fc* spec, Ipp8u* /*buffer*/)
{
    return Transform(src, srcStep, dst, dstStep, spec, true);
}

OB_IMGLIB_API IppStatus ippiDFTInv_CToC_32fc_C1IR(Ipp32fc* srcDst, int step, const IppiDFTSpec_C_32fc* spec, Ipp8u* /*buffer*/)
{
    return Transform(srcDst, step, srcDst, step, spec, true);
}

OB_IMGLIB_API IppStatus ippiDFTInitAlloc_R_32f(IppiDFTSpec_R_32f** spec, IppiSize size, int flag, IppHintAlgorithm hint)
{
    return NewSpec(spec, size, flag, hint);
}

OB_IMGLIB_API IppStatus ippiDFTFree_R_32f(IppiDFTSpec_R_32f* spec)
{
    return FreeSpec(spec);
}

OB_IMGLIB_API IppStatus ippiDFTFwd_RToPack_32f_C1IR(Ipp32f* srcDst, int step, const IppiDFTSpec_R_32f* spec, Ipp8u* /*buffer*/)
{
    return TransformReal(srcDst, step, spec, false);
}

OB_IMGLIB_API IppStatus ippiDFTInv_PackToR_32f_C1IR(Ipp32f* srcDst, int step, const IppiDFTSpec_R_32f* spec, Ipp8u* /*buffer*/)
{
    return TransformReal(srcDst, step, spec, true);
}

OB_IMGLIB_API IppStatus ippiMagnitude_32fc32f_C1R(const Ipp32fc* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size)
{
    return Magnitude<1>(src, srcStep, dst, dstStep, size);
}

OB_IMGLIB_API IppStatus ippiMagnitude_32fc32f_C3R(const Ipp32fc* src, int srcStep, Ipp32f* dst, int dstStep, IppiSize size)
{
    return Magnitude<3>(src, srcStep, dst, dstStep, size);
}

}  // namespace orbenta
