// Feeds arbitrary bytes as a DICOM file held in memory to the DICOM image loader (the reader, the
// own native and RLE decoding, and the codec library's DicomDecode for JPEG and JPEG 2000 frames):
// every input must end in an image or a refusal, never in a crash, a leak, a hang or an
// allocation beyond the memory limit of the run.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageData.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // The binding unloads the codec library at exit; kept mapped, the process-lifetime caches
        // of the libraries under it (OpenCV's) stay reachable and are not taken for leaks.
        LoadImgLib();
        dlopen(GetImgLibFileName().c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return true;
    }();
    (void)ready;
    // Corrupt RLE data is reported to the core; the double keeps it off the terminal.
    TCoreTestDouble core;
    try {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        LoadDicomFromBuf(*image, data, static_cast<int64_t>(size), (size & 1) != 0, (size & 2) != 0);
    } catch (const Exception&) {
    }
    return 0;
}
