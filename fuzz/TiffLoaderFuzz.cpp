// Feeds arbitrary bytes as a TIFF file to both TIFF loaders (into an image data object, and into a
// DIB): every input must end in an image or a refusal, never in a crash, a leak, a hang or an
// allocation beyond the pixel limit. The bytes reach libtiff as a file through a memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/core/ImageData.h"
#include "imaging/tiff/TiffDib.h"
#include "imaging/tiff/TiffImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/GlobalMemory.h"

using namespace orbenta;

namespace {

// One memory file for the whole run, named by its descriptor.
const std::string& InputFile()
{
    static const std::string path = [] {
        const int fd = memfd_create("tiff-fuzz-input", 0);
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void Replace(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0) return;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) return;
        written += static_cast<size_t>(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A few megabytes of pixels are plenty for inputs of 64 KiB; larger claims must be refused.
    static const bool limited = (SetPixelBufferLimit(int64_t{64} << 20), true);
    (void)limited;
    const std::string& file = InputFile();
    Replace(file, data, size);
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
