// Types and constants of the IPP and IPL calling interface that the image codec library
// HvxImgLibV2 exports (the published Intel signatures), shared by the library and its binding.
//
// Only plain C-compatible types: the entries are extern "C" and are called through pointers
// obtained with dlsym, so these layouts are the contract between the two sides. The DIB
// conversions take the bitmap info header of platform/win/Dib.h.
#pragma once

#include <cstdint>

#include "platform/win/Dib.h"

namespace orbenta {

using Ipp8u = uint8_t;
using Ipp8s = int8_t;
using Ipp16u = uint16_t;
using Ipp16s = int16_t;
using Ipp32u = uint32_t;
using Ipp32s = int32_t;
using Ipp32f = float;
using Ipp64f = double;
using Ipp64s = int64_t;
using Ipp64u = uint64_t;

struct Ipp32fc {
    Ipp32f re;
    Ipp32f im;
};

// 0 is success, negative values are errors and positive values warnings.
using IppStatus = int32_t;

inline constexpr IppStatus ippStsNoErr = 0;
inline constexpr IppStatus ippStsErr = -2;
inline constexpr IppStatus ippStsNoMemErr = -4;
inline constexpr IppStatus ippStsBadArgErr = -5;
inline constexpr IppStatus ippStsSizeErr = -6;
inline constexpr IppStatus ippStsNullPtrErr = -8;
inline constexpr IppStatus ippStsMemAllocErr = -9;
inline constexpr IppStatus ippStsStepErr = -14;
inline constexpr IppStatus ippStsInterpolationErr = -22;
inline constexpr IppStatus ippStsResizeFactorErr = -23;
inline constexpr IppStatus ippStsMaskSizeErr = -33;
inline constexpr IppStatus ippStsAnchorErr = -34;
inline constexpr IppStatus ippStsDivisorErr = -51;
inline constexpr IppStatus ippStsChannelOrderErr = -60;
inline constexpr IppStatus ippStsLUTNofLevelsErr = -106;
inline constexpr IppStatus ippStsRangeErr = -7;
inline constexpr IppStatus ippStsNotSupportedModeErr = -9999;
inline constexpr IppStatus ippStsDivByZero = 6;
inline constexpr IppStatus ippStsLnZeroArg = 7;
inline constexpr IppStatus ippStsLnNegArg = 8;

struct IppiSize {
    int32_t width;
    int32_t height;
};

struct IppiRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct IppiPoint {
    int32_t x;
    int32_t y;
};

// Mirror axes: horizontal flips top and bottom, vertical flips left and right.
enum IppiAxis : int32_t { ippAxsHorizontal = 0, ippAxsVertical = 1, ippAxsBoth = 2 };

enum IppCmpOp : int32_t {
    ippCmpLess = 0,
    ippCmpLessEq = 1,
    ippCmpEq = 2,
    ippCmpGreaterEq = 3,
    ippCmpGreater = 4,
};

enum IppRoundMode : int32_t { ippRndZero = 0, ippRndNear = 1, ippRndFinancial = 2 };

enum IppiMaskSize : int32_t {
    ippMskSize1x3 = 13,
    ippMskSize1x5 = 15,
    ippMskSize3x1 = 31,
    ippMskSize3x3 = 33,
    ippMskSize5x1 = 51,
    ippMskSize5x5 = 55,
};

enum IppiAlphaType : int32_t {
    ippAlphaOver = 0,
    ippAlphaIn = 1,
    ippAlphaOut = 2,
    ippAlphaATop = 3,
    ippAlphaXor = 4,
    ippAlphaPlus = 5,
};

enum IppiDitherType : int32_t {
    ippDitherNone = 0,
    ippDitherFS = 1,
    ippDitherJJN = 2,
    ippDitherStucki = 3,
    ippDitherBayer = 4,
};

enum IppHintAlgorithm : int32_t { ippAlgHintNone = 0, ippAlgHintFast = 1, ippAlgHintAccurate = 2 };

// Interpolation codes of the resize entries.
inline constexpr int32_t IPPI_INTER_NN = 1;
inline constexpr int32_t IPPI_INTER_LINEAR = 2;
inline constexpr int32_t IPPI_INTER_CUBIC = 4;
inline constexpr int32_t IPPI_INTER_SUPER = 8;
inline constexpr int32_t IPPI_INTER_LANCZOS = 16;

// Normalisation flags of the Fourier transforms.
inline constexpr int32_t IPP_FFT_DIV_FWD_BY_N = 1;
inline constexpr int32_t IPP_FFT_DIV_INV_BY_N = 2;
inline constexpr int32_t IPP_FFT_DIV_BY_SQRTN = 4;
inline constexpr int32_t IPP_FFT_NODIV_BY_ANY = 8;

// Opaque transform set-ups of the complex and the real Fourier transform.
struct IppiDFTSpec_C_32fc;
struct IppiDFTSpec_R_32f;

// ---- IPL -------------------------------------------------------------------------------------

using IPLStatus = int32_t;

inline constexpr int32_t IPL_DEPTH_SIGN = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t IPL_DEPTH_1U = 1;
inline constexpr int32_t IPL_DEPTH_8U = 8;
inline constexpr int32_t IPL_DEPTH_16U = 16;
inline constexpr int32_t IPL_DEPTH_32F = 32;
inline constexpr int32_t IPL_DEPTH_8S = IPL_DEPTH_SIGN | 8;
inline constexpr int32_t IPL_DEPTH_16S = IPL_DEPTH_SIGN | 16;
inline constexpr int32_t IPL_DEPTH_32S = IPL_DEPTH_SIGN | 32;

inline constexpr int32_t IPL_DATA_ORDER_PIXEL = 0;
inline constexpr int32_t IPL_DATA_ORDER_PLANE = 1;
inline constexpr int32_t IPL_ORIGIN_TL = 0;
inline constexpr int32_t IPL_ORIGIN_BL = 1;
inline constexpr int32_t IPL_ALIGN_4BYTES = 4;
inline constexpr int32_t IPL_ALIGN_8BYTES = 8;
inline constexpr int32_t IPL_ALIGN_16BYTES = 16;
inline constexpr int32_t IPL_ALIGN_32BYTES = 32;
inline constexpr int32_t IPL_ALIGN_DWORD = IPL_ALIGN_4BYTES;
inline constexpr int32_t IPL_ALIGN_QWORD = IPL_ALIGN_8BYTES;

// Parts released by iplDeallocate.
inline constexpr int32_t IPL_IMAGE_HEADER = 1;
inline constexpr int32_t IPL_IMAGE_DATA = 2;
inline constexpr int32_t IPL_IMAGE_ROI = 4;
inline constexpr int32_t IPL_IMAGE_TILE = 8;
inline constexpr int32_t IPL_IMAGE_MASK = 16;
inline constexpr int32_t IPL_IMAGE_ALL = IPL_IMAGE_HEADER | IPL_IMAGE_DATA | IPL_IMAGE_TILE | IPL_IMAGE_ROI | IPL_IMAGE_MASK;
inline constexpr int32_t IPL_IMAGE_ALL_WITHOUT_MASK = IPL_IMAGE_HEADER | IPL_IMAGE_DATA | IPL_IMAGE_TILE | IPL_IMAGE_ROI;

// Border modes and the sides they apply to (iplSetBorderMode).
inline constexpr int32_t IPL_BORDER_CONSTANT = 0;
inline constexpr int32_t IPL_BORDER_REPLICATE = 1;
inline constexpr int32_t IPL_BORDER_REFLECT = 2;
inline constexpr int32_t IPL_BORDER_WRAP = 3;
inline constexpr int32_t IPL_SIDE_TOP = 1;
inline constexpr int32_t IPL_SIDE_BOTTOM = 2;
inline constexpr int32_t IPL_SIDE_LEFT = 4;
inline constexpr int32_t IPL_SIDE_RIGHT = 8;
inline constexpr int32_t IPL_SIDE_ALL = IPL_SIDE_TOP | IPL_SIDE_BOTTOM | IPL_SIDE_LEFT | IPL_SIDE_RIGHT;
inline constexpr int32_t IPL_SIDE_TOP_INDEX = 0;
inline constexpr int32_t IPL_SIDE_BOTTOM_INDEX = 1;
inline constexpr int32_t IPL_SIDE_LEFT_INDEX = 2;
inline constexpr int32_t IPL_SIDE_RIGHT_INDEX = 3;

// Ways to combine the results of several kernels (iplConvolve2D).
inline constexpr int32_t IPL_SUM = 0;
inline constexpr int32_t IPL_SUMSQ = 1;
inline constexpr int32_t IPL_SUMSQROOT = 2;
inline constexpr int32_t IPL_MAX = 3;
inline constexpr int32_t IPL_MIN = 4;

// Interpolation codes of the IPL geometry calls.
inline constexpr int32_t IPL_INTER_NN = 0;
inline constexpr int32_t IPL_INTER_LINEAR = 1;
inline constexpr int32_t IPL_INTER_CUBIC = 2;
inline constexpr int32_t IPL_INTER_SUPER = 3;

struct IplROI {
    int32_t coi;  // channel of interest, 0 = all
    int32_t xOffset;
    int32_t yOffset;
    int32_t width;
    int32_t height;
};

struct IplTileInfo;

struct IplImage {
    int32_t nSize;  // sizeof(IplImage)
    int32_t ID;
    int32_t nChannels;
    int32_t alphaChannel;
    int32_t depth;  // IPL_DEPTH_...
    char colorModel[4];
    char channelSeq[4];
    int32_t dataOrder;
    int32_t origin;
    int32_t align;
    int32_t width;
    int32_t height;
    IplROI* roi;
    IplImage* maskROI;
    void* imageId;
    IplTileInfo* tileInfo;
    int32_t imageSize;  // bytes of the pixel area
    char* imageData;
    int32_t widthStep;  // bytes per row
    int32_t BorderMode[4];
    int32_t BorderConst[4];
    char* imageDataOrigin;
};

struct IplConvKernel {
    int32_t nCols;
    int32_t nRows;
    int32_t anchorX;
    int32_t anchorY;
    int32_t* values;
    int32_t nShiftR;
};

struct IplConvKernelFP {
    int32_t nCols;
    int32_t nRows;
    int32_t anchorX;
    int32_t anchorY;
    float* values;
};

}  // namespace orbenta
