// Core entries: status texts, thread count and the allocators.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/imglib/ImgLibCodecs.h"
#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

namespace imglib {

void* AlignedAlloc(size_t bytes) noexcept
{
    // 64-byte rows and blocks, as the vector code of the primitives likes them.
    void* p = nullptr;
    if (posix_memalign(&p, 64, bytes == 0 ? 1 : bytes) != 0) return nullptr;
    return p;
}

namespace {

std::atomic<int> g_threadCount{1};

// Row step of a new raster: the row rounded up to 64 bytes; 0 when it does not fit an int.
int RasterStep(int width, int pixelBytes)
{
    const int64_t row = static_cast<int64_t>(width) * pixelBytes;
    const int64_t step = (row + 63) / 64 * 64;
    return step > INT_MAX ? 0 : static_cast<int>(step);
}

template <class T>
T* RasterAlloc(int width, int height, int pixelBytes, int* stepBytes)
{
    if (stepBytes == nullptr || width < 1 || height < 1) return nullptr;
    const int step = RasterStep(width, pixelBytes);
    if (step == 0) return nullptr;
    void* p = AlignedAlloc(static_cast<size_t>(step) * static_cast<size_t>(height));
    if (p == nullptr) return nullptr;
    *stepBytes = step;
    return static_cast<T*>(p);
}

}  // namespace
}  // namespace imglib

using namespace imglib;

OB_IMGLIB_API const char* ippGetStatusString(IppStatus status)
{
    switch (status) {
    case ippStsNoErr: return "ippStsNoErr: No error, it's OK";
    case ippStsErr: return "ippStsErr: Unknown/unspecified error";
    case ippStsNoMemErr: return "ippStsNoMemErr: Not enough memory for the operation";
    case ippStsBadArgErr: return "ippStsBadArgErr: Function argument/argument combination error";
    case ippStsSizeErr: return "ippStsSizeErr: Wrong value of data size";
    case ippStsRangeErr: return "ippStsRangeErr: Bad values of bounds: the lower bound is greater than the upper bound";
    case ippStsNullPtrErr: return "ippStsNullPtrErr: Null pointer error";
    case ippStsMemAllocErr: return "ippStsMemAllocErr: Not enough memory allocated for the operation";
    case ippStsStepErr: return "ippStsStepErr: Step value is not valid";
    case ippStsInterpolationErr: return "ippStsInterpolationErr: Invalid interpolation mode";
    case ippStsResizeFactorErr: return "ippStsResizeFactorErr: Resize factor(s) is less than or equal to zero, or not valid for the interpolation";
    case ippStsMaskSizeErr: return "ippStsMaskSizeErr: Invalid mask size";
    case ippStsAnchorErr: return "ippStsAnchorErr: Anchor point is outside the mask";
    case ippStsDivisorErr: return "ippStsDivisorErr: Divisor is equal to zero, function is aborted";
    case ippStsChannelOrderErr: return "ippStsChannelOrderErr: Incorrect order of the destination channels";
    case ippStsLUTNofLevelsErr: return "ippStsLUTNofLevelsErr: Number of levels for LUT is less than 2";
    case ippStsNotSupportedModeErr: return "ippStsNotSupportedModeErr: The requested mode is currently not supported";
    case ippStsDivByZero: return "ippStsDivByZero: Zero value(s) for the divisor in the Div function";
    case ippStsLnZeroArg: return "ippStsLnZeroArg: Zero value(s) for the argument in the Ln function";
    case ippStsLnNegArg: return "ippStsLnNegArg: Negative value(s) for the argument in the Ln function";
    default: return status < 0 ? "Unknown error" : "Unknown warning";
    }
}

OB_IMGLIB_API IppStatus ippGetNumThreads(int* numThreads)
{
    if (numThreads == nullptr) return ippStsNullPtrErr;
    *numThreads = g_threadCount.load();
    return ippStsNoErr;
}

OB_IMGLIB_API IppStatus ippSetNumThreads(int numThreads)
{
    if (numThreads < 1) return ippStsSizeErr;
    return Guard([&] {
        g_threadCount.store(numThreads);
        ImgLibSetCodecThreadLimit(numThreads);
        // The primitives' own pool gets no more workers than the machine has threads.
        const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        cv::setNumThreads(std::min(numThreads, hardware));
        return ippStsNoErr;
    });
}

OB_IMGLIB_API void* ippMalloc(int length)
{
    return length <= 0 ? nullptr : AlignedAlloc(static_cast<size_t>(length));
}

OB_IMGLIB_API void ippFree(void* ptr)
{
    std::free(ptr);
}

OB_IMGLIB_API void* ippAlignPtr(void* ptr, int alignBytes)
{
    if (alignBytes <= 0 || (alignBytes & (alignBytes - 1)) != 0) return ptr;
    const auto value = reinterpret_cast<uintptr_t>(ptr);
    const auto mask = static_cast<uintptr_t>(alignBytes) - 1;
    return reinterpret_cast<void*>((value + mask) & ~mask);
}

OB_IMGLIB_API Ipp8u* ippsMalloc_8u(int length)
{
    return length <= 0 ? nullptr : static_cast<Ipp8u*>(AlignedAlloc(static_cast<size_t>(length)));
}

OB_IMGLIB_API void ippsFree(void* ptr)
{
    std::free(ptr);
}

OB_IMGLIB_API Ipp8u* ippiMalloc_8u_C1(int w, int h, int* step) { return RasterAlloc<Ipp8u>(w, h, 1, step); }
OB_IMGLIB_API Ipp8u* ippiMalloc_8u_C3(int w, int h, int* step) { return RasterAlloc<Ipp8u>(w, h, 3, step); }
OB_IMGLIB_API Ipp8u* ippiMalloc_8u_AC4(int w, int h, int* step) { return RasterAlloc<Ipp8u>(w, h, 4, step); }
OB_IMGLIB_API Ipp16u* ippiMalloc_16u_C1(int w, int h, int* step) { return RasterAlloc<Ipp16u>(w, h, 2, step); }
OB_IMGLIB_API Ipp16u* ippiMalloc_16u_C3(int w, int h, int* step) { return RasterAlloc<Ipp16u>(w, h, 6, step); }
OB_IMGLIB_API Ipp16s* ippiMalloc_16s_C1(int w, int h, int* step) { return RasterAlloc<Ipp16s>(w, h, 2, step); }
OB_IMGLIB_API Ipp16s* ippiMalloc_16s_C3(int w, int h, int* step) { return RasterAlloc<Ipp16s>(w, h, 6, step); }
OB_IMGLIB_API Ipp32s* ippiMalloc_32s_C1(int w, int h, int* step) { return RasterAlloc<Ipp32s>(w, h, 4, step); }
OB_IMGLIB_API Ipp32s* ippiMalloc_32s_C3(int w, int h, int* step) { return RasterAlloc<Ipp32s>(w, h, 12, step); }
OB_IMGLIB_API Ipp32f* ippiMalloc_32f_C1(int w, int h, int* step) { return RasterAlloc<Ipp32f>(w, h, 4, step); }
OB_IMGLIB_API Ipp32f* ippiMalloc_32f_C2(int w, int h, int* step) { return RasterAlloc<Ipp32f>(w, h, 8, step); }
OB_IMGLIB_API Ipp32f* ippiMalloc_32f_C3(int w, int h, int* step) { return RasterAlloc<Ipp32f>(w, h, 12, step); }
OB_IMGLIB_API Ipp32fc* ippiMalloc_32fc_C1(int w, int h, int* step) { return RasterAlloc<Ipp32fc>(w, h, 8, step); }
OB_IMGLIB_API Ipp32fc* ippiMalloc_32fc_C3(int w, int h, int* step) { return RasterAlloc<Ipp32fc>(w, h, 24, step); }

OB_IMGLIB_API void ippiFree(void* ptr)
{
    std::free(ptr);
}

}  // namespace orbenta
