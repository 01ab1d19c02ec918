#include "imaging/ui/DibDrawing.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/rtl/ParallelRows.h"

namespace orbenta {
namespace {

using testing::MakeDib;
using testing::TBlockPtr;

// A canvas of a known colour, so that what was not drawn shows.
QImage Canvas(int width, int height)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(qRgb(1, 2, 3));
    return canvas;
}

// The shown colour of DIB pixel (x, y), y counted from the top of the picture.
QRgb Shown(HGLOBAL block, int x, int y)
{
    const void* dib = GlobalLock(block);
    const uint32_t c = testing::DibColourAt(dib, x, DibGetSize(dib).Height - 1 - y);
    GlobalUnlock(block);
    return qRgb(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
}

TEST(DibDrawingTest, DrawsTheRegionUprightAtTheDestination)
{
    for (int bits : {24, 8, 4, 16, 32}) {
        SCOPED_TRACE(bits);
        std::vector<TRGBQuad> table;
        for (int i = 0; i < 256; ++i) table.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9, 0});
        TBlockPtr dib = MakeDib(6, 4, bits, [bits](int x, int row) -> uint32_t {
            switch (bits) {
            case 4: return static_cast<uint32_t>(x + 4 * row) % 16;
            case 8: return static_cast<uint32_t>(x * 30 + row);
            case 16: return static_cast<uint32_t>(x << 10 | row << 5 | 31);  // 5-5-5
            default: return 0x112233u * static_cast<uint32_t>(x + 1) + static_cast<uint32_t>(row);
            }
        }, bits == 8 ? table : std::vector<TRGBQuad>{});
        QImage canvas = Canvas(20, 20);
        {
            QPainter painter(&canvas);
            // Stored rows 1 and 2, columns 2..4, twice their size at (5, 7), nearest neighbour.
            EXPECT_EQ(0, DrawDibToDc(painter, dib.get(), 5, 7, 6, 4, 2, 1, 3, 2, false));
        }
        QImage expected(3, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) expected.setPixel(x, y, Shown(dib.get(), 2 + x, 4 - 1 - (1 + (1 - y))));
        // A 4-bit DIB is drawn through 8-bit gray: its gray table gives the same colours.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 5 && x < 11 && y >= 7 && y < 11;
                const QRgb want = inside ? expected.pixel((x - 5) / 2, (y - 7) / 2) : qRgb(1, 2, 3);
                ASSERT_EQ(want, canvas.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(DibDrawingTest, NothingIsDrawnForEmptyOrOutsideRegions)
{
    TBlockPtr dib = MakeDib(6, 4, 24, [](int, int) { return 0xFFFFFFu; });
    const QImage blank = Canvas(10, 10);
    struct Case {
        int dw, dh, sx, sy, sw, sh;
    };
    for (const Case& c : {Case{5, 5, 0, 0, 0, 4}, Case{0, 5, 0, 0, 6, 4}, Case{5, 5, 1, 0, 6, 4},
                          Case{5, 5, 0, -1, 6, 4}}) {
        QImage canvas = blank;
        {
            QPainter painter(&canvas);
            DrawDibToDc(painter, dib.get(), 0, 0, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, true);
            DrawDibToDc(painter, nullptr, 0, 0, 5, 5, 0, 0, 6, 4, true);
        }
        EXPECT_EQ(blank, canvas);
    }
}

// Shrinking with Smooth averages (super-sampling); without Smooth it picks pixels.
TEST(DibDrawingTest, SmoothShrinkAverages)
{
    TBlockPtr dib = MakeDib(4, 4, 8, [](int x, int) { return x % 2 == 0 ? 0u : 200u; });
    QImage smooth = Canvas(2, 2), sharp = Canvas(2, 2);
    {
        QPainter painter(&smooth);
        DrawDibToDc(painter, dib.get(), 0, 0, 2, 2, 0, 0, 4, 4, true);
    }
    {
        QPainter painter(&sharp);
        DrawDibToDc(painter, dib.get(), 0, 0, 2, 2, 0, 0, 4, 4, false);
    }
    EXPECT_EQ(qRgb(100, 100, 100), smooth.pixel(0, 0));
    EXPECT_TRUE(sharp.pixel(0, 0) == qRgb(0, 0, 0) || sharp.pixel(0, 0) == qRgb(200, 200, 200));
}

TEST(DibDrawingTest, BitmapConversionsBothWays)
{
    TBlockPtr colour = MakeDib(5, 3, 24, [](int x, int row) { return 0x102030u * static_cast<uint32_t>(x) + row; });
    const QImage image = DibHandleToBitmap(colour.get());
    ASSERT_EQ(QSize(5, 3), image.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Shown(colour.get(), x, y), image.pixel(x, y));
    size_t size = 0;
    TBlockPtr back(BitmapToDib(image, size));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<size_t>(DibHandleTotalSize(back.get())), size);
    EXPECT_EQ(testing::DibPixels(colour.get()), testing::DibPixels(back.get()));

    // Indices of a 4-bit DIB become an 8-bit image with its colour table; back as an 8-bit DIB
    // they keep their indices under the gray ramp.
    TBlockPtr four = MakeDib(5, 2, 4, [](int x, int row) { return static_cast<uint32_t>(x + 5 * row); });
    const QImage indexed = DibHandleToBitmap(four.get());
    ASSERT_EQ(QImage::Format_Indexed8, indexed.format());
    EXPECT_EQ(5, indexed.pixelIndex(0, 0));  // top row = stored row 1
    EXPECT_EQ(qRgb(85, 85, 85), indexed.pixel(0, 0));
    TBlockPtr eight(BitmapToDib(indexed, size));
    ASSERT_TRUE(eight);
    EXPECT_EQ(8, testing::DibHeaderOf(eight.get()).biBitCount);
    EXPECT_EQ(testing::DibPixels(four.get()), testing::DibPixels(eight.get()));

    // 32-bit images become 24-bit silently; other formats with the message.
    TCoreTestDouble core;
    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 40));
    TBlockPtr fromArgb(BitmapToDib(argb, size));
    ASSERT_TRUE(fromArgb);
    EXPECT_EQ(24, testing::DibHeaderOf(fromArgb.get()).biBitCount);
    EXPECT_TRUE(core.LogsAt(3).empty());
    QImage mono(9, 2, QImage::Format_Mono);
    mono.fill(1);
    TBlockPtr fromMono(BitmapToDib(mono, size));
    ASSERT_TRUE(fromMono);
    EXPECT_EQ(24, testing::DibHeaderOf(fromMono.get()).biBitCount);
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("BitmapToDib: unsupported pixel format", core.LogsAt(3)[0]);
    EXPECT_EQ(nullptr, BitmapToDib(QImage(), size));
    EXPECT_TRUE(DibHandleToBitmap(nullptr).isNull());
}

// Large images are mapped in bands; the bands run through a colour table that is redone for
// them. A tall indexed destination shows every pixel as the DIB's table says.
TEST(DibDrawingTest, TallGrayDestinationsShowEveryRow)
{
    std::vector<TRGBQuad> table;
    for (int i = 0; i < 256; ++i) table.push_back({static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i), 0});
    TBlockPtr dib = MakeDib(301, 410, 8, [](int x, int row) { return static_cast<uint32_t>(x * 3 + row * 5) % 256; },
                            table);
    QImage canvas = Canvas(602, 820);
    {
        QPainter painter(&canvas);
        DrawDibToDc(painter, dib.get(), 0, 0, 602, 820, 0, 0, 301, 410, false);
    }
    for (int y = 0; y < 820; ++y)
        for (int x = 0; x < 602; ++x) ASSERT_EQ(Shown(dib.get(), x / 2, y / 2), canvas.pixel(x, y)) << x << "," << y;
}

// The values land upright in the destination rectangle of a larger 8-bit image, whose other
// pixels and colour table stay; what DrawDibToDc would not draw writes nothing.
TEST(DibDrawingTest, ResampledValuesLandUprightInTheRectangle)
{
    auto target = [] {
        QImage image(13, 9, QImage::Format_Indexed8);  // odd width: rows padded
        image.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
        image.fill(1);
        return image;
    };
    TBlockPtr eight = MakeDib(5, 3, 8, [](int x, int row) { return static_cast<uint32_t>(10 * row + x); });
    QImage values = target();
    // Stored rows 0..1 (the picture's two lower rows), columns 1..3, twice their size at (4, 2).
    ASSERT_TRUE(ResampleDibValues(eight.get(), values, QRect(4, 2, 6, 4), 1, 0, 3, 2, false));
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 13; ++x) {
            const bool inside = x >= 4 && x < 10 && y >= 2 && y < 6;
            const int want = inside ? 10 * (1 - (y - 2) / 2) + 1 + (x - 4) / 2 : 1;
            ASSERT_EQ(want, values.pixelIndex(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(2, values.colorCount());

    // A 4-bit DIB gives its gray levels; a one-row DIB stays one row.
    TBlockPtr four = MakeDib(4, 1, 4, [](int x, int) { return static_cast<uint32_t>(x * 5); });
    values = target();
    ASSERT_TRUE(ResampleDibValues(four.get(), values, QRect(0, 0, 4, 1), 0, 0, 4, 1, true));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(x * 5 * 17, values.pixelIndex(x, 0));
    EXPECT_EQ(1, values.pixelIndex(0, 1));
    const QList<QRgb> ramp = DibShownColourTable(four.get());
    ASSERT_EQ(256, ramp.size());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(qRgb(i, i, i), ramp[i]);

    TBlockPtr colour = MakeDib(5, 3, 24, [](int, int) { return 0x808080u; });
    QImage rgb(13, 9, QImage::Format_RGB32);
    struct Case {
        const char* what;
        HGLOBAL dib;
        QImage* image;
        QRect dest;
        int sx, sy, sw, sh;
    };
    QImage untouched = target();
    for (const Case& c : {Case{"colour DIB", colour.get(), &untouched, QRect(0, 0, 5, 3), 0, 0, 5, 3},
                          Case{"32-bit target", eight.get(), &rgb, QRect(0, 0, 5, 3), 0, 0, 5, 3},
                          Case{"rectangle past the target", eight.get(), &untouched, QRect(10, 0, 5, 3), 0, 0, 5, 3},
                          Case{"region past the DIB", eight.get(), &untouched, QRect(0, 0, 5, 3), 1, 0, 5, 3},
                          Case{"empty region", eight.get(), &untouched, QRect(0, 0, 5, 3), 0, 0, 0, 3},
                          Case{"no DIB", nullptr, &untouched, QRect(0, 0, 5, 3), 0, 0, 5, 3}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ResampleDibValues(c.dib, *c.image, c.dest, c.sx, c.sy, c.sw, c.sh, true));
    }
    EXPECT_EQ(target(), untouched);
    EXPECT_TRUE(DibShownColourTable(colour.get()).isEmpty());
}

// Indexed pixels mapped into a 32-bit image: the same colours however many threads share the
// rows, only the part that lies in both images written, indices past the table black.
TEST(DibDrawingTest, IndexedPixelsMapThroughTheirTableOnAnyThreadCount)
{
    QImage source(1001, 603, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 200; ++i) colours.append(qRgba(i, 255 - i, i / 3, 7));  // alpha ignored
    source.setColorTable(colours);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) source.scanLine(y)[x] = static_cast<uchar>((x + 3 * y) % 256);
    auto expected = [&](int x, int y) {
        const int index = source.pixelIndex(x, y);
        return index < 200 ? colours[index] | 0xFF000000u : qRgb(0, 0, 0);
    };
    struct Case {
        const char* what;
        QRect part;
        QPoint at;
        QSize target;
    };
    for (const Case& c : {Case{"whole, same place", source.rect(), QPoint(0, 0), QSize(1001, 603)},
                          Case{"odd part moved", QRect(3, 5, 777, 401), QPoint(11, 1), QSize(901, 500)},
                          Case{"one row", QRect(0, 17, 1001, 1), QPoint(0, 0), QSize(1001, 1)},
                          Case{"part past both", QRect(900, 500, 300, 300), QPoint(50, 60), QSize(120, 100)}}) {
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            SetRowBandThreadLimit(threads);
            QImage target(c.target, QImage::Format_RGB32);
            target.fill(qRgb(9, 9, 9));
            MapIndexedToRgb32(source, c.part, target, c.at);
            SetRowBandThreadLimit(0);
            for (int y = 0; y < target.height(); ++y) {
                for (int x = 0; x < target.width(); ++x) {
                    const QPoint from = QPoint(x, y) - c.at + c.part.topLeft();
                    const bool mapped = c.part.contains(from) && source.rect().contains(from);
                    ASSERT_EQ(mapped ? expected(from.x(), from.y()) : qRgb(9, 9, 9), target.pixel(x, y))
                        << x << "," << y;
                }
            }
        }
    }
}

// An indexed image drawn through its colour table shows on any painter what the painter draws of
// the same colours as a 32-bit image: written straight into a 32-bit image the painter moves by
// whole pixels, drawn in bands (two here) elsewhere, with the painter's clip, opacity and scale.
TEST(DibDrawingTest, IndexedImagesDrawAsTheirColoursOnAnyPainter)
{
    QImage values(700, 500, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i) colours.append(qRgb(i, (i * 7) % 256, 255 - i));
    values.setColorTable(colours);
    for (int y = 0; y < values.height(); ++y)
        for (int x = 0; x < values.width(); ++x) values.scanLine(y)[x] = static_cast<uchar>((x * 5 + y * 3 + x * y) % 256);
    const QImage asColours = values.convertToFormat(QImage::Format_RGB32);
    const QRect part(13, 9, 650, 470);
    const QPoint at(5, 4);
    struct Case {
        const char* what;
        QImage::Format format;
        std::function<void(QPainter&)> setUp;
    };
    const std::vector<Case> cases = {
        {"32-bit, moved", QImage::Format_RGB32, [](QPainter& p) { p.translate(7, -3); }},
        {"premultiplied", QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}},
        {"24-bit", QImage::Format_RGB888, [](QPainter&) {}},
        {"clipped", QImage::Format_RGB32, [](QPainter& p) { p.setClipRect(QRect(100, 50, 300, 200)); }},
        {"half opaque", QImage::Format_RGB32, [](QPainter& p) { p.setOpacity(0.5); }},
        {"moved by half a pixel", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); }},
        {"scaled", QImage::Format_RGB32, [](QPainter& p) { p.scale(2, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto canvas = [&c] {
            QImage image(720, 520, c.format);
            image.fill(qRgb(1, 2, 3));
            return image;
        };
        QImage drawn = canvas(), expected = canvas();
        {
            QPainter painter(&drawn);
            c.setUp(painter);
            DrawIndexedImage(painter, at, values, part);
        }
        {
            QPainter painter(&expected);
            c.setUp(painter);
            painter.drawImage(at, asColours, part);
        }
        EXPECT_EQ(expected, drawn);
    }
    // Only indexed images are drawn.
    QImage untouched = Canvas(20, 20);
    {
        QPainter painter(&untouched);
        DrawIndexedImage(painter, QPoint(0, 0), asColours, asColours.rect());
    }
    EXPECT_EQ(Canvas(20, 20), untouched);
}

}  // namespace
}  // namespace orbenta
