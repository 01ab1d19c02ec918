// The unsharp mask of the acquisition pre-filters: a separable blur with a kernel of sub-sampled
// Gaussian taps, whose difference from the image is added back, scaled, to the image. Works on
// 8-bit pixels; rows are taken as stored. Usable from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace orbenta {

// The normalised taps for Radius: sigma = |Radius| + 1, reach 2 sigma, 2 ceil(reach - 0.5) + 1
// taps (at least 1), each the mean of the Gaussian over sub-samples of its pixel (50 of them,
// those beyond the reach counting as 0; the centre tap 51 samples over -0.5 .. 0.5). Raises
// "UnsharpMask: radius %g is out of range" for a radius that is not a number or not below 10^6.
std::vector<double> UnsharpKernel(double Radius);

// The sharpened level of a pixel of level Source whose blurred level is Blurred: the difference
// is ignored when twice its size is below Threshold, else Source + Amount x difference is
// truncated toward zero and limited to 0..255. Levels 0..255; an Amount that is not a number
// sharpens nothing.
uint8_t UnsharpPixel(int32_t Source, int32_t Blurred, double Amount, int32_t Threshold);

// The unsharp mask of Width x Height 8-bit pixels (rows SourceStep and DestStep bytes apart) into
// Dest, which must not overlap Source. The blur runs along the rows into a work image, then down
// its columns; each line is convolved with the kernel, the taps that fall outside the line being
// dropped and the rest renormalised, and each blurred value is rounded to the nearest level
// (halves to even).
void UnsharpMask(const uint8_t* Source, int64_t SourceStep, int32_t Width, int32_t Height, double Radius,
                 double Amount, int32_t Threshold, uint8_t* Dest, int64_t DestStep);

// The unsharp mask of the locked packed 8-bit DIB Source into the locked DIB Dest of the same
// width, height and bit count. Other DIBs, or two of different layouts, are left as they are.
void DibUnsharpMask(const void* Source, void* Dest, double Radius, double Amount, int32_t Threshold);

}  // namespace orbenta
