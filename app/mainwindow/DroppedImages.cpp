#include "app/mainwindow/DroppedImages.h"

#include <QMimeData>
#include <QUrl>

#include <cstdint>
#include <cstring>

#include "imaging/ui/DibDrawing.h"

namespace orbenta {

namespace {

const QString PngType = QStringLiteral("image/png");
const QString UriListType = QStringLiteral("text/uri-list");

// A "file:" URL names a file of this computer only without a host or with "localhost".
bool IsFileOfThisComputer(const QUrl& Url)
{
    if (!Url.isValid() || !Url.isLocalFile()) return false;
    const QString host = Url.host();
    return host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

// Whether every chunk of the PNG lies within its bytes, up to its end chunk. The decoder takes a
// block of the size a chunk declares before it reads the chunk, so a few bytes could otherwise
// ask for gigabytes.
bool PngChunksFit(const QByteArray& Png)
{
    static const char Signature[] = "\x89PNG\r\n\x1a\n";
    if (!Png.startsWith(QByteArrayView(Signature, 8))) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(Png.constData());
    const int64_t size = Png.size();
    int64_t at = 8;
    while (size - at >= 12) {
        const int64_t length = (int64_t(bytes[at]) << 24) | (int64_t(bytes[at + 1]) << 16) |
                               (int64_t(bytes[at + 2]) << 8) | int64_t(bytes[at + 3]);
        if (length > size - at - 12) return false;
        const bool end = std::memcmp(bytes + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end) return true;
    }
    return false;
}

}  // namespace

bool OffersDroppedImages(const QMimeData& Data)
{
    return Data.hasFormat(PngType) || Data.hasImage() || Data.hasFormat(UriListType);
}

TDroppedImages ReadDroppedImages(const QMimeData& Data)
{
    TDroppedImages result;
    // PNG data is read here, checked first; the window system's own conversion would decode it
    // unchecked, so it is asked only for drops without PNG data.
    if (Data.hasFormat(PngType)) {
        const QByteArray png = Data.data(PngType);
        if (PngChunksFit(png)) result.Bitmap = QImage::fromData(png, "PNG");
    } else if (Data.hasImage()) {
        result.Bitmap = qvariant_cast<QImage>(Data.imageData());
    }
    if (Data.hasFormat(UriListType))
        for (const QUrl& url : Data.urls()) {
            if (!IsFileOfThisComputer(url)) continue;
            // Qt reads a host as a network share's name: "localhost" is this computer.
            const QString path = url.host().isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
            // A path must be absolute and whole: a NUL would cut it short where the system reads it.
            if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) continue;
            result.Files.push_back(path.toStdString());
        }
    return result;
}

QImage StorableDroppedBitmap(const QImage& Bitmap)
{
    if (Bitmap.format() != QImage::Format_Indexed8) return Bitmap;
    int32_t count = 0;
    if (GetBitmapGrayPalette(Bitmap, count, 0)) return Bitmap;
    return Bitmap.convertToFormat(QImage::Format_RGB888);
}

}  // namespace orbenta
