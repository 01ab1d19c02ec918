// Feeds arbitrary bytes to the Kavo package's hand-over of an image file from Conexio's database:
// the first byte chooses the recorded content type (JPEG in either spelling and letter case, PNG,
// TIFF, or one Conexio never writes), the rest is the stored file. The image is then decoded as
// the host does. Every input must end in image data or a refusal, never in a crash, a leak or an
// allocation beyond the run's memory limit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/tiff/TiffImage.h"
#include "model/records/ObImageData.h"
#include "model/records/ObPersistentValuesClass.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioImages.h"

using namespace orbenta;

namespace {

bool SetUp()
{
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    InstallTiffImageDataLoaders();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    (void)ready;
    if (size < 1) return 0;
    static const char* const types[] = {"image/jpeg", "IMAGE/PJPEG", "image/png", "image/tiff", "application/pdf"};
    const std::string type = types[data[0] % 5];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        ObDrvAcqKavo::LoadConexioImage(type, bytes, *image);
        image->GetCore().Decompress();
    } catch (const Exception&) {
    }
    return 0;
}
