#include "imaging/ui/MetafileImage.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/ui/SelfContainedSvg.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"
#include "platform/win/HelperProcess.h"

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

constexpr const char* kConverterName = "ObEmfToSvg";
constexpr std::chrono::seconds kConverterTimeout{30};
// The SVG of a metafile is text of a few times its size; far more means a runaway converter.
constexpr size_t kMinSvgLimit = size_t{64} << 20;
constexpr size_t kSvgPerEmfByte = 64;

// libemf2svg does not survive damaged metafiles: it runs in the helper program.
std::string MetafileToSvg(const std::vector<uint8_t>& emf, int32_t width, int32_t height)
{
    THelperRequest request;
    request.Program = HelperProgramFile(kConverterName);
    request.Arguments = {std::to_string(width), std::to_string(height)};
    request.Input = std::span(emf.data(), emf.size());
    request.MaxOutput = std::max(kMinSvgLimit, kSvgPerEmfByte * emf.size());
    request.Timeout = kConverterTimeout;
    THelperResult result = RunHelperProcess(request);
    if (result.End == THelperResult::TEnd::NotStarted)
        throw Exception("LoadFromMetafileStream: " + result.Problem);
    if (!result.ExitedWith(0) || result.Output.empty())
        throw Exception("LoadFromMetafileStream: the metafile cannot be converted");
    return std::string(reinterpret_cast<const char*>(result.Output.data()), result.Output.size());
}

// The helper's SVG comes from an untrusted file: the renderer gets it only when it refers to
// nothing outside itself, written anew from what was checked.
QByteArray DrawableSvg(const std::string& svg)
{
    try {
        const std::string checked = SelfContainedSvg(svg);
        return QByteArray(checked.data(), static_cast<qsizetype>(checked.size()));
    } catch (const Exception& e) {
        throw Exception("LoadFromMetafileStream: the converted metafile cannot be drawn: " + e.Message);
    }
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

    QSvgRenderer renderer(DrawableSvg(MetafileToSvg(emf, w, h)));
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
