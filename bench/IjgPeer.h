// GDCM's 12-bit and 16-bit builds of the IJG library called directly, the peers of the codec
// library's 12-bit and lossless JPEG entries (which code through the same builds): gray samples
// in, a JPEG file in memory out, and back. Each build has its own jpeglib.h, so each lives in a
// translation unit of its own (IjgPeer12.cpp, IjgPeer16.cpp over IjgPeer.inc).
#pragma once

#include <cstdint>
#include <vector>

namespace orbenta::bench {

#define OB_IJG_PEER_API                                                                                     \
    /* Rows of width samples, one after the other; lossless codes with predictor 1. */                    \
    std::vector<uint8_t> Encode(const uint16_t* samples, int width, int height, int precision, int quality, \
                                bool lossless);                                                           \
    /* Into rows of width samples; the file must have that size. */                                       \
    void Decode(const std::vector<uint8_t>& file, uint16_t* samples, int width, int height);

namespace ijg12 {
OB_IJG_PEER_API
}
namespace ijg16 {
OB_IJG_PEER_API
}

#undef OB_IJG_PEER_API

}  // namespace orbenta::bench
