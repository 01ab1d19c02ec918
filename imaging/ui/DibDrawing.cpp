#include "imaging/ui/DibDrawing.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/ParallelRows.h"
#include "platform/rtl/PixelAllocGate.h"

namespace orbenta {

namespace {

QList<QRgb> GrayRamp()
{
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
    return table;
}

// The DIB's colour table, filled up to 256 entries so that no index lies outside it.
QList<QRgb> ColourTableOf(const void* dib)
{
    QList<QRgb> table(256, qRgb(0, 0, 0));
    const auto* entries = static_cast<const TRGBQuad*>(DibGetPalette(dib));
    const int32_t count = std::min(DibNumColors(dib), 256);
    for (int32_t i = 0; i < count; ++i) table[i] = qRgb(entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue);
    return table;
}

// The DIB's pixels as an 8-bit gray or 24-bit IPL image: its own pixels for 8 and 24 bits, a
// converted image otherwise.
TIplImagePtr SourceImage(TBitmapInfoHeader* info)
{
    if (info->biBitCount == 8 || info->biBitCount == 24) return DibIplHeader(DibGetBits(info), info);
    TBitmapInfoHeader converted;
    DibInitHeader(converted, info->biWidth, DibGetSize(info).Height, 256, info->biBitCount > 8 ? 24 : 8);
    TIplImagePtr image = DibIplHeader(nullptr, &converted);
    if (image && iplConvertFromDIBSep(info, static_cast<const char*>(DibGetBits(info)), image.get()) != 0) return nullptr;
    return image;
}

bool InsideDib(const TBitmapInfoHeader* info, int32_t SourceX, int32_t SourceY, int32_t SourceWidth,
               int32_t SourceHeight)
{
    const TDibSize size = DibGetSize(info);
    return SourceX >= 0 && SourceY >= 0 && int64_t{SourceX} + SourceWidth <= size.Width &&
           int64_t{SourceY} + SourceHeight <= size.Height;
}

// Scales the source's region (SourceX, SourceY, SourceWidth, SourceHeight; stored rows) into the
// DestWidth x DestHeight pixels at Dest (Step bytes from row to row), upright: the stored rows run
// bottom-up, the destination's top-down, so the rows are turned over after the resize.
bool ResizeUpright(IplImage& Source, uint8_t* Dest, int64_t Step, int32_t DestWidth, int32_t DestHeight,
                   int32_t SourceX, int32_t SourceY, int32_t SourceWidth, int32_t SourceHeight, bool Smooth)
{
    TBitmapInfoHeader destHeader;
    DibInitHeader(destHeader, DestWidth, DestHeight, 0, Source.nChannels == 1 ? 8 : 24);
    TIplImagePtr dest = DibIplHeader(Dest, &destHeader);
    if (!dest || Step < dest->widthStep || Step > INT32_MAX) return false;
    dest->widthStep = static_cast<int32_t>(Step);
    dest->imageSize = static_cast<int32_t>(std::min<int64_t>(Step * DestHeight, INT32_MAX));
    Source.roi = iplCreateROI(0, SourceX, SourceY, SourceWidth, SourceHeight);
    const int32_t interpolation =
        !Smooth ? IPL_INTER_NN
                : (DestWidth < SourceWidth && DestHeight < SourceHeight ? IPL_INTER_SUPER : IPL_INTER_CUBIC);
    iplResizeIpp(&Source, dest.get(), DestWidth, SourceWidth, DestHeight, SourceHeight, interpolation);
    const auto rowBytes = static_cast<size_t>(DestWidth) * static_cast<size_t>(Source.nChannels);
    // Row pairs (top, bottom) swapped in bands of pairs on several threads.
    ForEachRowBandShared(DestHeight / 2, static_cast<int64_t>(rowBytes) * 4, [=](int32_t first, int32_t end) {
        std::vector<uint8_t> held(rowBytes);
        for (int32_t top = first; top < end; ++top) {
            uint8_t* upper = Dest + top * Step;
            uint8_t* lower = Dest + (DestHeight - 1 - top) * Step;
            std::memcpy(held.data(), upper, rowBytes);
            std::memcpy(upper, lower, rowBytes);
            std::memcpy(lower, held.data(), rowBytes);
        }
    });
    return true;
}

// The table MapIndexedToRgb32 maps through: every index has an opaque colour.
std::array<QRgb, 256> OpaqueTable(const QList<QRgb>& Colours)
{
    std::array<QRgb, 256> table;
    table.fill(qRgb(0, 0, 0));
    const auto count = std::min<qsizetype>(Colours.size(), 256);
    for (qsizetype i = 0; i < count; ++i) table[static_cast<size_t>(i)] = Colours[i] | 0xFF000000u;
    return table;
}

// The 32-bit image a painter draws into, when colours may be written into it directly with the
// same result as drawing them: a raster painter on an image of its own (a shared one would be
// copied on write), moved by whole pixels only, without a clip of its own, at full opacity, laying
// opaque colours over what is there. Offset receives where the painter's origin lies in the image.
// Null otherwise.
QImage* DirectTarget(QPainter& Dc, QPoint& Offset)
{
    QPaintEngine* engine = Dc.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached() || image->devicePixelRatio() != 1) {
        return nullptr;
    }
    const QTransform transform = Dc.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy())) {
        return nullptr;
    }
    const QPainter::CompositionMode mode = Dc.compositionMode();
    if (Dc.hasClipping() || Dc.opacity() != 1.0 ||
        (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source)) {
        return nullptr;
    }
    Offset = QPoint(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    return image;
}

}  // namespace

void DrawIndexedImage(QPainter& Dc, const QPoint& At, const QImage& Values, const QRect& Part)
{
    if (Values.format() != QImage::Format_Indexed8) return;
    const QRect part = Part & Values.rect();
    if (part.isEmpty()) return;
    QPoint offset;
    if (QImage* target = DirectTarget(Dc, offset)) {
        // Written where the painter would draw: inside the paint event's region, if it has one.
        const QPoint shift = At + offset - part.topLeft();
        QRegion region(part.translated(shift));
        const QRegion inside = Dc.paintEngine()->systemClip();
        if (!inside.isEmpty()) region &= inside;
        for (const QRect& written : region) MapIndexedToRgb32(Values, written.translated(-shift), *target, written.topLeft());
        return;
    }
    // A band of rows at a time, so that only a band's worth of 32-bit pixels is held.
    constexpr int kBandBytes = 1 << 20;
    const int bandRows = std::clamp(kBandBytes / std::max(part.width() * 4, 1), 1, part.height());
    QImage band(part.width(), bandRows, QImage::Format_RGB32);
    if (band.isNull()) return;
    for (int top = 0; top < part.height(); top += bandRows) {
        const int rows = std::min(bandRows, part.height() - top);
        MapIndexedToRgb32(Values, QRect(part.left(), part.top() + top, part.width(), rows), band, QPoint(0, 0));
        Dc.drawImage(QPoint(At.x(), At.y() + top), band, QRect(0, 0, part.width(), rows));
    }
}

QList<QRgb> DibShownColourTable(HGLOBAL Handle)
{
    const TLockedDib locked(Handle);
    const TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr || info->biBitCount > 8) return {};
    return info->biBitCount == 8 ? ColourTableOf(info) : GrayRamp();
}

bool ResampleDibValues(HGLOBAL Handle, QImage& Target, const QRect& Dest, int32_t SourceX, int32_t SourceY,
                       int32_t SourceWidth, int32_t SourceHeight, bool Smooth)
{
    if (Target.format() != QImage::Format_Indexed8 || Dest.isEmpty() || !Target.rect().contains(Dest) ||
        SourceWidth <= 0 || SourceHeight <= 0) {
        return false;
    }
    const TLockedDib locked(Handle);
    TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr || info->biBitCount > 8 || !InsideDib(info, SourceX, SourceY, SourceWidth, SourceHeight)) {
        return false;
    }
    TIplImagePtr source = SourceImage(info);
    if (!source) return false;
    uint8_t* topLeft = Target.bits() + static_cast<int64_t>(Dest.top()) * Target.bytesPerLine() + Dest.left();
    return ResizeUpright(*source, topLeft, Target.bytesPerLine(), Dest.width(), Dest.height(), SourceX, SourceY,
                         SourceWidth, SourceHeight, Smooth);
}

void MapIndexedToRgb32(const QImage& Source, const QRect& Part, QImage& Target, const QPoint& At)
{
    const QImage::Format format = Target.format();
    if (Source.format() != QImage::Format_Indexed8 ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied)) {
        return;
    }
    // The part that lies in Source and, moved to At, in Target.
    const QPoint shift = At - Part.topLeft();
    const QRect region = Part & Source.rect() & Target.rect().translated(-shift);
    if (region.isEmpty()) return;
    const std::array<QRgb, 256> table = OpaqueTable(Source.colorTable());
    // Pointers taken here: bits() may detach, which no band may do.
    const int64_t inStep = Source.bytesPerLine(), outStep = Target.bytesPerLine();
    const uchar* in = Source.constBits() + region.top() * inStep + region.left();
    uchar* out = Target.bits() + (region.top() + shift.y()) * outStep + int64_t{region.left() + shift.x()} * 4;
    const int width = region.width();
    ForEachRowBandShared(region.height(), int64_t{width} * 5, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const uchar* values = in + y * inStep;
            auto* colours = reinterpret_cast<QRgb*>(out + y * outStep);
            int x = 0;
            // Eight values read at once: fewer loads than bytes one by one.
            for (; x + 8 <= width; x += 8) {
                uint64_t eight = 0;
                std::memcpy(&eight, values + x, sizeof(eight));
                for (int i = 0; i < 8; ++i, eight >>= 8) colours[x + i] = table[eight & 0xFF];
            }
            for (; x < width; ++x) colours[x] = table[values[x]];
        }
    });
}

int32_t DrawDibToDc(QPainter& Dc, HGLOBAL Handle, int32_t DestX, int32_t DestY, int32_t DestWidth,
                    int32_t DestHeight, int32_t SourceX, int32_t SourceY, int32_t SourceWidth, int32_t SourceHeight,
                    bool Smooth)
{
    if (DestWidth <= 0 || DestHeight <= 0 || SourceWidth <= 0 || SourceHeight <= 0) return 0;
    const TLockedDib locked(Handle);
    TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr || !InsideDib(info, SourceX, SourceY, SourceWidth, SourceHeight)) return 0;
    TIplImagePtr source = SourceImage(info);
    if (!source) return 0;
    const bool gray = source->nChannels == 1;
    CheckedPixelBufferSize(DestWidth, DestHeight, gray ? 1 : 3, "DrawDibToDc");
    QImage section(DestWidth, DestHeight, gray ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (section.isNull()) return 0;
    if (!ResizeUpright(*source, section.bits(), section.bytesPerLine(), DestWidth, DestHeight, SourceX, SourceY,
                       SourceWidth, SourceHeight, Smooth)) {
        return 0;
    }
    if (!gray) {
        Dc.drawImage(QPoint(DestX, DestY), section);
        return 0;
    }
    section.setColorTable(info->biBitCount == 8 ? ColourTableOf(info) : GrayRamp());
    // Mapped here: the toolkit draws indexed images through a conversion pixel by pixel.
    DrawIndexedImage(Dc, QPoint(DestX, DestY), section, section.rect());
    return 0;
}

QImage DibHandleToBitmap(HGLOBAL Handle)
{
    const TLockedDib locked(Handle);
    TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr) return {};
    const TDibSize size = DibGetSize(info);
    const bool topDown = info->biHeight < 0;
    auto storedRow = [&](int y) {  // the stored row shown as image row y
        const int64_t row = topDown ? y : size.Height - 1 - y;
        return static_cast<const uint8_t*>(DibGetBits(info)) + row * DibRowBytes(info);
    };
    if (info->biBitCount <= 8) {
        QImage image(size.Width, size.Height, QImage::Format_Indexed8);
        if (image.isNull()) return {};
        image.setColorTable(ColourTableOf(info));
        const int bits = info->biBitCount;
        const int perByte = 8 / bits;
        for (int y = 0; y < size.Height; ++y) {
            const uint8_t* in = storedRow(y);
            uchar* out = image.scanLine(y);
            for (int x = 0; x < size.Width; ++x) {
                out[x] = static_cast<uchar>((in[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1 << bits) - 1));
            }
        }
        return image;
    }
    // Deeper DIBs through a 24-bit copy when their pixels are not three bytes.
    HGLOBAL converted = nullptr;
    if (info->biBitCount != 24) {
        size_t convertedSize = 0;
        converted = ConvertDibTo24Bit(info, convertedSize);
        if (converted == nullptr) return {};
    }
    QImage image;
    {
        const TLockedDib colour(converted);
        const TBitmapInfoHeader* source = converted != nullptr ? colour.Info() : info;
        image = QImage(size.Width, size.Height, QImage::Format_BGR888);
        const bool sourceTopDown = source->biHeight < 0;
        for (int y = 0; y < size.Height && !image.isNull(); ++y) {
            const int64_t row = sourceTopDown ? y : size.Height - 1 - y;
            std::memcpy(image.scanLine(y), static_cast<const uint8_t*>(DibGetBits(source)) + row * DibRowBytes(source),
                        static_cast<size_t>(size.Width) * 3);
        }
    }
    if (converted != nullptr) GlobalFree(converted);
    return image;
}

namespace {

// The image in a DIB's pixel layout: 8-bit (indexed or gray) kept, 24- and 32-bit colour as
// 24-bit BGR; other formats as ConvertOthers says (24-bit, or a null image), with the error
// message shown.
QImage DibReadyImage(const QImage& Bitmap, bool ConvertOthers)
{
    switch (Bitmap.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_BGR888: return Bitmap;
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied: return Bitmap.convertToFormat(QImage::Format_BGR888);
    default:
        ShowErrorMsg("BitmapToDib: unsupported pixel format");
        return ConvertOthers ? Bitmap.convertToFormat(QImage::Format_BGR888) : QImage();
    }
}

HGLOBAL DibOfImage(const QImage& image, size_t& Size)
{
    Size = 0;
    if (image.isNull()) return nullptr;
    const bool eightBit = image.depth() == 8;
    HGLOBAL block = eightBit ? DibCreateGrayHandle(image.width(), image.height(), 8, Size)
                             : DibCreateHandle(image.width(), image.height(), 24, 0, Size);
    if (block == nullptr) return nullptr;
    const TLockedDib locked(block);
    const int64_t rowBytes = DibRowBytes(locked.Dib());
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Dib()));
    const auto bytes = static_cast<size_t>(image.width()) * (eightBit ? 1 : 3);
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(bits + (image.height() - 1 - y) * rowBytes, image.constScanLine(y), bytes);
    }
    return block;
}

}  // namespace

HGLOBAL BitmapToDib(const QImage& Bitmap, size_t& Size)
{
    Size = 0;
    if (Bitmap.isNull()) return nullptr;
    return DibOfImage(DibReadyImage(Bitmap, true), Size);
}

HGLOBAL BitmapToDibHandle(const QImage& Bitmap, size_t& Size)
{
    Size = 0;
    if (Bitmap.isNull()) return nullptr;
    return DibOfImage(DibReadyImage(Bitmap, false), Size);
}

bool GetBitmapGrayPalette(const QImage& Bitmap, int32_t& Count, int32_t Tolerance)
{
    const QList<QRgb> table = Bitmap.colorTable();
    Count = static_cast<int32_t>(std::min<qsizetype>(table.size(), 256));
    if (Count == 0) return false;
    for (int32_t i = 0; i < Count; ++i) {
        const int r = qRed(table[i]), g = qGreen(table[i]), b = qBlue(table[i]);
        if (std::abs(r - g) > Tolerance || std::abs(g - b) > Tolerance || std::abs(r - b) > Tolerance) return false;
    }
    return true;
}

}  // namespace orbenta
