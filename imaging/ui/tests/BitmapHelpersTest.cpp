#include "imaging/ui/BitmapHelpers.h"

#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/ui/DibDrawing.h"

namespace orbenta {
namespace {

using testing::TBlockPtr;

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(BitmapHelpersTest, ImageListItemsAndCentredGraphics)
{
    TImageList list{4, 3, {Filled(4, 3, qRgb(255, 0, 0)), Filled(2, 2, qRgb(0, 0, 255))}};
    QImage bitmap;
    ImageListItemToBitmap(list, 1, bitmap);
    EXPECT_EQ(QSize(4, 3), bitmap.size());
    EXPECT_EQ(qRgb(0, 0, 255), bitmap.pixel(1, 1));
    EXPECT_EQ(0, qAlpha(bitmap.pixel(3, 2)));  // the rest stays transparent
    ImageListItemToBitmap(list, 5, bitmap);
    EXPECT_EQ(0, qAlpha(bitmap.pixel(0, 0)));

    const QImage centred = CenterGraphicOnBitmap(Filled(2, 2, qRgb(0, 255, 0)), 7, 5);
    EXPECT_EQ(QSize(7, 5), centred.size());
    EXPECT_EQ(0, qAlpha(centred.pixel(1, 1)));
    EXPECT_EQ(qRgb(0, 255, 0), centred.pixel(2, 1));  // (7 - 2) div 2, (5 - 2) div 2
    EXPECT_EQ(qRgb(0, 255, 0), centred.pixel(3, 2));
    EXPECT_EQ(0, qAlpha(centred.pixel(4, 2)));
}

TEST(BitmapHelpersTest, GrayPalettesAndStrictDibConversion)
{
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(10, 10, 11), qRgb(255, 255, 255)});
    int32_t count = 0;
    EXPECT_FALSE(GetBitmapGrayPalette(indexed, count, 0));
    EXPECT_EQ(3, count);
    EXPECT_TRUE(GetBitmapGrayPalette(indexed, count, 1));
    EXPECT_FALSE(GetBitmapGrayPalette(Filled(2, 2, 0), count, 255));
    EXPECT_EQ(0, count);

    TCoreTestDouble core;
    size_t size = 0;
    QImage mono(9, 2, QImage::Format_Mono);
    mono.fill(1);
    EXPECT_EQ(nullptr, BitmapToDibHandle(mono, size));
    EXPECT_EQ(0u, size);
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("BitmapToDib: unsupported pixel format", core.LogsAt(3)[0]);
    TBlockPtr colour(BitmapToDibHandle(Filled(3, 2, qRgb(1, 2, 3)), size));
    ASSERT_TRUE(colour);
    EXPECT_EQ(24, testing::DibHeaderOf(colour.get()).biBitCount);
    EXPECT_EQ(std::vector<uint32_t>(6, 0x010203u), testing::DibPixels(colour.get()));
}

}  // namespace
}  // namespace orbenta
