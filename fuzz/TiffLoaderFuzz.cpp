// Feeds arbitrary bytes as a TIFF file to both TIFF loaders (into an image data object, and into a
// DIB): every input must end in an image or a refusal, never in a crash, a leak, a hang or an
// allocation beyond the memory limit of the run. The bytes reach libtiff as a file through a
// memory file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "imaging/core/ImageData.h"
#include "imaging/tiff/TiffDib.h"
#include "imaging/tiff/TiffImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/GlobalMemory.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& file = fuzzing::WriteInputFile(data, size);
    try {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        LoadTiffFile(*image, file, 0, true);
    } catch (const Exception&) {
    }
    size_t dibSize = 0;
    HGLOBAL dib = LoadTiffToDibSimple(file, dibSize, true, false, false, 0, TiffMessageSilent);
    if (dib != nullptr) GlobalFree(dib);
    return 0;
}
