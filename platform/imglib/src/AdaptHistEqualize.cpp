// The adaptive histogram equalisation library: one entry that equalises 8-bit gray pixels in
// place over contextual regions, on the image codec library's CLAHE (Clahe.cpp is built into this
// library as well). The clip value is a fraction 0..1 of a region's pixel count above the even
// share of a level: 0 gives plain adaptive equalisation within the even share, 1 no limit.
#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>

#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

OB_IMGLIB_API int Clahe8u(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, int width, int height, int minimum,
                          int maximum, int regionsX, int regionsY, int bins, double clipLimit);

// Equalises Width x Height pixels (rows Step bytes apart) over RegionsX x RegionsY regions. Sizes
// that are no multiple of the region counts are equalised through a copy whose last columns and
// rows are repeated. Bad arguments (no pixels, sizes or regions below 1) change nothing; Flags is
// reserved (0).
OB_IMGLIB_API void AdaptHistEqualize(Ipp8u* pixels, int width, int height, int step, int regionsX, int regionsY,
                                     double clip, int /*flags*/)
{
    if (pixels == nullptr || width < 1 || height < 1 || step < width || regionsX < 1 || regionsY < 1) return;
    try {
        regionsX = std::min(regionsX, width);
        regionsY = std::min(regionsY, height);
        const int paddedWidth = (width + regionsX - 1) / regionsX * regionsX;
        const int paddedHeight = (height + regionsY - 1) / regionsY * regionsY;
        const cv::Mat image(height, width, CV_8UC1, pixels, static_cast<size_t>(step));
        cv::Mat padded;
        cv::copyMakeBorder(image, padded, 0, paddedHeight - height, 0, paddedWidth - width, cv::BORDER_REPLICATE);
        // The region's limit as the relative clip the CLAHE takes (times the even share).
        const double regionPixels = static_cast<double>(paddedWidth / regionsX) * (paddedHeight / regionsY);
        const double share = std::ceil(regionPixels / 256);
        const double limit = share + std::clamp(clip, 0.0, 1.0) * (regionPixels - share);
        const int paddedStep = static_cast<int>(padded.step);
        if (Clahe8u(padded.data, paddedStep, padded.data, paddedStep, paddedWidth, paddedHeight, 0, 255, regionsX, regionsY,
                    256, limit * 256 / regionPixels) != 0) {
            return;
        }
        padded(cv::Rect(0, 0, width, height)).copyTo(image);
    } catch (...) {
    }
}

}  // namespace orbenta
