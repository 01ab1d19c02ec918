#include "app/mainwindow/DroppedImages.h"

#include <QMimeData>
#include <QUrl>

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

}  // namespace

bool OffersDroppedImages(const QMimeData& Data)
{
    return Data.hasFormat(PngType) || Data.hasImage() || Data.hasFormat(UriListType);
}

TDroppedImages ReadDroppedImages(const QMimeData& Data)
{
    TDroppedImages result;
    if (Data.hasFormat(PngType)) result.Bitmap = QImage::fromData(Data.data(PngType), "PNG");
    if (result.Bitmap.isNull() && Data.hasImage()) result.Bitmap = qvariant_cast<QImage>(Data.imageData());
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
