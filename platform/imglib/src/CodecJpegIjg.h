// The three builds of the JPEG codec behind the JPEG entries, each in its own translation unit
// because each has its own jpeglib.h: `jpeg8` (libjpeg-turbo, 8-bit lossy), `ijg12` (the 12-bit
// IJG library of GDCM, extended lossy JPEG) and `ijg16` (the 16-bit IJG library of GDCM with the
// lossless process, any precision up to 16); `ijg8` (the 8-bit IJG library of GDCM, for 8-bit lossless
// JPEG, which libjpeg-turbo does not code). All raise CodecFailure on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbenta::imglib {

// What the file's header tells.
struct JpegInfo {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    int Precision = 0;
    int Colour = 0;  // colour code of the coded colour space
    int DensityUnit = 0;
    int DensityX = 0;
    int DensityY = 0;
};

struct JpegEncodeParams {
    const void* Src = nullptr;  // uint8_t samples for jpeg8, uint16_t for ijg12 and ijg16
    int Step = 0;
    int Width = 0;
    int Height = 0;
    int Channels = 0;  // 1 gray, 3 BGR
    int Precision = 8;
    int Quality = 90;
    bool Lossless = false;
    // Colour, lossy: Cb and Cr at half the horizontal resolution (4:2:2) instead of full (4:4:4).
    bool HalfWidthChroma = false;
    bool DensityKnown = false;
    int DpiX = 1;
    int DpiY = 1;
};

// Pixels that a decoder writes.
enum class JpegOutput { Gray, Bgr, Bgra, Cmyk };

#define OB_JPEG_VARIANT_API                                                                          \
    void ReadInfo(const uint8_t* data, size_t size, JpegInfo& info);                                  \
    void Encode(const JpegEncodeParams& params, std::vector<uint8_t>& out);                            \
    void Decode(const uint8_t* data, size_t size, void* dst, int dstStep, int width, int height, JpegOutput output);

namespace jpeg8 {
OB_JPEG_VARIANT_API
}
namespace ijg12 {
OB_JPEG_VARIANT_API
}
namespace ijg16 {
OB_JPEG_VARIANT_API
}
namespace ijg8 {
OB_JPEG_VARIANT_API
}

#undef OB_JPEG_VARIANT_API

}  // namespace orbenta::imglib
