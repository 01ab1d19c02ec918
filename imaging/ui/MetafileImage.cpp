#include "imaging/ui/MetafileImage.h"

#include <emf2svg.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// The fixed part of an enhanced metafile's header record (EMR_HEADER).
constexpr int64_t kEmfHeaderBytes = 88;
constexpr uint32_t kEmfHeaderType = 1;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr double kHundredthMmPerInch = 2540;

int32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
                                uint32_t{b[at + 3]} << 24);
}

// The stream from its position to its end; a stream that cannot tell its size is read as bytes
// arrive, up to the limit a reader accepts from such a stream.
std::vector<uint8_t> ReadToEnd(TStream& stream)
{
    std::vector<uint8_t> bytes;
    const int64_t left = StreamBytesLeft(stream);
    if (left >= 0) {
        bytes.resize(static_cast<size_t>(left));
        stream.ReadBuffer(bytes.data(), left);
        return bytes;
    }
    uint8_t chunk[65536];
    for (int64_t got; (got = stream.Read(chunk, sizeof(chunk))) > 0;) {
        if (static_cast<int64_t>(bytes.size()) + got > MaxUnsizedStreamPayload)
            throw Exception("LoadFromMetafileStream: the metafile is too large");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

struct TFreeSvg {
    void operator()(char* text) const { std::free(text); }
};

QByteArray MetafileToSvg(std::vector<uint8_t>& emf, int32_t width, int32_t height)
{
    generatorOptions options{};
    // No namespace prefix: the library leaks the prefix text it makes for one.
    options.nameSpace = const_cast<char*>("");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = width;
    options.imgHeight = height;
    char* out = nullptr;
    size_t outLength = 0;
    const int converted =
        emf2svg(reinterpret_cast<char*>(emf.data()), emf.size(), &out, &outLength, &options);
    std::unique_ptr<char, TFreeSvg> svg(out);
    if (converted == 0 || !svg || outLength == 0)
        throw Exception("LoadFromMetafileStream: the metafile cannot be converted");
    return QByteArray(svg.get(), static_cast<qsizetype>(outLength));
}

}  // namespace

void LoadFromMetafileStream(TImageData& image, TStream& stream, int32_t dpi)
{
    std::vector<uint8_t> emf = ReadToEnd(stream);
    if (static_cast<int64_t>(emf.size()) < kEmfHeaderBytes || static_cast<uint32_t>(Le32(emf, 0)) != kEmfHeaderType ||
        static_cast<uint32_t>(Le32(emf, 40)) != kEmfSignature)
        throw Exception("LoadFromMetafileStream: the data is not an enhanced metafile");
    if (dpi <= 0) throw Exception(Format("LoadFromMetafileStream: invalid resolution %d", dpi));

    // The frame is the picture's physical size in hundredths of a millimetre; at dpi dots per
    // inch it covers this many pixels.
    const double frameWidth = static_cast<double>(Le32(emf, 32)) - Le32(emf, 24);
    const double frameHeight = static_cast<double>(Le32(emf, 36)) - Le32(emf, 28);
    const double width = std::nearbyint(frameWidth * dpi / kHundredthMmPerInch);
    const double height = std::nearbyint(frameHeight * dpi / kHundredthMmPerInch);
    if (!(width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX))
        throw Exception(Format("LoadFromMetafileStream: the metafile has no usable size (%g x %g pixels)", width,
                               height));
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    CheckedPixelBufferSize(w, h, 4, "LoadFromMetafileStream");

    QSvgRenderer renderer(MetafileToSvg(emf, w, h));
    if (!renderer.isValid()) throw Exception("LoadFromMetafileStream: the converted metafile cannot be drawn");
    // A DIB section's layout: blue, green, red, rows padded to 4 bytes (Qt's own row alignment).
    QImage bitmap(w, h, QImage::Format_BGR888);
    if (bitmap.isNull()) throw EOutOfMemory(Format("LoadFromMetafileStream: no bitmap of %d x %d pixels", w, h));
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, w, h));
    }
    TDibSectionInfo section;
    section.Header.biSize = sizeof(TBitmapInfoHeader);
    section.Header.biWidth = w;
    section.Header.biHeight = -h;  // top row first
    section.Header.biPlanes = 1;
    section.Header.biBitCount = 24;
    section.Header.biCompression = BI_RGB;
    section.Bits = bitmap.constBits();
    section.ByteCount = bitmap.sizeInBytes();
    image.LoadFromHBitmap(section);
    image.GetCore().SetImageResUniform(DpiToMicrons(dpi));
}

void InstallMetafileImageDataLoader() { ImageDataLoaders().LoadEmfStream = &LoadFromMetafileStream; }

}  // namespace orbenta
