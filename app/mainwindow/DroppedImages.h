// What a drag from another program brings to the main window: a bitmap (PNG data, or the image
// the window system converted for the drop) and the local files of its URL list. Only what can be
// stored as images of the patient is taken; everything else of the drop is left alone. Main
// thread only (Qt's image readers).
#pragma once

#include <QImage>

#include <string>
#include <vector>

class QMimeData;

namespace orbenta {

struct TDroppedImages {
    // The dropped bitmap; null without one or when its data cannot be read.
    QImage Bitmap;
    // Absolute paths of the "file:" URLs on this computer, in the list's order. URLs of other
    // schemes or hosts are not files here and are left out.
    std::vector<std::string> Files;

    bool Empty() const { return Bitmap.isNull() && Files.empty(); }
};

// Reads the drop's "image/png" data (else the window system's image) and its "text/uri-list". PNG
// data whose chunks do not all lie within it, up to its end chunk, gives no bitmap.
TDroppedImages ReadDroppedImages(const QMimeData& Data);

// Whether a drop offers a bitmap or file URLs at all, without reading them (for the drag over,
// which comes with every move of the mouse).
bool OffersDroppedImages(const QMimeData& Data);

// The bitmap ready for BitmapToDibHandle: an 8-bit image whose colour table holds colours (not
// grays) becomes 24-bit, since an 8-bit DIB of the store keeps the indices under a gray ramp.
// Every other image is returned as it is.
QImage StorableDroppedBitmap(const QImage& Bitmap);

}  // namespace orbenta
