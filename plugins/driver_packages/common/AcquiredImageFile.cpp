#include "plugins/driver_packages/common/AcquiredImageFile.h"

#include <unistd.h>

#include <cstring>

#include "imaging/core/ImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta::ObDrvAcqBase {

void LoadAcquiredImageFile(TImageData& Image, int Folder, const std::string& Name)
{
    int error = 0;
    const int fd = OpenRegularFileForReadingAt(Folder, Name, MaxAcquiredImageBytes, error);
    if (fd < 0) throw Exception("Cannot open the image file " + Name + ": " + std::strerror(error));
    std::string bytes;
    error = ReadAllBytes(fd, MaxAcquiredImageBytes, bytes);
    ::close(fd);
    if (error != 0) throw Exception("Cannot read the image file " + Name + ": " + std::strerror(error));
    Image.LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace orbenta::ObDrvAcqBase
