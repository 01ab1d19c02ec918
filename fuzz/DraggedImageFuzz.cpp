// Feeds arbitrary bytes as the image data of a drag from outside (another program may drop
// anything of our format on the move-images window). Reading may refuse, but never crash, leak or
// hang; an accepted image written back must read back the same.
#include <QMimeData>

#include <cstddef>
#include <cstdint>

#include "viewer/lists/MoveImagesDlgSql.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMimeData dropped;
    dropped.setData(TDraggedImage::MimeType, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    TDraggedImage image;
    if (!TDraggedImage::Read(dropped, image)) return 0;
    QMimeData again;
    image.Write(again);
    TDraggedImage copy;
    if (!TDraggedImage::Read(again, copy)) __builtin_trap();
    if (copy.ClinicID != image.ClinicID || copy.PatientID != image.PatientID || copy.PatientLink != image.PatientLink ||
        copy.ImageID != image.ImageID || copy.VNumber != image.VNumber || copy.ImageGuid != image.ImageGuid)
        __builtin_trap();
    return 0;
}
