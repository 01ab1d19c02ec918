// Image buffers as OpenCV matrices for the processor tests: views over a buffer's pixels,
// buffers made from matrices or random samples, and the largest difference of two matrices.
#pragma once

#include <opencv2/core.hpp>

#include "foundation/values/HvxMemory.h"

namespace orbenta::testing {

inline int CvType(int32_t format)
{
    switch (format) {
    case 1: return CV_8UC1;
    case 2: return CV_8UC3;
    case 3: return CV_8UC4;
    case 4: return CV_16UC1;
    case 6: return CV_16SC1;
    default: return CV_32FC1;
    }
}

// The pixels of a buffer as a matrix (no copy; rows keep the buffer's padded step).
inline cv::Mat View(IHvxMemoryIpp* buffer)
{
    const TPoint size = buffer->GetDimensions();
    return cv::Mat(size.Y, size.X, CvType(buffer->GetPixelFormat()), buffer->GetData(), static_cast<size_t>(buffer->GetStep()));
}

inline IntfPtr<IHvxMemoryIpp> NewBuffer(int32_t format, int32_t width, int32_t height)
{
    return THvxMemoryIpp::CreateAllocatedWH(format, width, height);
}

// A buffer of random pixels (samples within `max`).
inline IntfPtr<IHvxMemoryIpp> Random(int32_t format, int32_t width, int32_t height, double max = 256, unsigned seed = 1)
{
    IntfPtr<IHvxMemoryIpp> buffer = NewBuffer(format, width, height);
    cv::RNG rng(seed);
    cv::Mat view = View(buffer.get());
    rng.fill(view, cv::RNG::UNIFORM, 0, max);
    return buffer;
}

inline IntfPtr<IHvxMemoryIpp> FromMat(int32_t format, const cv::Mat& pixels)
{
    IntfPtr<IHvxMemoryIpp> buffer = NewBuffer(format, pixels.cols, pixels.rows);
    cv::Mat view = View(buffer.get());
    pixels.copyTo(view);
    return buffer;
}

inline double Difference(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

}  // namespace orbenta::testing
