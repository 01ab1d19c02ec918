// Feeds arbitrary bytes as a ".pic" file to the raw image reader: every input must end in a gray
// DIB of the header's size backed by the file's rows, or in a refusal; never in a crash, a leak or
// an allocation the file's bytes do not justify.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "exchange/export/RawImageFile.h"
#include "fuzz/FuzzInputFile.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/Dib.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& file = fuzzing::WriteInputFile(data, size);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t dibSize = 0;
    HGLOBAL dib = ReadRawImageFile(fd, file, 1, dibSize);
    ::close(fd);
    if (dib == nullptr) {
        if (dibSize != 0) std::abort();
        return 0;
    }
    {
        const TLockedDib locked(dib);
        const TBitmapInfoHeader* info = locked.Info();
        if (info == nullptr || info->biBitCount != 8 || info->biWidth <= 0 || info->biHeight <= 0) std::abort();
        const uint64_t pixels = uint64_t(info->biWidth) * uint64_t(info->biHeight);
        if (size < RawImageHeaderBytes || pixels > size - RawImageHeaderBytes) std::abort();
    }
    GlobalFree(dib);
    return 0;
}
