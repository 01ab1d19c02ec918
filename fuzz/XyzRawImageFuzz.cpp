// Feeds arbitrary bytes to the host's reader of raw ".xyz" scanner files: every input must end
// in an image or a refusal, never in a read past its end, a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/vistascan/VistaScanReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problem;
    if (orbenta::HGLOBAL dib = orbenta::XyzRawImageToDib(data, size, problem)) orbenta::GlobalFree(dib);
    return 0;
}
