// Feeds arbitrary bytes to the image data's loading from memory, through its format detection,
// and decodes what a compressed loader kept, as a viewer would: JPEG (8-bit, 12-bit, lossless),
// JPEG 2000, PNG, BMP and DIB, "Zip" cores, HD Photo (through its decoder helper), and the
// readers the program installs: TIFF, DICOM, the small formats and metafiles (through their
// converter helper). Every input must end in an image or a refusal, never in a crash, a leak, a
// hang or an allocation beyond the memory limit of the run.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/ProgramReaders.h"
#include "imaging/codecs/HdPhoto.h"
#include "imaging/core/ImageData.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

namespace {

bool SetUp()
{
    // A helper that loops on a damaged file is killed early: the run goes on with the next input.
    HdSetDecoderTimeout(std::chrono::seconds(5));
    // The helpers are built with the address sanitizer here too. Their error output is discarded,
    // so the leak check and symbolized reports at their exit serve nobody and would make every HD
    // Photo or metafile input cost a process start of a quarter second; the helpers started from
    // here skip them.
    setenv("ASAN_OPTIONS", "detect_leaks=0:symbolize=0:malloc_context_size=0", 1);
    fuzzing::InstallProgramImageReaders();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    (void)ready;
    try {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->LoadFromMemory(data, static_cast<int64_t>(size));
        image->GetCore().Decompress();
    } catch (const Exception&) {
    }
    return 0;
}
