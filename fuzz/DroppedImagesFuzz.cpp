// Feeds arbitrary bytes as what another program drops on the main window: the same bytes as the
// "image/png" data and as the "text/uri-list". Reading may find no image and no file, but never
// crash, leak or hang; every file it takes is an absolute path of this computer, and a bitmap it
// takes is made ready for the store.
#include <QImage>
#include <QMimeData>

#include <cstddef>
#include <cstdint>

#include "app/mainwindow/DroppedImages.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QMimeData dropped;
    dropped.setData("image/png", bytes);
    dropped.setData("text/uri-list", bytes);
    if (!OffersDroppedImages(dropped)) __builtin_trap();
    const TDroppedImages images = ReadDroppedImages(dropped);
    for (const std::string& file : images.Files)
        if (file.empty() || file[0] != '/' || file.find('\0') != std::string::npos) __builtin_trap();
    if (!images.Bitmap.isNull()) {
        const QImage storable = StorableDroppedBitmap(images.Bitmap);
        if (storable.size() != images.Bitmap.size()) __builtin_trap();
    }
    return 0;
}
