// IPL entries: image headers, regions of interest, copies, DIB conversions, scaling, border
// modes, box blur, convolution and colour-to-gray. Operations work on the region of interest
// of pixel-ordered images; the ROI offsets count memory rows and columns from the first stored
// pixel (for bottom-left-origin images that is the bottom-left corner, as IPL defines it).
// Failures of the void entries leave their targets unchanged.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

namespace {

int CvDepth(int iplDepth)
{
    switch (iplDepth) {
    case IPL_DEPTH_8U: return CV_8U;
    case IPL_DEPTH_8S: return CV_8S;
    case IPL_DEPTH_16U: return CV_16U;
    case IPL_DEPTH_16S: return CV_16S;
    case IPL_DEPTH_32S: return CV_32S;
    case IPL_DEPTH_32F: return CV_32F;
    default: return -1;
    }
}

bool Usable(const IplImage* image)
{
    return image != nullptr && image->imageData != nullptr && image->dataOrder == IPL_DATA_ORDER_PIXEL &&
           CvDepth(image->depth) >= 0 && image->nChannels >= 1 && image->nChannels <= 4 && image->width > 0 &&
           image->height > 0;
}

cv::Rect RoiRect(const IplImage* image)
{
    const cv::Rect whole(0, 0, image->width, image->height);
    if (image->roi == nullptr) return whole;
    return cv::Rect(image->roi->xOffset, image->roi->yOffset, image->roi->width, image->roi->height) & whole;
}

// The whole image as a matrix (no copy).
cv::Mat WholeView(const IplImage* image)
{
    return cv::Mat(image->height, image->width, CV_MAKETYPE(CvDepth(image->depth), image->nChannels), image->imageData,
                   static_cast<size_t>(image->widthStep));
}

// The region of interest (all channels) as a matrix over the image's pixels.
cv::Mat RoiView(const IplImage* image)
{
    return WholeView(image)(RoiRect(image));
}

int CvBorder(const IplImage* image, cv::Scalar& value)
{
    value = cv::Scalar::all(image->BorderConst[IPL_SIDE_TOP_INDEX]);
    switch (image->BorderMode[IPL_SIDE_TOP_INDEX]) {
    case IPL_BORDER_REPLICATE: return cv::BORDER_REPLICATE;
    case IPL_BORDER_REFLECT: return cv::BORDER_REFLECT_101;
    case IPL_BORDER_WRAP: return cv::BORDER_WRAP;
    default: return cv::BORDER_CONSTANT;
    }
}

// Writes a computed region (any depth) into the destination's region, rounded and saturated.
void StoreRoi(const cv::Mat& computed, IplImage* dst)
{
    cv::Mat target = RoiView(dst);
    const cv::Rect common(0, 0, std::min(computed.cols, target.cols), std::min(computed.rows, target.rows));
    cv::Mat converted;
    computed(common).convertTo(converted, target.depth());
    converted.copyTo(target(common));
}

// Pads the region of interest by the border of a w x h mask anchored at (ax, ay), taking
// pixels outside the region from the image where it has them and from the border mode beyond.
cv::Mat BorderedRoi(const IplImage* src, int w, int h, int ax, int ay)
{
    cv::Scalar value;
    const int border = CvBorder(src, value);
    cv::Mat padded;
    cv::copyMakeBorder(RoiView(src), padded, ay, h - 1 - ay, ax, w - 1 - ax, border, value);
    return padded;
}

uint8_t Luminance(double b, double g, double r)
{
    return cv::saturate_cast<uint8_t>(std::nearbyint(0.299 * r + 0.587 * g + 0.114 * b));
}

// ---- DIBs ------------------------------------------------------------------------------------

struct DibLayout {
    int width = 0;
    int height = 0;  // rows
    bool bottomUp = true;
    int bits = 0;
    int rowBytes = 0;
    const uint8_t* palette = nullptr;  // 4-byte entries blue, green, red, reserved
    int paletteCount = 0;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // red, green, blue of 16-bit pixels
};

bool ReadLayout(const TBitmapInfoHeader* dib, DibLayout& out)
{
    if (dib == nullptr || dib->biWidth <= 0 || dib->biHeight == 0 || dib->biPlanes != 1) return false;
    out.width = dib->biWidth;
    out.height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
    out.bottomUp = dib->biHeight > 0;
    out.bits = dib->biBitCount;
    if (out.bits != 1 && out.bits != 4 && out.bits != 8 && out.bits != 16 && out.bits != 24 && out.bits != 32) return false;
    out.rowBytes = static_cast<int>((static_cast<int64_t>(out.width) * out.bits + 31) / 32 * 4);
    const auto* afterHeader = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
    if (out.bits <= 8) {
        out.paletteCount = dib->biClrUsed != 0 ? static_cast<int>(std::min<uint32_t>(uint32_t{dib->biClrUsed}, 1u << out.bits)) : 1 << out.bits;
        out.palette = afterHeader;
    } else if (dib->biCompression == 3) {
        // The masks follow a 40-byte header; the larger headers (52 bytes and up) hold them
        // themselves, right after the first 40 bytes.
        const auto* masks = dib->biSize >= 52 ? reinterpret_cast<const uint8_t*>(dib) + 40 : afterHeader;
        if (dib->biSize > 40 && dib->biSize < 52) return false;
        std::memcpy(out.masks, masks, sizeof(out.masks));
        if (out.bits == 32 && out.masks[0] == 0) return false;
    } else if (dib->biCompression != 0) {
        return false;
    } else if (out.bits == 32) {
        out.masks[0] = 0xFF0000;
        out.masks[1] = 0xFF00;
        out.masks[2] = 0xFF;
    }
    return true;
}

int StoredRow(const DibLayout& dib, bool imageBottomUp, int imageRow)
{
    // Image row 0 is the bottom row for a bottom-left origin, the top row otherwise.
    const int fromBottom = imageBottomUp ? imageRow : dib.height - 1 - imageRow;
    return dib.bottomUp ? fromBottom : dib.height - 1 - fromBottom;
}

uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Blue, green and red of pixel x of a DIB row.
void DibPixel(const DibLayout& dib, const uint8_t* row, int x, uint8_t bgr[3])
{
    switch (dib.bits) {
    case 24: std::memcpy(bgr, row + 3 * x, 3); return;
    case 16:
    case 32: {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + x * (dib.bits / 8), dib.bits / 8);
        bgr[2] = Channel(pixel, dib.masks[0]);
        bgr[1] = Channel(pixel, dib.masks[1]);
        bgr[0] = Channel(pixel, dib.masks[2]);
        return;
    }
    default: {
        const int perByte = 8 / dib.bits;
        const int shift = 8 - dib.bits * (x % perByte + 1);
        int index = (row[x / perByte] >> shift) & ((1 << dib.bits) - 1);
        if (index >= dib.paletteCount) index = dib.paletteCount - 1;
        std::memcpy(bgr, dib.palette + 4 * index, 3);
        return;
    }
    }
}

// Nearest palette entry of a colour.
int NearestIndex(const DibLayout& dib, const uint8_t bgr[3])
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < dib.paletteCount; ++i) {
        const uint8_t* e = dib.palette + 4 * i;
        const int d = (e[0] - bgr[0]) * (e[0] - bgr[0]) + (e[1] - bgr[1]) * (e[1] - bgr[1]) + (e[2] - bgr[2]) * (e[2] - bgr[2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

IPLStatus FromDib(const TBitmapInfoHeader* header, const char* bits, IplImage* image)
{
    DibLayout dib;
    if (bits == nullptr || !ReadLayout(header, dib) || !Usable(image)) return ippStsBadArgErr;
    if (image->depth != IPL_DEPTH_8U && image->depth != IPL_DEPTH_16U) return ippStsBadArgErr;
    if (image->nChannels != 1 && image->nChannels != 3) return ippStsBadArgErr;
    const int width = std::min(dib.width, image->width);
    const int height = std::min(dib.height, image->height);
    const bool wide = image->depth == IPL_DEPTH_16U;
    if (dib.bits == 8 && !wide && dib.paletteCount > 0) {
        // Every pixel of a palette image is one of at most 256 values: each is worked out once,
        // as the pixel loop below would, and the rows are then looked up.
        const int channels = image->nChannels;
        uint8_t values[256][3];
        for (int index = 0; index < 256; ++index) {
            const uint8_t pixel = static_cast<uint8_t>(index);
            uint8_t bgr[3];
            DibPixel(dib, &pixel, 0, bgr);
            if (channels == 1) values[index][0] = Luminance(bgr[0], bgr[1], bgr[2]);
            else std::memcpy(values[index], bgr, 3);
        }
        // The gray palette every stored gray image has reads each index as itself.
        bool identity = channels == 1;
        for (int index = 0; identity && index < 256; ++index) identity = values[index][0] == index;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint8_t*>(bits) + static_cast<size_t>(StoredRow(dib, image->origin == IPL_ORIGIN_BL, y)) * dib.rowBytes;
            uint8_t* target = reinterpret_cast<uint8_t*>(image->imageData) + static_cast<size_t>(y) * image->widthStep;
            if (identity) {
                std::memcpy(target, row, static_cast<size_t>(width));
            } else if (channels == 1) {
                for (int x = 0; x < width; ++x) target[x] = values[row[x]][0];
            } else {
                for (int x = 0; x < width; ++x) std::memcpy(target + 3 * x, values[row[x]], 3);
            }
        }
        return ippStsNoErr;
    }
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(bits) + static_cast<size_t>(StoredRow(dib, image->origin == IPL_ORIGIN_BL, y)) * dib.rowBytes;
        uint8_t* target = reinterpret_cast<uint8_t*>(image->imageData) + static_cast<size_t>(y) * image->widthStep;
        for (int x = 0; x < width; ++x) {
            uint8_t bgr[3];
            DibPixel(dib, row, x, bgr);
            for (int c = 0; c < image->nChannels; ++c) {
                const uint8_t v = image->nChannels == 1 ? Luminance(bgr[0], bgr[1], bgr[2]) : bgr[c];
                if (wide) reinterpret_cast<uint16_t*>(target)[x * image->nChannels + c] = static_cast<uint16_t>(v * 257);
                else target[x * image->nChannels + c] = v;
            }
        }
    }
    return ippStsNoErr;
}

IPLStatus ToDib(const IplImage* image, const TBitmapInfoHeader* header, char* bits)
{
    DibLayout dib;
    if (bits == nullptr || !ReadLayout(header, dib) || !Usable(image)) return ippStsBadArgErr;
    if (image->depth != IPL_DEPTH_8U || (image->nChannels != 1 && image->nChannels != 3)) return ippStsBadArgErr;
    if (dib.bits <= 8 && dib.paletteCount == 0) return ippStsBadArgErr;
    const int width = std::min(dib.width, image->width);
    const int height = std::min(dib.height, image->height);
    // Gray levels map onto the palette entry nearest in colour.
    std::vector<int> grayIndex;
    if (dib.bits <= 8 && image->nChannels == 1) {
        grayIndex.resize(256);
        for (int g = 0; g < 256; ++g) {
            const uint8_t bgr[3] = {static_cast<uint8_t>(g), static_cast<uint8_t>(g), static_cast<uint8_t>(g)};
            grayIndex[g] = NearestIndex(dib, bgr);
        }
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(bits) + static_cast<size_t>(StoredRow(dib, image->origin == IPL_ORIGIN_BL, y)) * dib.rowBytes;
        const auto* source = reinterpret_cast<const uint8_t*>(image->imageData) + static_cast<size_t>(y) * image->widthStep;
        for (int x = 0; x < width; ++x) {
            uint8_t bgr[3];
            if (image->nChannels == 1) bgr[0] = bgr[1] = bgr[2] = source[x];
            else std::memcpy(bgr, source + 3 * x, 3);
            switch (dib.bits) {
            case 24: std::memcpy(row + 3 * x, bgr, 3); break;
            case 32: std::memcpy(row + 4 * x, bgr, 3); row[4 * x + 3] = 0; break;
            case 16: {
                const uint16_t p = static_cast<uint16_t>(((bgr[2] >> 3) << 10) | ((bgr[1] >> 3) << 5) | (bgr[0] >> 3));
                std::memcpy(row + 2 * x, &p, 2);
                break;
            }
            default: {
                const int index = image->nChannels == 1 ? grayIndex[bgr[0]] : NearestIndex(dib, bgr);
                const int perByte = 8 / dib.bits;
                const int shift = 8 - dib.bits * (x % perByte + 1);
                const int mask = ((1 << dib.bits) - 1) << shift;
                row[x / perByte] = static_cast<uint8_t>((row[x / perByte] & ~mask) | (index << shift));
                break;
            }
            }
        }
    }
    return ippStsNoErr;
}

double TypeMin(int depth)
{
    switch (depth) {
    case IPL_DEPTH_8S: return -128;
    case IPL_DEPTH_16S: return -32768;
    case IPL_DEPTH_32S: return -2147483648.0;
    default: return 0;
    }
}

double TypeMax(int depth)
{
    switch (depth) {
    case IPL_DEPTH_8U: return 255;
    case IPL_DEPTH_8S: return 127;
    case IPL_DEPTH_16U: return 65535;
    case IPL_DEPTH_16S: return 32767;
    default: return 2147483647.0;
    }
}

// Convolution of the ROI with several kernels whose results are combined.
template <class Kernel>
void Convolve(IplImage* src, IplImage* dst, Kernel** kernels, int count, int combine, bool integer)
{
    if (!Usable(src) || !Usable(dst) || kernels == nullptr || count < 1) return;
    cv::Mat combined;
    for (int k = 0; k < count; ++k) {
        const Kernel* kernel = kernels[k];
        if (kernel == nullptr || kernel->values == nullptr) return;
        cv::Mat values(kernel->nRows, kernel->nCols, CV_64F);
        for (int i = 0; i < kernel->nRows * kernel->nCols; ++i) values.at<double>(i) = kernel->values[i];
        if constexpr (std::is_same_v<Kernel, IplConvKernel>) {
            if (integer && kernel->nShiftR > 0) values /= static_cast<double>(1u << std::min(kernel->nShiftR, 30));
        }
        const cv::Mat padded = BorderedRoi(src, kernel->nCols, kernel->nRows, kernel->anchorX, kernel->anchorY);
        cv::Mat result;
        cv::Mat input;
        padded.convertTo(input, CV_64F);
        cv::filter2D(input, result, CV_64F, values, cv::Point(0, 0), 0, cv::BORDER_CONSTANT);
        result = result(cv::Rect(0, 0, RoiRect(src).width, RoiRect(src).height)).clone();
        if (k == 0) {
            combined = combine == IPL_SUMSQ || combine == IPL_SUMSQROOT ? result.mul(result) : result;
            continue;
        }
        switch (combine) {
        case IPL_SUMSQ:
        case IPL_SUMSQROOT: combined += result.mul(result); break;
        case IPL_MAX: combined = cv::max(combined, result); break;
        case IPL_MIN: combined = cv::min(combined, result); break;
        default: combined += result; break;
        }
    }
    if (combine == IPL_SUMSQROOT) cv::sqrt(combined, combined);
    StoreRoi(combined, dst);
}

}  // namespace

OB_IMGLIB_API IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, char* colorModel, char* channelSeq,
                                             int dataOrder, int origin, int align, int width, int height, IplROI* roi,
                                             IplImage* maskROI, void* imageId, IplTileInfo* tileInfo)
{
    if (nChannels < 1 || nChannels > 4 || width < 1 || height < 1) return nullptr;
    if (depth != IPL_DEPTH_1U && CvDepth(depth) < 0) return nullptr;
    if (align != IPL_ALIGN_4BYTES && align != IPL_ALIGN_8BYTES && align != IPL_ALIGN_16BYTES && align != IPL_ALIGN_32BYTES) return nullptr;
    if (dataOrder != IPL_DATA_ORDER_PIXEL && dataOrder != IPL_DATA_ORDER_PLANE) return nullptr;
    const int64_t bitsPerRow = static_cast<int64_t>(width) * (dataOrder == IPL_DATA_ORDER_PIXEL ? nChannels : 1) * (depth & 0xFF);
    const int64_t step = ((bitsPerRow + 7) / 8 + align - 1) / align * align;
    const int64_t size = step * height * (dataOrder == IPL_DATA_ORDER_PLANE ? nChannels : 1);
    if (size > std::numeric_limits<int32_t>::max()) return nullptr;
    auto* image = new (std::nothrow) IplImage{};
    if (image == nullptr) return nullptr;
    image->nSize = sizeof(IplImage);
    image->nChannels = nChannels;
    image->alphaChannel = alphaChannel;
    image->depth = depth;
    if (colorModel != nullptr) std::memcpy(image->colorModel, colorModel, strnlen(colorModel, 4));
    if (channelSeq != nullptr) std::memcpy(image->channelSeq, channelSeq, strnlen(channelSeq, 4));
    image->dataOrder = dataOrder;
    image->origin = origin;
    image->align = align;
    image->width = width;
    image->height = height;
    image->roi = roi;
    image->maskROI = maskROI;
    image->imageId = imageId;
    image->tileInfo = tileInfo;
    image->widthStep = static_cast<int32_t>(step);
    image->imageSize = static_cast<int32_t>(size);
    return image;
}

OB_IMGLIB_API void iplAllocateImage(IplImage* image, int doFill, int fillValue)
{
    if (image == nullptr || image->imageSize <= 0) return;
    void* data = AlignedAlloc(static_cast<size_t>(image->imageSize));
    if (data == nullptr) return;
    image->imageData = image->imageDataOrigin = static_cast<char*>(data);
    if (!doFill) return;
    const cv::Scalar value = cv::Scalar::all(fillValue);
    if (image->dataOrder == IPL_DATA_ORDER_PIXEL && CvDepth(image->depth) >= 0) {
        WholeView(image).setTo(value);
    } else {
        std::memset(data, fillValue, static_cast<size_t>(image->imageSize));
    }
}

OB_IMGLIB_API void iplAllocateImageFP(IplImage* image, int doFill, float fillValue)
{
    if (image == nullptr || image->depth != IPL_DEPTH_32F || image->imageSize <= 0) return;
    void* data = AlignedAlloc(static_cast<size_t>(image->imageSize));
    if (data == nullptr) return;
    image->imageData = image->imageDataOrigin = static_cast<char*>(data);
    if (doFill) std::fill_n(static_cast<float*>(data), image->imageSize / 4, fillValue);
}

// Releases only pixels the library allocated (imageDataOrigin); pixels a caller attached
// through imageData stay the caller's.
OB_IMGLIB_API void iplDeallocateImage(IplImage* image)
{
    if (image == nullptr) return;
    std::free(image->imageDataOrigin);
    if (image->imageData == image->imageDataOrigin) image->imageData = nullptr;
    image->imageDataOrigin = nullptr;
}

OB_IMGLIB_API void iplDeallocateHeader(IplImage* image)
{
    delete image;
}

OB_IMGLIB_API void iplDeallocate(IplImage* image, int flag)
{
    if (image == nullptr) return;
    if ((flag & IPL_IMAGE_ROI) != 0) {
        delete image->roi;
        image->roi = nullptr;
    }
    if ((flag & IPL_IMAGE_MASK) != 0 && image->maskROI != nullptr) {
        iplDeallocate(image->maskROI, IPL_IMAGE_ALL);
        image->maskROI = nullptr;
    }
    if ((flag & IPL_IMAGE_DATA) != 0) iplDeallocateImage(image);
    if ((flag & IPL_IMAGE_HEADER) != 0) iplDeallocateHeader(image);
}

OB_IMGLIB_API IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height)
{
    return new (std::nothrow) IplROI{coi, xOffset, yOffset, width, height};
}

OB_IMGLIB_API void iplSetROI(IplROI* roi, int coi, int xOffset, int yOffset, int width, int height)
{
    if (roi != nullptr) *roi = IplROI{coi, xOffset, yOffset, width, height};
}

OB_IMGLIB_API void iplDeleteROI(IplROI* roi)
{
    delete roi;
}

// The source region into the destination region (the common size); with a channel of
// interest on the source only that channel is copied (into the destination's channel of
// interest, or the same channel).
OB_IMGLIB_API void iplCopy(IplImage* src, IplImage* dst)
{
    if (!Usable(src) || !Usable(dst) || src->depth != dst->depth) return;
    try {
        const cv::Mat from = RoiView(src);
        cv::Mat to = RoiView(dst);
        const cv::Rect common(0, 0, std::min(from.cols, to.cols), std::min(from.rows, to.rows));
        const int coi = src->roi != nullptr ? src->roi->coi : 0;
        if (coi == 0) {
            if (src->nChannels != dst->nChannels) return;
            from(common).copyTo(to(common));
            return;
        }
        const int dstCoi = dst->roi != nullptr && dst->roi->coi != 0 ? dst->roi->coi : coi;
        if (coi > src->nChannels || dstCoi > dst->nChannels) return;
        cv::Mat target = to(common);
        const int pairs[2] = {coi - 1, dstCoi - 1};
        cv::mixChannels(&from, 1, &target, 1, pairs, 1);
    } catch (...) {
    }
}

OB_IMGLIB_API IplImage* iplCloneImage(const IplImage* image)
{
    if (image == nullptr) return nullptr;
    auto* clone = new (std::nothrow) IplImage(*image);
    if (clone == nullptr) return nullptr;
    clone->roi = image->roi != nullptr ? new (std::nothrow) IplROI(*image->roi) : nullptr;
    clone->maskROI = nullptr;
    clone->tileInfo = nullptr;
    clone->imageData = clone->imageDataOrigin = nullptr;
    if (image->imageData != nullptr) {
        iplAllocateImage(clone, 0, 0);
        if (clone->imageData == nullptr) {
            iplDeallocate(clone, IPL_IMAGE_HEADER | IPL_IMAGE_ROI);
            return nullptr;
        }
        std::memcpy(clone->imageData, image->imageData, static_cast<size_t>(image->imageSize));
    }
    return clone;
}

OB_IMGLIB_API IPLStatus iplConvertFromDIBSep(TBitmapInfoHeader* dib, const char* bits, IplImage* image)
{
    return FromDib(dib, bits, image);
}

OB_IMGLIB_API IPLStatus iplConvertToDIBSep(IplImage* image, TBitmapInfoHeader* dib, char* bits, int /*dither*/,
                                           int /*paletteConversion*/)
{
    return ToDib(image, dib, bits);
}

namespace {

// The pixels of a packed DIB: after the header, its bit fields and its colour table.
const char* PackedBits(const TBitmapInfoHeader* dib)
{
    DibLayout layout;
    if (!ReadLayout(dib, layout)) return nullptr;
    size_t offset = dib->biSize + 4u * static_cast<size_t>(layout.paletteCount);
    if (layout.bits > 8 && dib->biCompression == 3) offset += 12;
    return reinterpret_cast<const char*>(dib) + offset;
}

}  // namespace

OB_IMGLIB_API void iplConvertFromDIB(TBitmapInfoHeader* dib, IplImage* image)
{
    FromDib(dib, PackedBits(dib), image);
}

OB_IMGLIB_API void iplConvertToDIB(IplImage* image, TBitmapInfoHeader* dib, int /*dither*/, int /*paletteConversion*/)
{
    ToDib(image, dib, const_cast<char*>(PackedBits(dib)));
}

// Integer samples to floats in [minVal, maxVal] (the type's range mapped linearly), or floats
// clamped to [minVal, maxVal] back onto the integer type's range.
OB_IMGLIB_API void iplScaleFP(IplImage* src, IplImage* dst, float minVal, float maxVal)
{
    if (!Usable(src) || !Usable(dst) || src->nChannels != dst->nChannels || !(maxVal > minVal)) return;
    const bool toFloat = src->depth != IPL_DEPTH_32F && dst->depth == IPL_DEPTH_32F;
    const bool fromFloat = src->depth == IPL_DEPTH_32F && dst->depth != IPL_DEPTH_32F;
    if (!toFloat && !fromFloat) return;
    try {
        const cv::Mat from = RoiView(src);
        cv::Mat to = RoiView(dst);
        const cv::Rect common(0, 0, std::min(from.cols, to.cols), std::min(from.rows, to.rows));
        if (toFloat) {
            const double lo = TypeMin(src->depth), hi = TypeMax(src->depth);
            const double scale = (maxVal - minVal) / (hi - lo);
            from(common).convertTo(to(common), CV_32F, scale, minVal - lo * scale);
        } else {
            const double lo = TypeMin(dst->depth), hi = TypeMax(dst->depth);
            const double scale = (hi - lo) / (maxVal - minVal);
            cv::Mat target = to(common);
            // minVal and maxVal map onto the limits of the smaller integer types, whose
            // saturation then clamps as well. The 32-bit limits are no floats: those values are
            // clamped and scaled in doubles.
            if (dst->depth == IPL_DEPTH_32S) {
                cv::Mat clamped;
                from(common).convertTo(clamped, CV_64F);
                clamped = cv::max(cv::min(clamped, static_cast<double>(maxVal)), static_cast<double>(minVal));
                clamped.convertTo(target, target.depth(), scale, lo - minVal * scale);
            } else {
                from(common).convertTo(target, target.depth(), scale, lo - minVal * scale);
            }
        }
    } catch (...) {
    }
}

OB_IMGLIB_API void iplSetBorderMode(IplImage* image, int mode, int border, int constVal)
{
    if (image == nullptr) return;
    for (int side = 0; side < 4; ++side) {
        if ((border & (1 << side)) != 0) {
            image->BorderMode[side] = mode;
            image->BorderConst[side] = constVal;
        }
    }
}

// Mean over nCols x nRows with the output pixel at (anchorX, anchorY) of the box.
OB_IMGLIB_API void iplBlur(IplImage* src, IplImage* dst, int nCols, int nRows, int anchorX, int anchorY)
{
    if (!Usable(src) || !Usable(dst) || src->depth != dst->depth || src->nChannels != dst->nChannels) return;
    if (nCols < 1 || nRows < 1 || anchorX < 0 || anchorY < 0 || anchorX >= nCols || anchorY >= nRows) return;
    try {
        const cv::Mat padded = BorderedRoi(src, nCols, nRows, anchorX, anchorY);
        cv::Mat sums;
        cv::boxFilter(padded, sums, CV_64F, cv::Size(nCols, nRows), cv::Point(0, 0), true, cv::BORDER_CONSTANT);
        const cv::Rect roi = RoiRect(src);
        cv::Mat result;
        sums(cv::Rect(0, 0, roi.width, roi.height)).convertTo(result, CvDepth(dst->depth));
        StoreRoi(result, dst);
    } catch (...) {
    }
}

OB_IMGLIB_API IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY, int* values, int nShiftR)
{
    if (nCols < 1 || nRows < 1 || values == nullptr || anchorX < 0 || anchorY < 0 || anchorX >= nCols || anchorY >= nRows) {
        return nullptr;
    }
    auto* kernel = new (std::nothrow) IplConvKernel{nCols, nRows, anchorX, anchorY, nullptr, nShiftR};
    if (kernel == nullptr) return nullptr;
    kernel->values = new (std::nothrow) int32_t[static_cast<size_t>(nCols) * nRows];
    if (kernel->values == nullptr) {
        delete kernel;
        return nullptr;
    }
    std::copy(values, values + nCols * nRows, kernel->values);
    return kernel;
}

OB_IMGLIB_API IplConvKernelFP* iplCreateConvKernelFP(int nCols, int nRows, int anchorX, int anchorY, float* values)
{
    if (nCols < 1 || nRows < 1 || values == nullptr || anchorX < 0 || anchorY < 0 || anchorX >= nCols || anchorY >= nRows) {
        return nullptr;
    }
    auto* kernel = new (std::nothrow) IplConvKernelFP{nCols, nRows, anchorX, anchorY, nullptr};
    if (kernel == nullptr) return nullptr;
    kernel->values = new (std::nothrow) float[static_cast<size_t>(nCols) * nRows];
    if (kernel->values == nullptr) {
        delete kernel;
        return nullptr;
    }
    std::copy(values, values + nCols * nRows, kernel->values);
    return kernel;
}

OB_IMGLIB_API void iplDeleteConvKernel(IplConvKernel* kernel)
{
    if (kernel == nullptr) return;
    delete[] kernel->values;
    delete kernel;
}

OB_IMGLIB_API void iplDeleteConvKernelFP(IplConvKernelFP* kernel)
{
    if (kernel == nullptr) return;
    delete[] kernel->values;
    delete kernel;
}

// dst(x, y) = sum of K(i, j) * src(x - anchorX + i, y - anchorY + j) (shifted right by nShiftR
// for integer kernels); several kernels are combined as asked.
OB_IMGLIB_API void iplConvolve2D(IplImage* src, IplImage* dst, IplConvKernel** kernels, int count, int combine)
{
    try {
        Convolve(src, dst, kernels, count, combine, true);
    } catch (...) {
    }
}

OB_IMGLIB_API void iplConvolve2DFP(IplImage* src, IplImage* dst, IplConvKernelFP** kernels, int count, int combine)
{
    try {
        Convolve(src, dst, kernels, count, combine, false);
    } catch (...) {
    }
}

namespace {

// The taps of a kernel laid along a row or a column, or the identity for none.
cv::Mat SeparableTaps(const IplConvKernelFP* kernel, bool alongRows, int depth)
{
    if (kernel == nullptr) return cv::Mat::ones(1, 1, depth);
    const cv::Mat values = alongRows ? cv::Mat(1, kernel->nCols, CV_32F, kernel->values)
                                     : cv::Mat(kernel->nRows, 1, CV_32F, kernel->values);
    cv::Mat taps;
    values.convertTo(taps, depth);
    return taps;
}

// Whether the pixel memory of two images has a byte in common.
bool Overlap(const IplImage* a, const IplImage* b)
{
    const auto* aFirst = reinterpret_cast<const uint8_t*>(a->imageData);
    const auto* bFirst = reinterpret_cast<const uint8_t*>(b->imageData);
    const auto bytes = [](const IplImage* image) { return static_cast<ptrdiff_t>(image->widthStep) * image->height; };
    return aFirst < bFirst + bytes(b) && bFirst < aFirst + bytes(a);
}

}  // namespace

// The row kernel, then the column kernel; a missing kernel leaves that direction alone. Float
// images are convolved in floats straight into the destination where its region has the size of
// the source's and the source's border is one the filter itself can take; every other case runs
// in doubles over a bordered copy.
OB_IMGLIB_API void iplConvolveSep2DFP(IplImage* src, IplImage* dst, IplConvKernelFP* xKernel, IplConvKernelFP* yKernel)
{
    if (!Usable(src) || !Usable(dst) || src->nChannels != dst->nChannels) return;
    try {
        const int w = xKernel != nullptr ? xKernel->nCols : 1;
        const int ax = xKernel != nullptr ? xKernel->anchorX : 0;
        const int h = yKernel != nullptr ? yKernel->nRows : 1;
        const int ay = yKernel != nullptr ? yKernel->anchorY : 0;
        const cv::Rect roi = RoiRect(src);
        cv::Scalar borderValue;
        const int border = CvBorder(src, borderValue);
        if (src->depth == IPL_DEPTH_32F && dst->depth == IPL_DEPTH_32F && RoiRect(dst).size() == roi.size() &&
            (border == cv::BORDER_REPLICATE || border == cv::BORDER_REFLECT_101) && !Overlap(src, dst)) {
            // In row bands on OpenCV's threads: a band reads the rows around it from the image,
            // so every pixel comes out as from one pass over the whole region.
            const cv::Mat source = RoiView(src);
            const cv::Mat target = RoiView(dst);
            const cv::Mat rowTaps = SeparableTaps(xKernel, true, CV_32F), columnTaps = SeparableTaps(yKernel, false, CV_32F);
            constexpr int kBandRows = 128;
            const int bands = (roi.height + kBandRows - 1) / kBandRows;
            cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
                const int first = range.start * kBandRows, end = std::min(roi.height, range.end * kBandRows);
                cv::Mat band = target.rowRange(first, end);
                cv::sepFilter2D(source.rowRange(first, end), band, CV_32F, rowTaps, columnTaps, cv::Point(ax, ay), 0, border);
            });
            return;
        }
        const cv::Mat padded = BorderedRoi(src, w, h, ax, ay);
        cv::Mat input, result;
        padded.convertTo(input, CV_64F);
        cv::sepFilter2D(input, result, CV_64F, SeparableTaps(xKernel, true, CV_64F), SeparableTaps(yKernel, false, CV_64F),
                        cv::Point(0, 0), 0, cv::BORDER_CONSTANT);
        StoreRoi(result(cv::Rect(0, 0, roi.width, roi.height)), dst);
    } catch (...) {
    }
}

// Weighted gray of a three-channel image; the channel sequence says which sample is red.
OB_IMGLIB_API void iplColorToGray(IplImage* src, IplImage* dst)
{
    if (!Usable(src) || !Usable(dst) || src->nChannels < 3 || dst->nChannels != 1 || src->depth != dst->depth) return;
    try {
        const bool bgr = std::strncmp(src->channelSeq, "BGR", 3) == 0;
        const double wr = 0.212671, wg = 0.715160, wb = 0.072169;
        const cv::Mat from = RoiView(src);
        cv::Mat to = RoiView(dst);
        const cv::Rect common(0, 0, std::min(from.cols, to.cols), std::min(from.rows, to.rows));
        cv::Mat samples;
        from(common).convertTo(samples, CV_64F);
        std::vector<cv::Mat> planes;
        cv::split(samples, planes);
        const cv::Mat& red = bgr ? planes[2] : planes[0];
        const cv::Mat& blue = bgr ? planes[0] : planes[2];
        const cv::Mat gray = red * wr + planes[1] * wg + blue * wb;
        cv::Mat target = to(common);
        gray.convertTo(target, target.depth());
    } catch (...) {
    }
}

}  // namespace orbenta
