// The JPEG codec over GDCM's 8-bit IJG library: lossless JPEG (process 14) of 8-bit samples, which libjpeg-turbo does not code.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/imglib/src/CodecJpegIjg.h"
#include "platform/imglib/src/CodecSupport.h"

namespace orbenta::imglib::ijg8 {
extern "C" {
#include "gdcmjpeg/8/jpeglib.h"
#include "gdcmjpeg/8/jerror.h"
}
}  // namespace orbenta::imglib::ijg8

namespace orbenta::imglib::ijg8 {

#define OB_JPEG_LOSSLESS 1
#include "platform/imglib/src/CodecJpegIjg.inc"

}  // namespace orbenta::imglib::ijg8
