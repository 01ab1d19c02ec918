#include "imaging/ui/DibDrawing.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/tests/DibTestSupport.h"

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

}  // namespace
}  // namespace orbenta
