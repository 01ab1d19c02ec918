// The IJG peer over GDCM's 12-bit build of the library.
#include <cstdio>
#include <cstdlib>

#include "bench/IjgPeer.h"

namespace orbenta::bench::ijg12 {
extern "C" {
#include "gdcmjpeg/12/jpeglib.h"
}

#include "bench/IjgPeer.inc"

}  // namespace orbenta::bench::ijg12
