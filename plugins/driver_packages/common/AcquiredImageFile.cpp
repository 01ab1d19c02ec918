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
    // The readers open files by name (TIFF among them): they are given the open file's own name,
    // which opens this very file again whatever lies at Name by then.
    try {
        Image.LoadFromFile("/proc/self/fd/" + std::to_string(fd));
    } catch (const std::exception& e) {
        ::close(fd);
        throw Exception("Cannot load the image file " + Name + ": " + e.what());
    }
    ::close(fd);
}

}  // namespace orbenta::ObDrvAcqBase
