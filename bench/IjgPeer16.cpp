// The IJG peer over GDCM's 16-bit build of the library.
#include <cstdio>
#include <cstdlib>

#include "bench/IjgPeer.h"

namespace orbenta::bench::ijg16 {
extern "C" {
#include "gdcmjpeg/16/jpeglib.h"
}

#include "bench/IjgPeer.inc"

}  // namespace orbenta::bench::ijg16
