// Geometry entries: mirrors, transposes and the resize family.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

// Mirror of size pixels of PixelBytes bytes; src may equal dst (in place).
template <int PixelBytes>
IppStatus Mirror(const void* src, int srcStep, void* dst, int dstStep, IppiSize size, IppiAxis axis)
{
    if (IppStatus s = CheckRaster(src, srcStep, size, PixelBytes)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, size, PixelBytes)) return s;
    if (axis != ippAxsHorizontal && axis != ippAxsVertical && axis != ippAxsBoth) return ippStsBadArgErr;
    const bool flipRows = axis != ippAxsVertical;
    const bool flipColumns = axis != ippAxsHorizontal;
    const size_t rowBytes = static_cast<size_t>(size.width) * PixelBytes;
    std::vector<uint8_t> a(rowBytes), b(rowBytes);
    auto reversed = [&](std::vector<uint8_t>& row) {
        if (!flipColumns) return;
        for (int l = 0, r = size.width - 1; l < r; ++l, --r) {
            std::swap_ranges(row.begin() + l * PixelBytes, row.begin() + (l + 1) * PixelBytes, row.begin() + r * PixelBytes);
        }
    };
    // Rows are handled in pairs (y, partner) through two scratch rows, so in-place works too.
    const int pairs = flipRows ? (size.height + 1) / 2 : size.height;
    for (int y = 0; y < pairs; ++y) {
        const int partner = flipRows ? size.height - 1 - y : y;
        std::memcpy(a.data(), Row<uint8_t>(src, srcStep, y), rowBytes);
        std::memcpy(b.data(), Row<uint8_t>(src, srcStep, partner), rowBytes);
        reversed(a);
        reversed(b);
        std::memcpy(Row<uint8_t>(dst, dstStep, partner), a.data(), rowBytes);
        if (partner != y) std::memcpy(Row<uint8_t>(dst, dstStep, y), b.data(), rowBytes);
    }
    return ippStsNoErr;
}

// dst (width = size.height, height = size.width) at (y, x) = src at (x, y). OpenCV's transpose
// works in small blocks; a pixel-by-pixel walk down the destination's columns missed the cache on
// every pixel of a large image.
template <int PixelBytes>
IppStatus Transpose(const void* src, int srcStep, void* dst, int dstStep, IppiSize size)
{
    if (IppStatus s = CheckRaster(src, srcStep, size, PixelBytes)) return s;
    if (IppStatus s = CheckRaster(dst, dstStep, IppiSize{size.height, size.width}, PixelBytes)) return s;
    const int type = CV_8UC(PixelBytes);
    const cv::Mat from(size.height, size.width, type, const_cast<void*>(src), static_cast<size_t>(srcStep));
    cv::Mat to(size.width, size.height, type, dst, static_cast<size_t>(dstStep));
    cv::transpose(from, to);
    return ippStsNoErr;
}

// In place: only a square region can be transposed into itself.
template <int PixelBytes>
IppStatus TransposeInPlace(void* srcDst, int step, IppiSize size)
{
    if (IppStatus s = CheckRaster(srcDst, step, size, PixelBytes)) return s;
    if (size.width != size.height) return ippStsSizeErr;
    for (int y = 0; y < size.height; ++y) {
        for (int x = y + 1; x < size.width; ++x) {
            std::swap_ranges(Row<uint8_t>(srcDst, step, y) + x * PixelBytes, Row<uint8_t>(srcDst, step, y) + (x + 1) * PixelBytes,
                             Row<uint8_t>(srcDst, step, x) + y * PixelBytes);
        }
    }
    return ippStsNoErr;
}

bool IsIntegral(double v)
{
    return std::fabs(v - std::round(v)) < 1e-6;
}

// The square-pixel resize: a destination pixel centre xd + 0.5 corresponds to the source
// position (xd + 0.5 - xShift) / xFactor, source pixels being read only inside srcRoi (edges
// replicated). Destination pixels outside the mapped source rectangle are left unchanged.
IppStatus Resize(const void* src, IppiSize srcSize, int srcStep, IppiRect srcRoi, void* dst, int dstStep, IppiRect dstRoi,
                 double xFactor, double yFactor, double xShift, double yShift, int interpolation, int type)
{
    const int pixelBytes = static_cast<int>(CV_ELEM_SIZE(type));
    if (dst == nullptr) return ippStsNullPtrErr;
    if (IppStatus s = CheckRaster(src, srcStep, srcSize, pixelBytes)) return s;
    if (dstRoi.width <= 0 || dstRoi.height <= 0 || dstRoi.x < 0 || dstRoi.y < 0) return ippStsSizeErr;
    if (dstStep <= 0 || static_cast<int64_t>(dstStep) < static_cast<int64_t>(dstRoi.x + dstRoi.width) * pixelBytes) {
        return ippStsStepErr;
    }
    if (!(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) || !std::isfinite(yFactor)) return ippStsResizeFactorErr;
    int cvInterpolation = 0;
    switch (interpolation) {
    case IPPI_INTER_NN: cvInterpolation = cv::INTER_NEAREST_EXACT; break;
    case IPPI_INTER_LINEAR: cvInterpolation = cv::INTER_LINEAR; break;
    case IPPI_INTER_CUBIC: cvInterpolation = cv::INTER_CUBIC; break;
    case IPPI_INTER_LANCZOS: cvInterpolation = cv::INTER_LANCZOS4; break;
    case IPPI_INTER_SUPER:
        // Super-sampling averages source areas: it only reduces.
        if (xFactor > 1 || yFactor > 1) return ippStsResizeFactorErr;
        cvInterpolation = cv::INTER_AREA;
        break;
    default: return ippStsInterpolationErr;
    }
    const cv::Rect roi = cv::Rect(srcRoi.x, srcRoi.y, srcRoi.width, srcRoi.height) & cv::Rect(0, 0, srcSize.width, srcSize.height);
    if (roi.empty()) return ippStsSizeErr;

    return Guard([&] {
        const cv::Mat whole = ViewType(src, srcStep, srcSize, type);
        const cv::Mat source = whole(roi);
        cv::Mat target = ViewType(Row<uint8_t>(dst, dstStep, dstRoi.y) + static_cast<size_t>(dstRoi.x) * pixelBytes, dstStep,
                                  IppiSize{dstRoi.width, dstRoi.height}, type);
        // Where the left and top edges of the source rectangle land, relative to dstRoi.
        const double originX = xFactor * roi.x + xShift - dstRoi.x;
        const double originY = yFactor * roi.y + yShift - dstRoi.y;
        if (IsIntegral(originX) && IsIntegral(originY)) {
            // The common case, the rectangle scaled onto the whole region: straight into it.
            const cv::Size exact(cv::saturate_cast<int>(roi.width * xFactor), cv::saturate_cast<int>(roi.height * yFactor));
            if (std::lround(originX) == 0 && std::lround(originY) == 0 && exact == target.size() &&
                std::fabs(static_cast<double>(target.cols) / roi.width - xFactor) < 1e-12 &&
                std::fabs(static_cast<double>(target.rows) / roi.height - yFactor) < 1e-12) {
                cv::resize(source, target, target.size(), 0, 0, cvInterpolation);
                return ippStsNoErr;
            }
            cv::Mat scaled;
            cv::resize(source, scaled, cv::Size(), xFactor, yFactor, cvInterpolation);
            const cv::Rect placed = cv::Rect(static_cast<int>(std::lround(originX)), static_cast<int>(std::lround(originY)),
                                             scaled.cols, scaled.rows);
            const cv::Rect common = placed & cv::Rect(0, 0, target.cols, target.rows);
            if (!common.empty()) scaled(common - placed.tl()).copyTo(target(common));
            return ippStsNoErr;
        }
        if (interpolation == IPPI_INTER_SUPER) return ippStsNotSupportedModeErr;
        // Fractional placement: sample the source for every destination pixel that maps into it.
        const int x0 = std::max(0, static_cast<int>(std::floor(originX)));
        const int y0 = std::max(0, static_cast<int>(std::floor(originY)));
        const int x1 = std::min(target.cols, static_cast<int>(std::ceil(originX + xFactor * roi.width)));
        const int y1 = std::min(target.rows, static_cast<int>(std::ceil(originY + yFactor * roi.height)));
        if (x0 >= x1 || y0 >= y1) return ippStsNoErr;
        cv::Mat mapX(y1 - y0, x1 - x0, CV_32FC1), mapY(y1 - y0, x1 - x0, CV_32FC1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                mapX.at<float>(y - y0, x - x0) = static_cast<float>((x + 0.5 - originX) / xFactor - 0.5);
                mapY.at<float>(y - y0, x - x0) = static_cast<float>((y + 0.5 - originY) / yFactor - 0.5);
            }
        }
        cv::Mat part = target(cv::Rect(x0, y0, x1 - x0, y1 - y0));
        const int remapInterpolation = cvInterpolation == cv::INTER_NEAREST_EXACT ? cv::INTER_NEAREST : cvInterpolation;
        cv::remap(source, part, mapX, mapY, remapInterpolation, cv::BORDER_REPLICATE);
        return ippStsNoErr;
    });
}

}  // namespace

#define OB_MIRROR(suffix, T, bytes)                                                                \
    OB_IMGLIB_API IppStatus ippiMirror_##suffix##R(const T* src, int srcStep, T* dst, int dstStep, IppiSize size, \
                                                   IppiAxis axis)                                  \
    {                                                                                              \
        return Mirror<bytes>(src, srcStep, dst, dstStep, size, axis);                              \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippiMirror_##suffix##IR(T* srcDst, int step, IppiSize size, IppiAxis axis) \
    {                                                                                              \
        return Mirror<bytes>(srcDst, step, srcDst, step, size, axis);                              \
    }
OB_MIRROR(8u_C1, Ipp8u, 1)
OB_MIRROR(8u_C3, Ipp8u, 3)
OB_MIRROR(16u_C1, Ipp16u, 2)
OB_MIRROR(32f_C1, Ipp32f, 4)
#undef OB_MIRROR

#define OB_TRANSPOSE(suffix, T, bytes)                                                             \
    OB_IMGLIB_API IppStatus ippiTranspose_##suffix##R(const T* src, int srcStep, T* dst, int dstStep, IppiSize size) \
    {                                                                                              \
        return Transpose<bytes>(src, srcStep, dst, dstStep, size);                                 \
    }                                                                                              \
    OB_IMGLIB_API IppStatus ippiTranspose_##suffix##IR(T* srcDst, int step, IppiSize size)         \
    {                                                                                              \
        return TransposeInPlace<bytes>(srcDst, step, size);                                        \
    }
OB_TRANSPOSE(8u_C1, Ipp8u, 1)
OB_TRANSPOSE(8u_C3, Ipp8u, 3)
OB_TRANSPOSE(16u_C1, Ipp16u, 2)
OB_TRANSPOSE(32f_C1, Ipp32f, 4)
#undef OB_TRANSPOSE

// The resize needs no work buffer here; a nominal size keeps callers that allocate one happy.
OB_IMGLIB_API IppStatus ippiResizeGetBufSize(IppiRect srcRoi, IppiRect dstRoi, int channels, int interpolation, int* size)
{
    if (size == nullptr) return ippStsNullPtrErr;
    if (srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 || dstRoi.height <= 0) return ippStsSizeErr;
    if (channels != 1 && channels != 3 && channels != 4) return ippStsBadArgErr;
    switch (interpolation) {
    case IPPI_INTER_NN:
    case IPPI_INTER_LINEAR:
    case IPPI_INTER_CUBIC:
    case IPPI_INTER_SUPER:
    case IPPI_INTER_LANCZOS: break;
    default: return ippStsInterpolationErr;
    }
    *size = 64 + 4 * channels;
    return ippStsNoErr;
}

#define OB_RESIZE_SQR(suffix, T, type)                                                             \
    OB_IMGLIB_API IppStatus ippiResizeSqrPixel_##suffix(const T* src, IppiSize srcSize, int srcStep, IppiRect srcRoi, \
                                                        T* dst, int dstStep, IppiRect dstRoi, double xFactor, \
                                                        double yFactor, double xShift, double yShift,  \
                                                        int interpolation, Ipp8u* buffer)          \
    {                                                                                              \
        if (buffer == nullptr) return ippStsNullPtrErr;                                            \
        return Resize(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift, \
                      interpolation, type);                                                        \
    }
OB_RESIZE_SQR(8u_C1R, Ipp8u, CV_8UC1)
OB_RESIZE_SQR(8u_C3R, Ipp8u, CV_8UC3)
OB_RESIZE_SQR(16u_C1R, Ipp16u, CV_16UC1)
#undef OB_RESIZE_SQR

// The older resize: the source rectangle scaled into the destination region that starts at dst.
#define OB_RESIZE(suffix, T, type)                                                                 \
    OB_IMGLIB_API IppStatus ippiResize_##suffix(const T* src, IppiSize srcSize, int srcStep, IppiRect srcRoi, T* dst, \
                                                int dstStep, IppiSize dstRoiSize, double xFactor, double yFactor, \
                                                int interpolation)                                 \
    {                                                                                              \
        return Resize(src, srcSize, srcStep, srcRoi, dst, dstStep, IppiRect{0, 0, dstRoiSize.width, dstRoiSize.height}, \
                      xFactor, yFactor, -xFactor * srcRoi.x, -yFactor * srcRoi.y, interpolation, type); \
    }
OB_RESIZE(8u_C1R, Ipp8u, CV_8UC1)
OB_RESIZE(8u_C3R, Ipp8u, CV_8UC3)
OB_RESIZE(16u_C1R, Ipp16u, CV_16UC1)
OB_RESIZE(32f_C1R, Ipp32f, CV_32FC1)
#undef OB_RESIZE

}  // namespace orbenta
